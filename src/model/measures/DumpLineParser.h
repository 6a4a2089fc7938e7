#pragma once
// Lines of the external-flash dump: "size, timestamp, payload", the fields
// split at ", ", the size and the timestamp (seconds since 1970) whole
// decimal numbers, the payload hexadecimal bytes in either case, with white
// space allowed between byte pairs. A line that is not a frame (a title line
// of words, the result code line, a line of other than three fields) is
// skipped; a frame line with a malformed field stops the whole save.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace DumpLineParser {

// One frame line's fields; the payload's storage is reused from line to line.
struct Fields {
    qint64 size = 0;
    qint64 seconds = 0; // representable as a time text (UtcTimeText)
    std::vector<uchar> payload;
};

// The line from begin to end, without its line feed; a trailing carriage
// return is ignored. False for a line that is not a frame. A frame line whose
// fields are malformed throws ProtocolError; lineNumber (from 1) goes into
// its text.
bool parse(const char* begin, const char* end, int lineNumber, Fields& fields);

// One frame as read from its dump line: the fields of ExternalFlashFormat,
// with the size as the 64-bit number the boards may write.
struct DumpFrame {
    qint64 size = 0;
    QString timestamp; // UTC, formatted as UtcTimeText gives it
    QByteArray payload;
};

// The same for one line held on its own.
std::optional<DumpFrame> parseDumpLine(const QByteArray& line, int lineNumber);

} // namespace DumpLineParser
