#pragma once
// Number readers for text that comes from outside (board replies, the command
// line, the simulator's input): plain decimal only, one optional sign, no
// blanks, no "inf"/"nan", no hexadecimal, no digit separators, no decimal
// comma. A value that does not fit its type is a failure, never a wrapped or
// clamped number. The readers take the text exactly as given; callers that
// allow surrounding white space trim it first.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>

namespace StrictNumbers {

// Space, tab, line feed, carriage return, vertical tab, form feed.
bool isSpace(char c);
std::string_view trimmed(std::string_view text);

// [+-]digits
std::optional<int> toInt(std::string_view text);
std::optional<qint64> toInt64(std::string_view text);
// [+-](digits[.digits] | .digits)[(e|E)[+-]digits]; a magnitude beyond the
// range of a double (too large, or so small it would read as zero) fails.
std::optional<double> toReal(std::string_view text);

std::optional<int> toInt(const QByteArray& text);
std::optional<qint64> toInt64(const QByteArray& text);
std::optional<double> toReal(const QByteArray& text);
std::optional<int> toInt(const QString& text);
std::optional<qint64> toInt64(const QString& text);
std::optional<double> toReal(const QString& text);

} // namespace StrictNumbers
