#pragma once
// How far a flash dump has come and how long it still takes, from the bytes
// received so far and what the board said of its flash at connection
// ("External flash size: 8 MB", "External flash occupied space: 12 %").
//
// The board stores a frame as a length byte, a 4-byte time and the payload;
// the dump writes it as "size, seconds, payload in hex" on a line, which is
// about TEXT_BYTES_PER_FLASH_BYTE times as many bytes. The total is an
// estimate, so the percentage stays below 100 until the dump has ended, and
// the time left is said only once enough has come to judge the speed.

#include <QString>
#include <QtGlobal>
#include <optional>

class DumpProgress {
public:
    static constexpr double TEXT_BYTES_PER_FLASH_BYTE = 2.35;
    // No time left is said before this share of the dump, or this long.
    static constexpr double MIN_FRACTION_FOR_TIME = 0.02;
    static constexpr qint64 MIN_ELAPSED_MS_FOR_TIME = 2000;

    DumpProgress(const QString& flashSize, const QString& occupiedSpace);

    // Bytes of flash in use, when both texts could be read and some is used.
    std::optional<qint64> usedFlashBytes() const { return usedFlashBytes_; }
    // Dump text expected for it.
    std::optional<qint64> expectedDumpBytes() const;

    void update(qint64 receivedBytes, qint64 elapsedMs);
    // The dump has ended: 100 %, nothing left.
    void finish();

    qint64 received() const { return received_; }
    std::optional<int> percent() const;
    std::optional<qint64> secondsLeft() const;

    // Which tenth of the dump has come (0 to 10), or, when the total is not
    // known, how many mebibytes: a log writes a line each time it changes.
    qint64 reportStep() const;

    // "1.2 MB received, 43 % of the used memory, about 1 min 20 s left";
    // parts that are not known are left out.
    QString text() const;
    // "1 min 20 s", "45 s", "2 h 05 min"
    static QString durationText(qint64 seconds);
    // "8 MB" (binary units, as flash chips are sized) in bytes.
    static std::optional<qint64> sizeBytes(const QString& text);
    // "12 %" as 0.12.
    static std::optional<double> fraction(const QString& text);

private:
    std::optional<double> doneFraction() const;

    std::optional<qint64> usedFlashBytes_;
    qint64 received_ = 0;
    qint64 elapsedMs_ = 0;
    bool finished_ = false;
};
