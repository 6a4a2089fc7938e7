#pragma once
// Reading the numbers typed into the editors' fields. parseCoefficientText is
// the one place where editor text becomes a number; the field validators and
// the checks before Send Config go through it.

#include "config/BoardSendingProtocol.h"

#include <QString>
#include <optional>

// A decimal number with optional sign, fraction and exponent; a comma counts
// as the decimal point and surrounding blanks are ignored. Anything else (an
// empty field, a lone sign, an unfinished exponent, group separators, nan, a
// value too large for a double) has no value.
std::optional<double> parseCoefficientText(const QString& text);

// A whole number as the frequency-window fields take it: digits, optionally
// followed by a decimal mark (point or comma) and zeros: "1650", "1650.0",
// "1650,00". A bare trailing mark adds nothing ("1650." is 1650). No sign, no
// exponent, no other fraction.
std::optional<double> parseWholeNumberText(const QString& text);

// The equation as the board must receive it: a coefficient held as text (an
// import keeps a certificate's "2,5" until an editor field reads it) goes
// out as the number it reads as; text that reads as none stays as it is.
Equation equationToSend(const Equation& equation);
