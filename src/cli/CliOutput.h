#pragma once
// Standard output of ostrell-cli. Each write is flushed at once, so a script
// reading the pipe sees every line as it comes (a measure at a time).

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

void writeOut(const QByteArray& bytes);
void writeLine(const QString& line);
// Bytes, then a line end unless they are empty or end with one.
void writeEndedLine(QByteArray bytes);
// An object or an array, ended with a line end.
void printJson(const QJsonValue& value, QJsonDocument::JsonFormat format = QJsonDocument::Indented);
