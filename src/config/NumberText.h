#pragma once
// Reals become text in one form everywhere (screen, files, command lines):
// the shortest text that reads back to the same double, whole values with
// one decimal (12.0), exponent form below 1e-4 and from 1e16 on (1e-05,
// 1e+16), and "nan".

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <string>

std::string numberText(double value);
QString numberQText(double value);

// Writers into a caller's buffer, for files of many numbers. Each returns the
// end of what it wrote.

// The longest text writeQuotientText writes.
constexpr size_t MAX_NUMBER_TEXT = 32;

// Decimal digits of value.
char* writeWholeText(char* out, quint64 value);

// The text numberText gives for raw / divisor (the division in double), at a
// fraction of its cost when the divisor is 1, 2 or a power of ten up to 10000.
char* writeQuotientText(char* out, qint64 raw, int divisor);
