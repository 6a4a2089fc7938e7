/*
 * Judges the text of number fields while it is being typed. Each validator first tests the shape
 * with a regular expression, where a mismatch is Invalid and the keystroke is refused, then parses
 * the text and checks its range. Text that may still become a good value is Intermediate, so
 * typing can go on.
 */
#include "view/sensorConfig/NumberFieldValidator.h"

#include "viewModel/sensorConfig/CoefficientText.h"

#include <QRegularExpression>
#include <cmath>

RealFieldValidator::RealFieldValidator(QObject* parent) : QValidator(parent) {}

QValidator::State RealFieldValidator::validate(QString& input, int&) const {
    // Every prefix of a number the reader takes: sign, digits, one mark,
    // digits, exponent.
    static const QRegularExpression prefix(QStringLiteral("^[+-]?(\\d*)(?:[.,](\\d*))?([eE][+-]?\\d*)?$"));
    if (input.isEmpty())
        return Intermediate;
    const QRegularExpressionMatch m = prefix.match(input);
    if (!m.hasMatch())
        return Invalid;
    const bool noMantissaDigit = m.capturedLength(1) == 0 && m.capturedLength(2) == 0;
    // "-" or "." may still grow into a number, but "e5" and ".e5" have an exponent with nothing
    // before it.
    if (noMantissaDigit && m.capturedLength(3) > 0)
        return Invalid;
    if (m.capturedLength(2) > decimals_)
        return Invalid;
    const auto value = parseCoefficientText(input);
    if (!value || std::fabs(*value) > limit_)
        return Intermediate;
    return Acceptable;
}

WholeFieldValidator::WholeFieldValidator(int bottom, int top, QObject* parent)
    : QValidator(parent), bottom_(bottom), top_(top) {}

QValidator::State WholeFieldValidator::validate(QString& input, int&) const {
    static const QRegularExpression form(QStringLiteral("^(\\d+)(?:[.,](0*))?$"));
    if (input.isEmpty())
        return Intermediate;
    const QRegularExpressionMatch m = form.match(input);
    // Leading zeros count as digits: with top 6000, "00012" has five digits and is refused.
    if (!m.hasMatch() || m.capturedLength(1) > QString::number(top_).size())
        return Invalid;
    const auto value = parseWholeNumberText(input);
    // For "1650." group 2 is present but empty and starts at 5; for "1650" it is absent and starts
    // at -1.
    const bool bareMark = m.capturedStart(2) >= 0 && m.capturedLength(2) == 0;
    if (!value || bareMark || *value < bottom_ || *value > top_)
        return Intermediate;
    return Acceptable;
}

void WholeFieldValidator::fixup(QString& input) const {
    static const QRegularExpression bareMark(QStringLiteral("^\\d+[.,]$"));
    if (bareMark.match(input).hasMatch())
        input.chop(1);
}
