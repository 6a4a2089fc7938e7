/*
 * Converts service moments to and from QDateTime, shifts and orders them, and writes them as ISO
 * 8601. Whole seconds are integers and the fraction stays text, so no digit is rounded on the way.
 * The stored offset shapes only toDateTime's result; comparison and both texts ignore it.
 */
#include "config/RazaRarizivSendingProtocol.h"

#include "config/configFileUi.h"

#include <cstdlib>

const QString DeviceInfoStruct::GATEWAY_PROVIDER = QStringLiteral("Chirpstack");

QDateTime ServiceTime::toDateTime() const {
    if (!valid)
        return QDateTime();
    // Padded, then cut to three digits: "5" gives 500, an empty fraction 0, "123456789" gives 123.
    const int milliseconds = (fraction + QStringLiteral("00")).left(3).toInt();
    return QDateTime::fromMSecsSinceEpoch(epochSeconds * 1000 + milliseconds, Qt::OffsetFromUTC,
                                          offsetSeconds);
}

ServiceTime ServiceTime::plusSeconds(qint64 seconds) const {
    ServiceTime later = *this;
    later.epochSeconds += seconds;
    return later;
}

int ServiceTime::compare(const ServiceTime& a, const ServiceTime& b) {
    if (a.epochSeconds != b.epochSeconds)
        return a.epochSeconds < b.epochSeconds ? -1 : 1;
    // Fractions of digits only, without trailing zeros: padding the shorter
    // one with zeros makes the text order the number order.
    const int digits = qMax(a.fraction.size(), b.fraction.size());
    // Fractions "5" and "45" become "50" and "45", so .5 rightly sorts after .45.
    return QString::compare(a.fraction.leftJustified(digits, QLatin1Char('0')),
                            b.fraction.leftJustified(digits, QLatin1Char('0')));
}

ServiceTime ServiceTime::fromDateTime(const QDateTime& at) {
    ServiceTime t;
    if (!at.isValid())
        return t;
    const qint64 ms = at.toMSecsSinceEpoch();
    // Rounds down before 1970 as well, keeping the fraction positive: -1 ms becomes second -1 with
    // fraction 999.
    t.epochSeconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    // The padding keeps leading zeros: 50 ms becomes "050", then "05" once trimmed.
    QString fraction = QString::number(ms - t.epochSeconds * 1000).rightJustified(3, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    t.fraction = fraction;
    t.offsetSeconds = at.offsetFromUtc();
    t.valid = true;
    return t;
}

QString ServiceTime::utcText() const {
    if (!valid)
        return QString();
    const QString whole =
        QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return whole + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction) + QLatin1Char('Z');
}

QString ServiceTime::localText() const {
    if (!valid)
        return QString();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::UTC).toTimeZone(LOCAL_TIMEZONE());
    // The offset always as ±HH:MM, +00:00 included: a reader meets one form only.
    const int offset = local.offsetFromUtc();
    // Splitting the absolute offset keeps the minus out of the digits: -12600 seconds gives
    // -03:30.
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction) + zone;
}
