#pragma once
// Time texts of the saved-measures file: "yyyy-MM-dd HH:mm:ss+0000" in UTC,
// worked out from the seconds since 1970 on the proleptic Gregorian calendar
// straight into the caller's buffer, as a dump has a line per frame.

#include <QString>
#include <QtGlobal>
#include <cstring>
#include <limits>

namespace UtcTimeText {

constexpr int SIZE = 24;
constexpr qint64 FIRST_SECOND = -62135596800LL; // 0001-01-01 00:00:00
constexpr qint64 LAST_SECOND = 253402300799LL;  // 9999-12-31 23:59:59

// A four-digit year has room for these seconds only.
inline bool representable(qint64 seconds) {
    return seconds >= FIRST_SECOND && seconds <= LAST_SECOND;
}

// The text; throws std::out_of_range for a time that is not representable.
QString text(qint64 seconds);

// Writes the SIZE characters of the text at out; seconds must be representable.
void write(qint64 seconds, char* out);

// Pieces of the text, inline for the writer below.
namespace detail {

inline void putDigits(char* out, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Whole days since 1970 (rounded down) and the second of that day.
inline qint64 splitDays(qint64 seconds, unsigned& secondOfDay) {
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    secondOfDay = static_cast<unsigned>(rest);
    return days;
}

// "HH:mm:ss+0000" at out; returns its end.
inline char* putTimeOfDay(char* out, unsigned secondOfDay) {
    putDigits(out, secondOfDay / 3600, 2);
    out[2] = ':';
    putDigits(out + 3, secondOfDay / 60 % 60, 2);
    out[5] = ':';
    putDigits(out + 6, secondOfDay % 60, 2);
    std::memcpy(out + 8, "+0000", 5);
    return out + 13;
}

} // namespace detail

// Time texts of frames in dump order, where most share their day with the
// frame before: the date is worked out once a day.
class DayCachedWriter {
public:
    // seconds must be representable; returns the end of the text.
    char* write(qint64 seconds, char* out) {
        unsigned secondOfDay;
        const qint64 days = detail::splitDays(seconds, secondOfDay);
        if (days != day_) {
            UtcTimeText::write(days * 86400, date_);
            day_ = days;
        }
        std::memcpy(out, date_, DATE_SIZE);
        return detail::putTimeOfDay(out + DATE_SIZE, secondOfDay);
    }

private:
    static constexpr int DATE_SIZE = 11; // "yyyy-MM-dd "
    qint64 day_ = std::numeric_limits<qint64>::min();
    char date_[SIZE];
};

} // namespace UtcTimeText
