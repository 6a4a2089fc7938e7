/*
 * Builds the JSON form of the board records from the bottom up: lists call the record overloads,
 * and these pass their numbers and optional values through toJson(NumberValue), realJson and
 * optionalJson. Null is decided in those small helpers, so a record's keys are present whatever
 * its values are. Units, categories and types go out as their numeric codes, not as display text.
 */
#include "config/RecordJson.h"

#include <cmath>

namespace {

template <class T> QJsonValue optionalJson(const std::optional<T>& value) {
    // Tests for presence, not for the number: a sendingMode of 0 is written as 0, and only an
    // unset one becomes null.
    return value ? QJsonValue(*value) : QJsonValue();
}

template <class Record> QJsonArray listJson(const QList<Record>& records) {
    // Keeps the order of the records; an empty list gives an empty array, not null.
    QJsonArray list;
    for (const Record& r : records)
        list.append(toJson(r));
    return list;
}

} // namespace

QJsonValue toJson(const NumberValue& value) {
    switch (value.kind()) {
    case NumberValue::Kind::Whole:
        // The cast picks the integer constructor whatever type wholeValue has, so a whole number
        // does not go through the one for doubles.
        return QJsonValue(static_cast<qint64>(value.wholeValue()));
    case NumberValue::Kind::Real:
        return realJson(value.realValue());
    case NumberValue::Kind::Text:
        return QJsonValue(value.textValue());
    }
    // Reached only when kind() matches none of the cases above; the value is then null.
    return QJsonValue();
}

QJsonValue realJson(double value) {
    // JSON has no number for NaN or infinity, so both become null here, before a serializer meets
    // them.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

QJsonObject toJson(const DefaultParameters& identity) {
    return QJsonObject{{QStringLiteral("PCB_revision"), identity.PCB_revision},
                       {QStringLiteral("Software_revision"), identity.Software_revision},
                       {QStringLiteral("Software_hash"), identity.Software_hash},
                       {QStringLiteral("DevEUI"), identity.DevEUI},
                       {QStringLiteral("RtcTime"), identity.RtcTime},
                       {QStringLiteral("ExternalFlashSize"), identity.ExternalFlashSize},
                       {QStringLiteral("ExternalFlashOccupiedSpace"), identity.ExternalFlashOccupiedSpace}};
}

QJsonObject toJson(const GenericParameters& channel) {
    QJsonArray extra;
    // Entries are told apart by position alone, so the order must stay: a vibrating-wire window of
    // 100 to 3500 becomes [100, 3500].
    for (const NumberValue& v : channel.extraParameters)
        extra.append(toJson(v));
    const Equation& e = channel.equation;
    return QJsonObject{{QStringLiteral("configNumber"), channel.configNumber},
                       {QStringLiteral("channel"), channel.channel},
                       {QStringLiteral("type"), channel.type},
                       {QStringLiteral("rawUnit"), channel.rawUnit},
                       {QStringLiteral("category"), channel.category},
                       {QStringLiteral("powerSupply"), channel.powerSupply},
                       {QStringLiteral("conversionType"), channel.conversionType},
                       {QStringLiteral("conversionUnit"), optionalJson(channel.conversionUnit)},
                       {QStringLiteral("equation"), QJsonObject{{QStringLiteral("a"), toJson(e.a)},
                                                                {QStringLiteral("b"), toJson(e.b)},
                                                                {QStringLiteral("c"), toJson(e.c)},
                                                                {QStringLiteral("d"), toJson(e.d)}}},
                       {QStringLiteral("extraParameters"), extra}};
}

// Only sendingMode can be null here; a setting left empty goes out as an empty string.
QJsonObject toJson(const SendingParameters& sending) {
    return QJsonObject{{QStringLiteral("sendingMode"), optionalJson(sending.sendingMode)},
                       {QStringLiteral("devEui"), sending.devEui},
                       {QStringLiteral("appEui"), sending.appEui},
                       {QStringLiteral("appKey"), sending.appKey},
                       {QStringLiteral("activationMode"), sending.activationMode},
                       {QStringLiteral("serverIp"), sending.serverIp},
                       {QStringLiteral("serverPort"), sending.serverPort}};
}

QJsonObject toJson(const DoMeasureType& measure) {
    return QJsonObject{{QStringLiteral("channel"), measure.channel},
                       {QStringLiteral("category"), measure.category},
                       {QStringLiteral("rawData"), realJson(measure.rawData)},
                       {QStringLiteral("rawUnit"), measure.rawUnit},
                       {QStringLiteral("convetedData"), realJson(measure.convetedData)},
                       {QStringLiteral("conversionUnit"), measure.conversionUnit}};
}

QJsonArray toJson(const QList<GenericParameters>& channels) {
    return listJson(channels);
}

QJsonArray toJson(const QList<DoMeasureType>& measures) {
    return listJson(measures);
}
