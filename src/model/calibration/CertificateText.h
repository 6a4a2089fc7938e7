#pragma once
// What a calibration certificate's text gives: the calibration temperature
// T, the linear factor K and the gauge's range, each the whole line after
// the line holding its label. Pure functions on the text, so they are tested
// and fuzzed without a PDF.

#include <QString>
#include <QStringList>
#include <optional>

namespace CertificateText {

extern const QString TEMPERATURE_LABEL;
extern const QString FACTOR_LABEL;
extern const QString RANGE_LABEL;

// Each value with every point replaced by a comma, as written otherwise;
// absent when its label is on no line, or only on the last one.
struct Values {
    std::optional<QString> temperature;
    std::optional<QString> factor;
    std::optional<QString> range;
};

// A later label overwrites what an earlier one gave.
Values parse(const QStringList& lines);
// The text split at line ends (LF or CR LF).
Values parse(const QString& text);

// A value line that is a number and nothing else: blanks around it, one
// optional sign (a typeset minus too), a decimal comma, an exponent.
// "2,5 µm/Hz" is not one.
std::optional<double> bareNumber(const QString& value);
// The number's text as an editor field takes it: without the blanks, a
// typeset minus as "-", the decimal comma kept.
std::optional<QString> bareNumberText(const QString& value);

// The range in millimetres: 25, 50 or 100 followed by "mm", blanks allowed,
// the number possibly with decimals ("50mm", "50 mm", "50,0mm").
std::optional<int> rangeMillimetres(const QString& value);

} // namespace CertificateText
