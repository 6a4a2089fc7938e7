#pragma once
// Reals become text in one form everywhere (screen, files, command lines):
// the shortest text that reads back to the same double, whole values with
// one decimal (12.0), exponent form below 1e-4 and from 1e16 on (1e-05,
// 1e+16), and "nan".

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

std::string numberText(double value);
QString numberQText(double value);

// Writers into a caller's buffer, for files of millions of numbers, hence
// inline. Each returns the end of what it wrote.

// The longest text writeQuotientText writes.
constexpr size_t MAX_NUMBER_TEXT = 32;

// Decimal digits of value.
inline char* writeWholeText(char* out, quint64 value) {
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

// The text numberText gives for raw / divisor (the division in double), at a
// fraction of its cost when the divisor is 1, 2 or a power of ten up to 10000.
// Written from the integer: an integer below 1e14 divided by 1, 2 or a power
// of ten up to 10000 is a decimal of at most 15 significant digits, which
// reads back to the quotient's double and no shorter decimal does, so it is
// the shortest round-trip form; it is also inside the range written without
// an exponent. Anything else goes to numberText.
inline char* writeQuotientText(char* out, qint64 raw, int divisor) {
    constexpr quint64 EXACT_LIMIT = 100000000000000ULL; // 1e14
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
        const size_t size = std::min(text.size(), MAX_NUMBER_TEXT);
        std::memcpy(out, text.data(), size);
        return out + size;
    }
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
    if (fraction == 0) {
        *out++ = '0';
        return out;
    }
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
