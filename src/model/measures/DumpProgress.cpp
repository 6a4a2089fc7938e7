/*
 * Estimates how far a dump has come from the flash size and the share in use. The constructor
 * turns both texts into used bytes, expectedDumpBytes scales these to dump text, and doneFraction
 * sets the bytes last given to update against that. The percentage, the time left, the report step
 * and the text build on this fraction. Without a usable total only the received bytes can be told,
 * until finish overrides the estimate.
 */
#include "model/measures/DumpProgress.h"

#include "text/StrictNumbers.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// A number, optional blanks, then the rest (unit or %).
bool splitNumber(const QString& text, double& number, QString& rest) {
    // The whole text must fit: "8 MB" and "8MB" both give 8 and "MB", while "-1 %", "1,5 MB" and
    // "8 MB free" are refused.
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*(\\S*)\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const std::optional<double> value = StrictNumbers::toReal(m.captured(1));
    if (!value)
        return false;
    number = *value;
    rest = m.captured(2);
    return true;
}
} // namespace

std::optional<qint64> DumpProgress::sizeBytes(const QString& text) {
    double number = 0;
    QString unit;
    if (!splitNumber(text, number, unit))
        return std::nullopt;
    const QString u = unit.toUpper();
    double scale = 0;
    if (u == QLatin1String("B"))
        scale = 1;
    else if (u == QLatin1String("KB") || u == QLatin1String("KIB"))
        scale = 1024.0;
    else if (u == QLatin1String("MB") || u == QLatin1String("MIB"))
        scale = 1024.0 * 1024.0;
    else if (u == QLatin1String("GB") || u == QLatin1String("GIB"))
        scale = 1024.0 * 1024.0 * 1024.0;
    else
        return std::nullopt;
    // "8 MB" gives 8 * 1048576 = 8388608. The limit must be tested before the rounding, because a
    // long enough number would not fit in a qint64.
    const double bytes = number * scale;
    // A flash beyond a terabyte is not a board's.
    if (bytes > 1e12)
        return std::nullopt;
    return static_cast<qint64>(std::llround(bytes));
}

std::optional<double> DumpProgress::fraction(const QString& text) {
    double number = 0;
    QString unit;
    // The pattern admits no sign, so with the upper limit the result lies between 0 and 1.
    if (!splitNumber(text, number, unit) || unit != QLatin1String("%") || number > 100.0)
        return std::nullopt;
    return number / 100.0;
}

DumpProgress::DumpProgress(const QString& flashSize, const QString& occupiedSpace) {
    const std::optional<qint64> size = sizeBytes(flashSize);
    const std::optional<double> used = fraction(occupiedSpace);
    // With 8 MB and 12 % this is 8388608 * 0.12, rounded to 1006633. An empty flash leaves the
    // total unknown instead of zero.
    if (size && used && *used > 0.0)
        usedFlashBytes_ = static_cast<qint64>(std::llround(static_cast<double>(*size) * *used));
}

std::optional<qint64> DumpProgress::expectedDumpBytes() const {
    if (!usedFlashBytes_)
        return std::nullopt;
    // 1006633 used bytes give 2365588 bytes of text.
    return static_cast<qint64>(
        std::llround(static_cast<double>(*usedFlashBytes_) * TEXT_BYTES_PER_FLASH_BYTE));
}

void DumpProgress::update(qint64 receivedBytes, qint64 elapsedMs) {
    received_ = std::max<qint64>(0, receivedBytes);
    elapsedMs_ = std::max<qint64>(0, elapsedMs);
}

void DumpProgress::finish() {
    finished_ = true;
}

std::optional<double> DumpProgress::doneFraction() const {
    // This comes before the estimate, so a finished dump counts as complete even if its total was
    // never known.
    if (finished_)
        return 1.0;
    const std::optional<qint64> expected = expectedDumpBytes();
    // A very small share can round to zero bytes, which must not become the divisor.
    if (!expected || *expected <= 0)
        return std::nullopt;
    return std::min(1.0, static_cast<double>(received_) / static_cast<double>(*expected));
}

std::optional<int> DumpProgress::percent() const {
    const std::optional<double> done = doneFraction();
    if (!done)
        return std::nullopt;
    if (finished_)
        return 100;
    // The total is an estimate: only the board's end line makes it 100.
    return std::min(99, static_cast<int>(std::floor(*done * 100.0)));
}

std::optional<qint64> DumpProgress::secondsLeft() const {
    const std::optional<double> done = doneFraction();
    if (!done)
        return std::nullopt;
    if (finished_)
        return 0;
    // Past the estimate the speed says nothing about what remains.
    if (*done >= 1.0 || *done < MIN_FRACTION_FOR_TIME || elapsedMs_ < MIN_ELAPSED_MS_FOR_TIME)
        return std::nullopt;
    // Assumes that the rest comes at the average speed so far: a quarter done after 30 s means 120
    // s in all, so 90 s left. The minimum share tested above also keeps the divisor from being
    // zero.
    const double totalMs = static_cast<double>(elapsedMs_) / *done;
    return static_cast<qint64>(std::ceil((totalMs - static_cast<double>(elapsedMs_)) / 1000.0));
}

qint64 DumpProgress::reportStep() const {
    // 43 % is step 4 and 99 % step 9, so step 10 comes only with finish.
    if (const std::optional<int> p = percent())
        return *p / 10;
    return received_ / (1024 * 1024);
}

QString DumpProgress::durationText(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // From an hour up the seconds are dropped: 3725 s reads "1 h 02 min".
    return QStringLiteral("%1 h %2 min")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString DumpProgress::text() const {
    // The C locale keeps the decimal point whatever the user's settings. Units are decimal here,
    // unlike in sizeBytes: 1200000 bytes read "1.2 MB".
    QStringList parts{QStringLiteral("%1 received")
                          .arg(QLocale::c().formattedDataSize(received_, 1, QLocale::DataSizeSIFormat))};
    if (const std::optional<int> p = percent())
        parts << QStringLiteral("%1 % of the used memory").arg(*p);
    // A finished dump has 0 s left, which is not worth saying.
    if (const std::optional<qint64> left = secondsLeft(); left && !finished_)
        parts << QStringLiteral("about %1 left").arg(durationText(*left));
    return parts.join(QStringLiteral(", "));
}
