#pragma once
// Reading the numbers typed into the editors' coefficient fields.

#include <QString>
#include <optional>

// A decimal number with optional sign, fraction and exponent; a comma counts
// as the decimal point and surrounding blanks are ignored. Anything else (an
// empty field, a lone sign, an unfinished exponent, nan, a value too large
// for a double) has no value.
std::optional<double> parseCoefficientText(const QString& text);
