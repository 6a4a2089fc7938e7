#pragma once
// Reals become text in one form everywhere (screen, files, command lines):
// the shortest text that reads back to the same double, whole values with
// one decimal (12.0), exponent form below 1e-4 and from 1e16 on (1e-05,
// 1e+16), and "nan".

#include <QString>
#include <string>

std::string numberText(double value);
QString numberQText(double value);
