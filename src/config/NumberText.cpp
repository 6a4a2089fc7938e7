/*
 * Turns doubles and integer quotients into one decimal form. numberText takes the shortest
 * round-trip digits from std::to_chars and lays them out again around the decimal point.
 * writeQuotientText reaches the same text by integer arithmetic where it can and falls back to
 * numberText otherwise. The buffer writers add no terminating zero: the returned end is the only
 * mark of the length.
 */
#include "config/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

std::string numberText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const size_t ePos = sci.find('e');
    // atoi reads the sign and leading zeros of the exponent, so "e+03" gives 3.
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    std::string mantissa = sci.substr(0, ePos);
    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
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
        if (absExp < 10)
            out += "0";
        out += std::to_string(absExp);
        return out;
    }

    std::string out;
    if (exponent < 0) {
        // 0.00012 arrives as digits "12" with exponent -4: three zeros go after the point, then
        // the digits.
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // 1200 has digits "12" and exponent 3, so it is padded to four digits and gets ".0"; 12.5
        // has "125" and exponent 1, so the point goes after the second digit.
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out = digits + std::string(intDigits - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return sign + out;
}

QString numberQText(double value) { return QString::fromStdString(numberText(value)); }

char* writeWholeText(char* out, quint64 value) {
    // Counting first lets the digits be written from the right, straight into place. Zero still
    // counts as one digit, and the do-while below writes it.
    int count = 1;
    for (quint64 rest = value; rest >= 10; rest /= 10)
        ++count;
    char* digit = out + count;
    do {
        *--digit = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    return out + count;
}

// Written from the integer: an integer below 1e14 divided by 1, 2 or a power
// of ten up to 10000 is a decimal of at most 15 significant digits, which
// reads back to the quotient's double and no shorter decimal does, so it is
// the shortest round-trip form; it is also inside the range written without
// an exponent. Anything else goes to numberText.
char* writeQuotientText(char* out, qint64 raw, int divisor) {
    constexpr quint64 EXACT_LIMIT = 100000000000000ULL; // 1e14
    // Negated as unsigned, because the lowest qint64 has no positive counterpart.
    const quint64 magnitude = raw < 0 ? 0 - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    int decimals = -1;
    switch (divisor) {
    case 1:
        decimals = 0;
        break;
    case 10:
        decimals = 1;
        break;
    case 100:
        decimals = 2;
        break;
    case 1000:
        decimals = 3;
        break;
    case 10000:
        decimals = 4;
        break;
    default:
        break;
    }
    if (magnitude >= EXACT_LIMIT || (decimals < 0 && divisor != 2)) {
        const std::string text = numberText(static_cast<double>(raw) / static_cast<double>(divisor));
        // numberText's longest form has 24 characters, so the cap only guards the buffer and cuts
        // nothing.
        const size_t size = std::min(text.size(), MAX_NUMBER_TEXT);
        std::memcpy(out, text.data(), size);
        return out + size;
    }
    // The sign is written apart from the magnitude, or -5 / 10 would lose it with its whole part
    // of 0.
    if (raw < 0)
        *out++ = '-';
    if (divisor == 2) {
        out = writeWholeText(out, magnitude / 2);
        std::memcpy(out, magnitude % 2 ? ".5" : ".0", 2);
        return out + 2;
    }
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    out = writeWholeText(out, magnitude / scale);
    *out++ = '.';
    quint64 fraction = magnitude % scale;
    // Must return here: the trimming loop below would never end on a zero fraction.
    if (fraction == 0) {
        *out++ = '0';
        return out;
    }
    // 12050 / 1000 leaves a fraction of 50 in three places; trimming makes it 5 in two, and
    // filling from the right writes "05", so the text is 12.05.
    int digits = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return out + digits;
}
