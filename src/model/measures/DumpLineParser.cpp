/*
 * Splits a dump line at its first two separators and decodes the fields into two numbers and the
 * payload bytes. parse works on raw pointers and fills a Fields that the caller can keep from line
 * to line; parseDumpLine wraps it for a single line and converts the result to Qt types. A
 * malformed field ends in a ProtocolError, unless a fourth field shows that the line is no frame.
 */
#include "model/measures/DumpLineParser.h"

#include "model/link/SerialErrors.h"
#include "text/StrictNumbers.h"
#include "text/UtcTimeText.h"

#include <QVector>
#include <array>
#include <string_view>

namespace DumpLineParser {
namespace {

// The white space of StrictNumbers::isSpace, where the compiler can inline
// it: a dump has a line per frame.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Built at compile time, so that decoding a digit is one array read. An entry is the digit's
// value, or -1 for a byte that is no hexadecimal digit, which lets callers test for a negative
// result.
constexpr std::array<signed char, 256> buildHexTable() {
    std::array<signed char, 256> table{};
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 10; ++i)
        table[static_cast<size_t>('0' + i)] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        table[static_cast<size_t>('a' + i)] = static_cast<signed char>(10 + i);
        table[static_cast<size_t>('A' + i)] = static_cast<signed char>(10 + i);
    }
    return table;
}
constexpr std::array<signed char, 256> HEX_TABLE = buildHexTable();

int hexValue(char c) {
    // The cast keeps bytes from 0x80 up from becoming a negative index where char is signed.
    return HEX_TABLE[static_cast<unsigned char>(c)];
}

// A field of one or more letters and nothing else, in any script.
bool isLettersOnly(const char* b, const char* e) {
    if (b == e)
        return false;
    // ASCII is settled byte by byte; only a field with a byte of 0x80 or more pays for the
    // decoding below.
    bool ascii = true;
    for (const char* p = b; p != e; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            ascii = false;
        else if (!isAsciiLetter(*p))
            return false;
    }
    if (ascii)
        return true;
    // Judged by code point, not by UTF-16 unit, so a letter outside the basic plane is not seen as
    // two surrogates.
    const QVector<uint> codePoints = QString::fromUtf8(b, static_cast<int>(e - b)).toUcs4();
    for (uint c : codePoints)
        if (!QChar::isLetter(c))
            return false;
    return true;
}

// Next ", " from b, or e. Fields are short: a plain loop beats memchr here.
const char* findSeparator(const char* b, const char* e) {
    // The bound p + 1 < e keeps p[1] inside the line; a comma as the very last byte is no
    // separator.
    for (const char* p = b; p + 1 < e; ++p)
        if (p[0] == ',' && p[1] == ' ')
            return p;
    return e;
}

[[noreturn]] void lineFailure(int lineNumber, const char* what, const char* fieldBegin,
                              const char* fieldEnd) {
    constexpr int shown = 40;
    QByteArray field(fieldBegin, static_cast<int>(fieldEnd - fieldBegin));
    const bool cut = field.size() > shown;
    QString text = QString::fromUtf8(field.left(shown));
    if (cut)
        text += QStringLiteral("...");
    // The two texts go in through one arg call, so a "%1" within the board's text is not taken for
    // a placeholder.
    throw ProtocolError(QStringLiteral("Flash dump line %1: %2 \"%3\"")
                            .arg(lineNumber)
                            .arg(QString::fromLatin1(what), text)
                            .toStdString());
}

// A whole number with surrounding white space allowed, trimmed as
// StrictNumbers::trimmed does.
std::optional<qint64> wholeNumber(const char* b, const char* e) {
    while (b < e && isSpace(*b))
        ++b;
    while (e > b && isSpace(e[-1]))
        --e;
    return StrictNumbers::toInt64(std::string_view(b, static_cast<size_t>(e - b)));
}

} // namespace

bool parse(const char* b, const char* e, int lineNumber, Fields& frame) {
    if (e > b && e[-1] == '\r')
        --e;
    const char* sep1 = findSeparator(b, e);
    if (sep1 == e)
        return false;
    const char* field2 = sep1 + 2;
    const char* sep2 = findSeparator(field2, e);
    if (sep2 == e)
        return false;
    const char* field3 = sep2 + 2;
    // A line of four fields or more is no frame. A frame's payload holds no
    // comma, so that is looked for only when the line does not read as one.
    auto fail = [&](const char* what, const char* fieldBegin, const char* fieldEnd) {
        // "x1, 5, 00" throws for its size, but "x1, 5, 00, 7" has another separator after the
        // second one and is skipped.
        if (findSeparator(field3, e) != e)
            return false;
        lineFailure(lineNumber, what, fieldBegin, fieldEnd);
    };
    if (isLettersOnly(b, sep1) || isLettersOnly(field2, sep2) || isLettersOnly(field3, e))
        return false;

    const std::optional<qint64> size = wholeNumber(b, sep1);
    if (!size)
        return fail("the size is not a whole number:", b, sep1);
    // Fields are stored as they are read, so after a later false or throw the frame may mix this
    // line's values with older ones.
    frame.size = *size;

    const std::optional<qint64> seconds = wholeNumber(field2, sep2);
    if (!seconds)
        return fail("the timestamp is not a whole number:", field2, sep2);
    if (!UtcTimeText::representable(*seconds))
        return fail("the timestamp cannot be converted to a date:", field2, sep2);
    frame.seconds = *seconds;

    // Two digits make a byte, so half the field's length is the most the loop can write. "AB  CD"
    // with two blanks has 6 characters: room for 3 bytes, of which 2 are used.
    frame.payload.resize(static_cast<size_t>(e - field3) / 2);
    uchar* byte = frame.payload.data();
    for (const char* p = field3; p != e;) {
        const int high = hexValue(*p);
        if (high < 0) {
            if (!isSpace(*p))
                return fail("the payload is not hexadecimal text:", field3, e);
            ++p;
            continue;
        }
        // A pair's second digit must follow at once: "A5" gives 10 << 4 | 5 = 165, while "A 5" is
        // reported as an odd number of digits.
        const int low = p + 1 == e ? -1 : hexValue(p[1]);
        if (low < 0) {
            if (p + 1 == e || isSpace(p[1]))
                return fail("the payload has an odd number of hexadecimal digits:", field3, e);
            return fail("the payload is not hexadecimal text:", field3, e);
        }
        *byte++ = static_cast<uchar>(high << 4 | low);
        p += 2;
    }
    // Cuts off the room that white space had taken. Shrinking a vector keeps its capacity, which
    // the next line can use again.
    frame.payload.resize(static_cast<size_t>(byte - frame.payload.data()));
    return true;
}

std::optional<DumpFrame> parseDumpLine(const QByteArray& line, int lineNumber) {
    Fields fields;
    if (!parse(line.constData(), line.constData() + line.size(), lineNumber, fields))
        return std::nullopt;
    DumpFrame frame;
    frame.size = fields.size;
    frame.timestamp = UtcTimeText::text(fields.seconds);
    // A deep copy, since the vector ends with this call.
    frame.payload = QByteArray(reinterpret_cast<const char*>(fields.payload.data()),
                               static_cast<int>(fields.payload.size()));
    return frame;
}

} // namespace DumpLineParser
