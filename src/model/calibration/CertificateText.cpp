/*
 * Works in two steps: parse pairs a label with the line below it and keeps that line as text, and
 * the other functions turn such text into a number or a range. parse writes commas for points; the
 * number functions put the point back just for the conversion.
 */
#include "model/calibration/CertificateText.h"

#include "text/StrictNumbers.h"

#include <QRegularExpression>

namespace CertificateText {

const QString TEMPERATURE_LABEL = QStringLiteral("Temp °C:");
const QString FACTOR_LABEL = QStringLiteral("Linear Factor (K)");
const QString RANGE_LABEL = QStringLiteral("Range:");

namespace {

QString withCommas(QString value) {
    return value.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

Values parse(const QStringList& lines) {
    Values values;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString next = withCommas(lines.at(i + 1));
        // The three tests are independent, so a line holding two labels gives both the same value.
        if (line.contains(TEMPERATURE_LABEL))
            values.temperature = next;
        if (line.contains(FACTOR_LABEL))
            values.factor = next;
        if (line.contains(RANGE_LABEL))
            values.range = next;
    }
    return values;
}

Values parse(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    return parse(text.split(lineEnd));
}

std::optional<QString> bareNumberText(const QString& value) {
    QString text = value.trimmed();
    text.replace(QChar(0x2212), QLatin1Char('-'));
    // The check runs on a copy with a point, while the text returned keeps its comma: "-2,5" is
    // tested as "-2.5".
    if (!StrictNumbers::toReal(QString(text).replace(QLatin1Char(','), QLatin1Char('.'))))
        return std::nullopt;
    return text;
}

std::optional<double> bareNumber(const QString& value) {
    const auto text = bareNumberText(value);
    if (!text)
        return std::nullopt;
    return StrictNumbers::toReal(QString(*text).replace(QLatin1Char(','), QLatin1Char('.')));
}

std::optional<int> rangeMillimetres(const QString& value) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:,\\d+)?)\\s*mm\\s*$"));
    const QRegularExpressionMatch match = form.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    const auto millimetres =
        StrictNumbers::toReal(match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')));
    // The form lets decimals through and this exact comparison sorts them: "50,0mm" gives 50,
    // "50,5mm" gives nothing.
    for (const int range : {25, 50, 100})
        if (millimetres && *millimetres == range)
            return range;
    return std::nullopt;
}

} // namespace CertificateText
