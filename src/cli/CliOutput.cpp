/*
 * Sends bytes, UTF-8 lines and JSON to standard output, all through writeOut and its flush.
 */
#include "cli/CliOutput.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeLine(const QString& line) {
    writeOut((line + QLatin1Char('\n')).toUtf8());
}

void writeEndedLine(QByteArray bytes) {
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes.append('\n');
    writeOut(bytes);
}

void printJson(const QJsonValue& value, QJsonDocument::JsonFormat format) {
    // A value that is neither array nor object prints as an empty object. Compact JSON has no line
    // end, unlike indented, hence writeEndedLine.
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    writeEndedLine(doc.toJson(format));
}
