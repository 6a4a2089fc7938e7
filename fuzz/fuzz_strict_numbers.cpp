// The number readers decide what outside text counts as a number. Checked
// against a reference grammar (one optional sign, plain decimal digits, for
// reals an optional point and exponent) with values from 128-bit arithmetic
// and strtod; every real accepted also survives the program's own number text.
#include "text/NumberText.h"
#include "text/StrictNumbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Aborts rather than throwing, so that a broken expectation ends the run as a crash on the current
// input.
void require(bool condition) {
    if (!condition)
        std::abort();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns i itself when no digit stands there; the callers compare the two to detect an empty run.
size_t skipDigits(std::string_view s, size_t i) {
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

std::optional<qint64> referenceInt64(std::string_view s) {
    bool negative = false;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // Refuses empty text, a sign alone and anything after the digits, so the loop below meets
    // digits only.
    if (i == s.size() || skipDigits(s, i) != s.size())
        return std::nullopt;
    __int128 v = 0;
    for (; i < s.size(); ++i) {
        v = v * 10 + (s[i] - '0');
        // The magnitude may reach 2^63, one past INT64_MAX, because "-9223372036854775808" is
        // valid; the same digits without the minus are refused after the sign is applied. Stopping
        // here also keeps v far from overflowing 128 bits, however long the run.
        if (v > static_cast<__int128>(INT64_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > INT64_MAX || v < INT64_MIN)
        return std::nullopt;
    return static_cast<qint64>(v);
}

std::optional<double> referenceReal(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const size_t intEnd = skipDigits(s, i);
    size_t mantissaEnd = intEnd;
    bool digits = intEnd > i;
    if (mantissaEnd < s.size() && s[mantissaEnd] == '.') {
        const size_t fracEnd = skipDigits(s, mantissaEnd + 1);
        // One side of the point is enough: "5." and ".5" pass, "." does not.
        digits = digits || fracEnd > mantissaEnd + 1;
        mantissaEnd = fracEnd;
    }
    if (!digits)
        return std::nullopt;
    size_t end = mantissaEnd;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        const size_t expEnd = skipDigits(s, e);
        // An exponent mark needs digits after it: "1e" and "1e+" are refused.
        if (expEnd == e)
            return std::nullopt;
        end = expEnd;
    }
    if (end != s.size())
        return std::nullopt;

    // strtod needs a terminated string, which a view does not promise. The grammar is checked
    // first because strtod alone would also take "inf", "nan", hexadecimal and leading spaces.
    const std::string text(s);
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (std::isinf(v))
        return std::nullopt;
    // A mantissa with a non-zero digit that reads as zero has underflowed.
    const bool nonZero = s.substr(0, mantissaEnd).find_first_of("123456789") != std::string_view::npos;
    // Only mantissa digits count: "0e5" is a true zero, while "1e-999" is refused.
    if (v == 0 && nonZero)
        return std::nullopt;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString unicode = QString::fromUtf8(bytes.constData(), bytes.size());

    const std::optional<qint64> wide = referenceInt64(text);
    require(StrictNumbers::toInt64(text) == wide);
    require(StrictNumbers::toInt64(bytes) == wide);
    require(StrictNumbers::toInt64(unicode) == wide);
    // The range is tested before the cast: 2147483648 is a valid 64-bit value but must give
    // nothing as an int.
    const std::optional<int> narrow = wide && *wide >= INT_MIN && *wide <= INT_MAX
                                          ? std::optional<int>(static_cast<int>(*wide))
                                          : std::nullopt;
    require(StrictNumbers::toInt(text) == narrow);
    require(StrictNumbers::toInt(unicode) == narrow);

    const std::optional<double> real = referenceReal(text);
    const std::optional<double> got = StrictNumbers::toReal(text);
    require(got == real);
    require(StrictNumbers::toReal(unicode) == real);
    if (got) {
        require(std::isfinite(*got));
        // Exact equality, not closeness: the written text must read back as the same value.
        require(StrictNumbers::toReal(numberText(*got)) == got);
    }

    const std::string_view inner = StrictNumbers::trimmed(text);
    // Emptiness is tested first, since front() and back() are undefined on an empty view.
    require(inner.empty() ||
            (!StrictNumbers::isSpace(inner.front()) && !StrictNumbers::isSpace(inner.back())));
    return 0;
}
