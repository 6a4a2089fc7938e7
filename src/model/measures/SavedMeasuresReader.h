#pragma once
// Reading a saved-measures file back, for the measures window and
// `ostrell-cli plot`. A line is "time,NA,NA,NA,DevEUI" followed by
// "channel,unit,value" triples; the time is UTC with its offset
// ("2024-05-01 12:00:00+0000"). Files come from the Saved measures page
// (Windows-1252, CR LF) or were converted on the way (UTF-8, LF): each line
// is read as UTF-8 when it is valid UTF-8, else as Windows-1252, so the degree
// sign reads in both forms. A line that does not read is counted and listed
// with its number and why; a file where no line reads is not a saved-measures
// file and is refused whole. Bounded: file size, line length, series count.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace SavedMeasuresReader {

// One channel and unit of the file: Sumbra boards write five quantities on
// channel 0, so the unit is part of what names a series.
struct Series {
    int channel = 0;
    QString unit;               // as written: "DEGREES_CELSIUS", "TiltX(°)"
    std::vector<double> times;  // seconds since 1970-01-01 UTC, in file order
    std::vector<double> values; // NaN where the board had no value ("nan")
};

struct BadLine {
    qint64 number = 0; // 1 for the first line of the file
    QString why;
};

struct Measures {
    QString devEui;             // of the first line read
    std::vector<Series> series; // in order of first appearance
    qint64 lines = 0;           // lines of the file
    qint64 readLines = 0;       // of them, those read
    qint64 badLineCount = 0;
    std::vector<BadLine> badLines; // the first MAX_LISTED_BAD_LINES of them
    bool sorted = true;            // every series' times never go back
};

// The file cannot be read at all; what() is a plain sentence for the user.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by readFile when its progress callback asked to stop.
class ReadCancelled : public std::runtime_error {
public:
    ReadCancelled() : std::runtime_error("reading cancelled") {}
};

constexpr qint64 MAX_FILE_BYTES = qint64(1) << 30; // 1 GiB, about 7 million lines of four channels
constexpr int MAX_LINE_BYTES = 16384;
constexpr int MAX_SERIES = 64;
constexpr int MAX_UNIT_CHARS = 64;
constexpr int MAX_LISTED_BAD_LINES = 1000;

inline const QString NOT_MEASURES_TEXT =
    QStringLiteral("This is not a saved-measures file: no line reads as a saved measure "
                   "(time, NA, NA, NA, DevEUI, then channel, unit and value).");
inline const QString EMPTY_FILE_TEXT = QStringLiteral("The file is empty.");
inline const QString TOO_LARGE_TEXT = QStringLiteral("The file is too large to plot (%1 MB; at most %2 MB).");
inline const QString CANNOT_OPEN_TEXT = QStringLiteral("The file cannot be opened: %1");

// Line by line, for text that arrives in pieces.
class Reader {
public:
    Reader();
    // The size of the whole text, when known: series are sized for it.
    void expectBytes(qint64 bytes) { expectedBytes_ = bytes; }
    // One line without its line end (a CR before the LF is taken off here).
    void addLine(std::string_view line);
    // The measures so far; throws ReadError when no line has read.
    Measures finish();

private:
    int seriesFor(int channel, std::string_view unitBytes);
    void bad(const QString& why);

    Measures m_;
    // Unit bytes as met (either encoding) to their series, per channel.
    struct Key {
        int channel;
        QByteArray unitBytes;
        int series;
    };
    std::vector<Key> keys_;
    int lastKey_ = 0;
    qint64 expectedBytes_ = 0;
    qint64 lineBytes_ = 0; // of the first line
    // The pieces of the line being read.
    static constexpr int MAX_FIELDS = 5 + 3 * 256;
    struct Item {
        int channel;
        std::string_view unit;
        double value;
        int series;
    };
    std::vector<std::string_view> fields_;
    std::vector<Item> items_;
};

// The whole text at once (the fuzz target's entry).
Measures read(const QByteArray& text);

// Streams the file in pieces. progress(bytesRead, fileSize) is called now
// and then; returning false stops the read with ReadCancelled.
using Progress = std::function<bool(qint64, qint64)>;
Measures readFile(const QString& path, const Progress& progress = {});

// "2024-05-01 12:00:00+0000" as seconds since 1970 UTC; false when the text
// is not one.
bool parseTime(std::string_view text, double* seconds);

} // namespace SavedMeasuresReader
