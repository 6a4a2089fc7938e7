/*
 * Every reader here goes through parseCoefficientText, which normalises the text and leaves the
 * verdict to StrictNumbers, so all typed numbers follow one set of rules.
 */
#include "viewModel/sensorConfig/CoefficientText.h"

#include "text/StrictNumbers.h"

#include <QRegularExpression>

std::optional<double> parseCoefficientText(const QString& text) {
    QString t = text.trimmed();
    // Each comma becomes a point, so "1,234" reads as 1.234 and never as a grouped thousand.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // "2." is a whole number being typed; the readers want digits after a point.
    if (t.endsWith(QLatin1Char('.')) && t.size() > 1 && t.at(t.size() - 2).isDigit())
        t.chop(1);
    return StrictNumbers::toReal(t);
}

std::optional<double> parseWholeNumberText(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^\\d+([.,]0*)?$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    // The pattern also admits "1650,", whose bare mark parseCoefficientText drops.
    return parseCoefficientText(t);
}

Equation equationToSend(const Equation& equation) {
    Equation sent = equation;
    for (NumberValue* c : {&sent.a, &sent.b, &sent.c, &sent.d})
        if (c->isText())
            if (const auto value = parseCoefficientText(c->textValue()))
                *c = NumberValue::real(*value);
    return sent;
}
