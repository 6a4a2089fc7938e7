#include "text/StrictNumbers.h"

#include <charconv>
#include <type_traits>

namespace StrictNumbers {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// std::from_chars takes no '+' and, for reals, also reads "inf", "nan" and
// their spellings: a '+' is taken off here, and after the one sign the text
// must start with a digit (or the point of ".5").
template <class T> std::optional<T> read(std::string_view text) {
    size_t first = 0;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    else if (!text.empty() && text.front() == '-')
        first = 1;
    if (text.size() <= first)
        return std::nullopt;
    const char lead = text[first];
    if (!isDigit(lead) && !(std::is_floating_point_v<T> && lead == '.'))
        return std::nullopt;

    T value{};
    const char* end = text.data() + text.size();
    std::from_chars_result res;
    if constexpr (std::is_floating_point_v<T>)
        res = std::from_chars(text.data(), end, value, std::chars_format::general);
    else
        res = std::from_chars(text.data(), end, value);
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

std::string_view view(const QByteArray& text) {
    return {text.constData(), static_cast<size_t>(text.size())};
}

} // namespace

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<int> toInt(std::string_view text) {
    return read<int>(text);
}
std::optional<qint64> toInt64(std::string_view text) {
    return read<qint64>(text);
}
std::optional<double> toReal(std::string_view text) {
    return read<double>(text);
}

std::optional<int> toInt(const QByteArray& text) {
    return toInt(view(text));
}
std::optional<qint64> toInt64(const QByteArray& text) {
    return toInt64(view(text));
}
std::optional<double> toReal(const QByteArray& text) {
    return toReal(view(text));
}

// Any character outside ASCII turns into bytes no reader accepts, so other
// scripts' digits fail as they should.
std::optional<int> toInt(const QString& text) {
    return toInt(text.toUtf8());
}
std::optional<qint64> toInt64(const QString& text) {
    return toInt64(text.toUtf8());
}
std::optional<double> toReal(const QString& text) {
    return toReal(text.toUtf8());
}

} // namespace StrictNumbers
