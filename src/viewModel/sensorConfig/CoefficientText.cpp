#include "viewModel/sensorConfig/CoefficientText.h"

#include <QRegularExpression>
#include <cmath>

std::optional<double> parseCoefficientText(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseWholeNumberText(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^\\d+([.,]0*)?$"));
    QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    if (t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return parseCoefficientText(t);
}
