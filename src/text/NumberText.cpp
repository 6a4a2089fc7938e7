/*
 * Lays out a double as decimal text by taking the shortest scientific digits and placing the point
 * itself.
 */
#include "text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::string numberText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back to the same double,
    // whatever the locale. It writes no terminating null.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const size_t ePos = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    std::string mantissa = sci.substr(0, ePos);
    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    // Digits without the point: 1.25e+02 leaves "125" with exponent 2.
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    if (exponent < -4 || exponent >= 16) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        const int absExp = std::abs(exponent);
        // At least two exponent digits, as in 1e-05.
        if (absExp < 10)
            out += "0";
        out += std::to_string(absExp);
        return out;
    }

    std::string out;
    if (exponent < 0) {
        // 1.25e-03 has exponent -3, so two zeros go before the digits: 0.00125.
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            // 1.2e+03 needs four integer digits and has two, so it becomes 1200.0. Zero comes out
            // as 0.0.
            out = digits + std::string(intDigits - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return sign + out;
}

QString numberQText(double value) {
    return QString::fromStdString(numberText(value));
}
