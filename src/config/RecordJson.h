#pragma once
// The board records as JSON, in one form for every reader: ostrell-cli's
// output and the records handed to the check service. Field names are those
// of the records (convetedData included); a real that is not finite (an
// overflowed measure) and an absent optional value are null.

#include "config/BoardSendingProtocol.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

// A whole number as an integer, a real as a number (null when not finite), a
// typed text as the string typed.
QJsonValue toJson(const NumberValue& value);
QJsonValue realJson(double value);

QJsonObject toJson(const DefaultParameters& identity);
QJsonObject toJson(const GenericParameters& channel);
QJsonObject toJson(const SendingParameters& sending);
QJsonObject toJson(const DoMeasureType& measure);

QJsonArray toJson(const QList<GenericParameters>& channels);
QJsonArray toJson(const QList<DoMeasureType>& measures);
