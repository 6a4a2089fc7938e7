/*
 * Turns saved-measures text into series of times and values, one per channel and unit, by
 * streaming lines instead of building a table of the whole file. Bytes go through a LineSplitter,
 * which hands complete lines to Reader::addLine; that checks a line in full, finds the series of
 * its triples and then appends the points. Refused lines go to a count and a capped list. The
 * splitter's end() has to run before the reader's finish(), or a last line without a line feed is
 * lost. The reader's buffers, keys and search position carry over from line to line.
 */
#include "model/measures/SavedMeasuresReader.h"

#include "text/StrictNumbers.h"
#include "text/Utf8Validator.h"

#include <QFile>
#include <QTextCodec>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace SavedMeasuresReader {

namespace {

// Bytes taken from the file per read: big enough to be cheap, small enough
// that progress moves and the memory stays flat.
constexpr qint64 CHUNK_BYTES = 4 << 20;
// Counted in bytes of the raw text, before decoding.
constexpr int QUOTE_CHARS = 40;

bool isUtf8(std::string_view bytes) {
    Utf8Validator validator;
    return validator.feed(bytes.data(), bytes.size()) && validator.complete();
}

// A degree sign is the single byte B0 in Windows-1252, which is not valid UTF-8 by itself, so it
// takes the second way; the bytes C2 B0 take the first. Plain ASCII gives the same text either
// way.
QString decoded(std::string_view bytes) {
    if (isUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    // Looked up once and kept; the codec belongs to Qt and must not be deleted here.
    static QTextCodec* const windows1252 = QTextCodec::codecForName("windows-1252");
    return windows1252->toUnicode(bytes.data(), static_cast<int>(bytes.size()));
}

// A piece of a line for a message: cut short, controls shown as "?".
QString quoted(std::string_view bytes) {
    const bool cut = bytes.size() > QUOTE_CHARS;
    QString text = decoded(bytes.substr(0, QUOTE_CHARS));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return QLatin1Char('"') + text + (cut ? QStringLiteral("…\"") : QStringLiteral("\""));
}

// Does no bounds check: the caller makes sure that at + count lies within the text. Signs and
// blanks are refused, and value is left untouched on failure.
bool digits(std::string_view text, size_t at, size_t count, int* value) {
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day falls at the end of a year and needs no case
    // of its own. For 2024-05-01 the era is 5, yoe 24, doy (153 * 2 + 2) / 5 + 0 = 61 and doe 8760
    // + 6 - 0 + 61 = 8827; then 5 * 146097 + 8827 - 719468 = 19844 days.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The month must already be known to be 1 to 12, as it indexes the table. 2000 and 2024 are leap
// years, 1900 is not.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

bool hasControl(std::string_view text) {
    // The cast matters where char is signed: without it the bytes from 0x80 up, such as those of a
    // degree sign, would be negative and count as controls.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

} // namespace

// Positions are fixed, so the length test comes first and makes each index below valid. The result
// is written only on success.
bool parseTime(std::string_view t, double* seconds) {
    // "2024-05-01 12:00:00+0000", also "+00:00" in the offset.
    if (t.size() != 24 && t.size() != 25)
        return false;
    int y, mo, d, h, mi, s, oh, om;
    if (!digits(t, 0, 4, &y) || t[4] != '-' || !digits(t, 5, 2, &mo) || t[7] != '-' || !digits(t, 8, 2, &d) ||
        t[10] != ' ' || !digits(t, 11, 2, &h) || t[13] != ':' || !digits(t, 14, 2, &mi) || t[16] != ':' ||
        !digits(t, 17, 2, &s) || (t[19] != '+' && t[19] != '-') || !digits(t, 20, 2, &oh))
        return false;
    // With 24 characters the offset's minutes sit at 22 and 23; with 25 a colon sits at 22 and the
    // minutes at 23 and 24.
    if (t.size() == 24 ? !digits(t, 22, 2, &om) : (t[22] != ':' || !digits(t, 23, 2, &om)))
        return false;
    // The month is tested before daysInMonth is called with it. A leap second, written as 60, is
    // refused.
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59 || oh > 23 ||
        om > 59)
        return false;
    // Local time is UTC plus the offset, so the offset is subtracted: 12:00:00+0200 on 2024-05-01
    // is 1714521600 + 43200 - 7200 = 1714557600, which is 10:00 UTC.
    const qint64 offset = (t[19] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    *seconds = static_cast<double>(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset);
    return true;
}

Reader::Reader() {
    // addLine stops at MAX_FIELDS, 5 + 3 * 256 = 773, so this one allocation serves every line.
    fields_.reserve(MAX_FIELDS);
}

// Takes the line number from m_.lines, so addLine has to count the line before it can refuse it.
// Past the listing limit only the count still grows.
void Reader::bad(const QString& why) {
    ++m_.badLineCount;
    if (m_.badLines.size() < MAX_LISTED_BAD_LINES)
        m_.badLines.push_back({m_.lines, why});
}

int Reader::seriesFor(int channel, std::string_view unitBytes) {
    // Lines repeat the same series in the same order: look after the last one first.
    const int count = static_cast<int>(keys_.size());
    // lastKey_ is the place after the last hit. With four series in steady order each lookup
    // succeeds at its first comparison, and after the fourth the remainder wraps to the first,
    // ready for the next line. With no keys the loop is skipped, so there is no division by zero.
    for (int i = 0; i < count; ++i) {
        const Key& k = keys_[(lastKey_ + i) % count];
        if (k.channel == channel &&
            std::string_view(k.unitBytes.constData(), k.unitBytes.size()) == unitBytes) {
            lastKey_ = (lastKey_ + i + 1) % count;
            return k.series;
        }
    }
    // Bytes not met yet: the same unit in the other encoding joins its series.
    const QString unit = decoded(unitBytes);
    // Compares decoded text, so two keys with different bytes can point at one series.
    int series = -1;
    for (size_t i = 0; i < m_.series.size(); ++i)
        if (m_.series[i].channel == channel && m_.series[i].unit == unit)
            series = static_cast<int>(i);
    if (series < 0) {
        // The caller turns -1 into a refused line; series already known go on taking points.
        if (m_.series.size() >= MAX_SERIES)
            return -1;
        Series s;
        s.channel = channel;
        s.unit = unit;
        if (expectedBytes_ > 0 && lineBytes_ > 0) {
            // Room for as many points as the file seems to hold lines, so a
            // million points are not copied over and over as they come.
            const qint64 lines = std::min<qint64>(expectedBytes_ / lineBytes_ + 16, qint64(1) << 24);
            s.times.reserve(static_cast<size_t>(lines));
            s.values.reserve(static_cast<size_t>(lines));
        }
        m_.series.push_back(std::move(s));
        series = static_cast<int>(m_.series.size()) - 1;
    }
    keys_.push_back({channel, QByteArray(unitBytes.data(), static_cast<int>(unitBytes.size())), series});
    return series;
}

// Each refusal returns through bad() before a point is stored. The views cut from the line are
// valid only during this call, so whatever outlives it is copied.
void Reader::addLine(std::string_view line) {
    ++m_.lines;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A byte order mark can only open the text. Left in place it would become part of the time
    // field and spoil the first line.
    if (m_.lines == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3);
    if (line.empty())
        return bad(QStringLiteral("empty line"));
    // The first line that is not empty serves as the sample for seriesFor's estimate; the one
    // added stands for its line feed.
    if (lineBytes_ == 0)
        lineBytes_ = static_cast<qint64>(line.size()) + 1;
    if (line.size() > MAX_LINE_BYTES)
        return bad(QStringLiteral("longer than %1 bytes").arg(MAX_LINE_BYTES));

    // Fields between commas; no field holds a comma. The vectors are the
    // reader's, so a million lines allocate nothing.
    std::vector<std::string_view>& fields = fields_;
    fields.clear();
    for (size_t start = 0;;) {
        const size_t comma = line.find(',', start);
        // Tested before the push, so the vector never outgrows its reserve. A comma at the end of
        // the line yields one more, empty field.
        if (fields.size() == size_t(MAX_FIELDS))
            return bad(QStringLiteral("more than %1 fields").arg(MAX_FIELDS));
        fields.push_back(
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    const int count = static_cast<int>(fields.size());
    if (count < 5)
        return bad(QStringLiteral("fewer than five fields (time, NA, NA, NA, DevEUI)"));
    double time = 0;
    if (!parseTime(fields[0], &time))
        return bad(
            QStringLiteral("the time %1 is not of the form 2024-05-01 12:00:00+0000").arg(quoted(fields[0])));
    for (int i = 1; i <= 3; ++i)
        if (fields[i] != "NA")
            return bad(QStringLiteral("field %1 is %2, not NA").arg(i + 1).arg(quoted(fields[i])));
    if (fields[4].size() > MAX_UNIT_CHARS || hasControl(fields[4]))
        return bad(QStringLiteral("the DevEUI %1 is not a DevEUI").arg(quoted(fields[4])));
    // Seventeen fields make (17 - 5) / 3 = 4 triples. Exactly five fields pass too: the line
    // counts as read but adds no point.
    if ((count - 5) % 3 != 0)
        return bad(QStringLiteral("the values are not in threes (channel, unit, value)"));

    // The whole line is checked before any of it is kept: a line reads whole or not at all.
    std::vector<Item>& items = items_;
    const int itemCount = (count - 5) / 3;
    items.resize(static_cast<size_t>(itemCount));
    for (int i = 0; i < itemCount; ++i) {
        const size_t at = static_cast<size_t>(5 + 3 * i);
        const std::string_view c = fields[at], u = fields[at + 1], v = fields[at + 2];
        const std::optional<int> channel = StrictNumbers::toInt(c);
        // Comparing with the trimmed text refuses blanks around the number, whatever the parser
        // itself would accept.
        if (!channel || *channel < 0 || *channel > 255 || c != StrictNumbers::trimmed(c))
            return bad(QStringLiteral("the channel %1 is not a number from 0 to 255").arg(quoted(c)));
        // The limit applies to the raw bytes, so a degree sign in UTF-8 uses two of them.
        if (u.empty() || static_cast<int>(u.size()) > MAX_UNIT_CHARS || hasControl(u))
            return bad(
                QStringLiteral("the unit %1 of channel %2 is not a unit").arg(quoted(u)).arg(*channel));
        double value;
        // Only this exact lower-case spelling becomes a missing value; other text has to parse as
        // a number.
        if (v == "nan") {
            value = std::numeric_limits<double>::quiet_NaN();
        } else {
            const std::optional<double> real =
                v == StrictNumbers::trimmed(v) ? StrictNumbers::toReal(v) : std::nullopt;
            if (!real)
                return bad(QStringLiteral("the value %1 of channel %2 is not a number")
                               .arg(quoted(v))
                               .arg(*channel));
            value = *real;
        }
        items[static_cast<size_t>(i)] = {*channel, u, value, 0};
    }
    // Series are looked up for the whole line before a point is appended, so running out of series
    // midway leaves no point of this line behind.
    for (Item& item : items) {
        item.series = seriesFor(item.channel, item.unit);
        if (item.series < 0)
            return bad(QStringLiteral("more than %1 channels and units in the file").arg(MAX_SERIES));
    }

    // Taken from the first line that reads; the DevEUI of later lines is not compared with it.
    if (m_.readLines == 0)
        m_.devEui = decoded(fields[4]);
    ++m_.readLines;
    for (const Item& item : items) {
        Series& s = m_.series[static_cast<size_t>(item.series)];
        // Equal times still count as sorted. The flag covers all series together and, once false,
        // stays so until finish().
        if (!s.times.empty() && time < s.times.back())
            m_.sorted = false;
        s.times.push_back(time);
        s.values.push_back(item.value);
    }
}

// Throws before anything is moved out. On success the reader gives its measures away and starts
// again from empty ones.
Measures Reader::finish() {
    if (m_.lines == 0)
        throw ReadError(EMPTY_FILE_TEXT.toStdString());
    if (m_.readLines == 0)
        throw ReadError(NOT_MEASURES_TEXT.toStdString());
    // Up to a quarter of spare room is left alone, since shrinking copies the points: 1000 points
    // may keep a capacity of 1250. Both vectors are reserved and filled in step, so the test on
    // times serves for values.
    for (Series& s : m_.series)
        if (s.times.capacity() > s.times.size() + s.times.size() / 4) {
            // Room kept for lines that turned out to be fewer.
            s.times.shrink_to_fit();
            s.values.shrink_to_fit();
        }
    Measures done = std::move(m_);
    // Moving copies plain numbers and flags, so the counts would stay without this reset. The keys
    // go too, because their series indexes refer to the vector just handed over.
    m_ = Measures();
    keys_.clear();
    return done;
}

namespace {

// Splits text into lines for reader; `rest` carries an unfinished line over
// from the previous piece, and a line past the length bound is only counted.
class LineSplitter {
public:
    // The reader is held by reference and must outlive the splitter.
    explicit LineSplitter(Reader& reader) : reader_(reader) {}

    void feed(const char* data, size_t size) {
        const char* end = data + size;
        while (data < end) {
            const char* lf =
                static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
            const char* stop = lf ? lf : end;
            if (!tooLong_) {
                // A line lying wholly within one piece is passed on without a copy; only lines
                // that cross a piece boundary go through rest_.
                if (rest_.empty() && lf) {
                    reader_.addLine(std::string_view(data, static_cast<size_t>(stop - data)));
                } else {
                    rest_.append(data, static_cast<size_t>(stop - data));
                    // The extra byte leaves room for a carriage return, which addLine takes off
                    // before it measures the line.
                    if (rest_.size() > MAX_LINE_BYTES + 1) {
                        tooLong_ = true;
                        rest_.clear();
                    } else if (lf) {
                        reader_.addLine(rest_);
                        rest_.clear();
                    }
                }
            }
            // Checked after the block above because the flag may have been set just now, with the
            // line feed in this same piece.
            if (lf && tooLong_) {
                // A line that long is only counted; its bytes are not kept.
                reader_.addLine(std::string(MAX_LINE_BYTES + 1, 'x'));
                tooLong_ = false;
            }
            data = lf ? lf + 1 : end;
        }
    }

    // Delivers a last line that has no line feed. Text ending in a line feed leaves rest_ empty,
    // so no extra empty line is reported.
    void end() {
        if (tooLong_)
            reader_.addLine(std::string(MAX_LINE_BYTES + 1, 'x'));
        else if (!rest_.empty())
            reader_.addLine(rest_);
        rest_.clear();
        tooLong_ = false;
    }

private:
    Reader& reader_;
    std::string rest_;
    bool tooLong_ = false;
};

} // namespace

Measures read(const QByteArray& text) {
    if (text.size() > MAX_FILE_BYTES)
        throw ReadError(TOO_LARGE_TEXT.arg(text.size() >> 20).arg(MAX_FILE_BYTES >> 20).toStdString());
    Reader reader;
    LineSplitter lines(reader);
    lines.feed(text.constData(), static_cast<size_t>(text.size()));
    lines.end();
    return reader.finish();
}

Measures readFile(const QString& path, const Progress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError(CANNOT_OPEN_TEXT.arg(file.errorString()).toStdString());
    const qint64 size = file.size();
    if (size > MAX_FILE_BYTES)
        throw ReadError(TOO_LARGE_TEXT.arg(size >> 20).arg(MAX_FILE_BYTES >> 20).toStdString());
    Reader reader;
    // Has to come before the first feed, since a series is sized when it is created.
    reader.expectBytes(size);
    LineSplitter lines(reader);
    std::vector<char> buffer(static_cast<size_t>(CHUNK_BYTES));
    qint64 done = 0;
    // Called once before the first read, so a caller can stop without waiting for data. After that
    // it runs once per piece: a 10 MiB file read in full pieces reports 0, 4, 8 and 10 MiB.
    if (progress && !progress(0, size))
        throw ReadCancelled();
    for (;;) {
        const qint64 got = file.read(buffer.data(), CHUNK_BYTES);
        if (got < 0)
            throw ReadError(CANNOT_OPEN_TEXT.arg(file.errorString()).toStdString());
        if (got == 0)
            break;
        // A file that grows while it is read is read up to its size at opening.
        const qint64 take = std::min(got, MAX_FILE_BYTES - done);
        lines.feed(buffer.data(), static_cast<size_t>(take));
        done += take;
        if (progress && !progress(done, size))
            throw ReadCancelled();
        if (done >= MAX_FILE_BYTES)
            break;
    }
    lines.end();
    return reader.finish();
}

} // namespace SavedMeasuresReader
