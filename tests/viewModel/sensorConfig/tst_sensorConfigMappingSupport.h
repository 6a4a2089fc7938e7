#pragma once
// Records as a board reports them, and the write lines records become.

#include "config/BoardSendingProtocol.h"
#include "model/link/BoardReplyParser.h"

#include <QString>
#include <QStringList>

// Each entry is one configuration in the order of a write line, without the
// leading 253: "channel type rawUnit category powerSupply conversionType
// conversionUnit [a b c d] [extra ...]". It is turned into the text of a
// "read config sensors" reply and parsed, so the records hold what a real
// read gives (reals for coefficients and windows).
inline GenericParametersList boardRecords(const QStringList& entries) {
    QByteArray reply;
    int number = 0;
    for (const QString& entry : entries) {
        const QStringList f = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        reply += "configNumber = " + QByteArray::number(number++) + "\n";
        const char* keys[] = {"channel",     "type",           "rawUnit",       "category",
                              "powerSupply", "conversionType", "conversionUnit"};
        for (int i = 0; i < 7; ++i)
            reply += QByteArray(keys[i]) + " = " + f.at(i).toUtf8() + "\n";
        int next = 7;
        if (f.at(5) == QLatin1String("5")) {
            reply += "equation = " + f.at(7).toUtf8() + "*x^3 + " + f.at(8).toUtf8() + "*x^2 + " +
                     f.at(9).toUtf8() + "*x + " + f.at(10).toUtf8() + "\n";
            next = 11;
        }
        for (int i = next; i < f.size(); ++i)
            reply += "parameter" + QByteArray::number(i - next + 1) + " = " + f.at(i).toUtf8() + "\n";
    }
    return BoardReply::parseBoardConfig(reply);
}

inline QStringList wireLines(const GenericParametersList& records) {
    QStringList lines;
    for (const GenericParameters& record : records)
        lines.append(QString::fromUtf8(BoardReply::writeConfigCommand(record)));
    return lines;
}

// "write config sensors: 253 " + each entry.
inline QStringList writeLines(const QStringList& entries) {
    QStringList lines;
    for (const QString& entry : entries)
        lines.append(QStringLiteral("write config sensors: 253 ") + entry);
    return lines;
}
