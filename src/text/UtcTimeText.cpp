/*
 * Turns seconds since 1970 into a fixed 24-character UTC text by integer arithmetic alone. The
 * seconds are split into whole days and a second of the day, and the day count becomes a calendar
 * date. text() checks the range first; write() does not, and adds no terminating null.
 */
#include "text/UtcTimeText.h"

#include <stdexcept>

namespace UtcTimeText {
namespace {

// Days since 1970-01-01 to year, month, day.
void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d) {
    // Day zero moves to 0000-03-01, so that a leap day ends its year.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year: day 0 gives 1969 and month 1, hence 1970.
    y += m <= 2;
}

} // namespace

using detail::putDigits;

void write(qint64 seconds, char* out) {
    unsigned secondOfDay;
    qint64 year;
    unsigned month, day;
    civilFromDays(detail::splitDays(seconds, secondOfDay), year, month, day);
    putDigits(out, static_cast<unsigned>(year), 4);
    out[4] = '-';
    putDigits(out + 5, month, 2);
    out[7] = '-';
    putDigits(out + 8, day, 2);
    out[10] = ' ';
    detail::putTimeOfDay(out + 11, secondOfDay);
}

QString text(qint64 seconds) {
    if (!representable(seconds))
        throw std::out_of_range("utcTimeText: the time lies outside the years 1 to 9999");
    char out[SIZE];
    write(seconds, out);
    return QString::fromLatin1(out, SIZE);
}

} // namespace UtcTimeText
