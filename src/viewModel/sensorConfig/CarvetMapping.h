#pragma once
// Carvet channel records <-> editor entries. On the board a vibrating-wire
// channel is up to two records, a frequency record (raw unit Hz, window in
// the extra parameters, optional equation) and a temperature record (raw
// unit mOhm); the editor shows both on one line. Pure functions:
// CarvetViewModel keeps the state and the signals.

#include "config/BoardSendingProtocol.h"

#include <QList>
#include <QString>
#include <optional>

namespace CarvetMapping {

inline constexpr int LAST_CHANNEL = 4;

struct ConversionUnitAndType {
    int conversionUnit;
    int conversionType;
    bool operator==(const ConversionUnitAndType& o) const {
        return conversionUnit == o.conversionUnit && conversionType == o.conversionType;
    }
};

// Codes to display texts; a null QString where there is no text.
QString getFrequencyUnitText(int rawUnit);
QString getTemperatureUnitText(int conversionType);
// The range of an equation conversion is its coefficient b.
QString getConversionUnitText(const GenericParameters& record);

// Display texts to codes: the frequency record's conversion, and the
// temperature record's (none for "None").
ConversionUnitAndType getConversionUnitAndTypeToSend(const QString& text);
std::optional<ConversionUnitAndType> getTemperatureUnitAndTypeToSend(const QString& text);
// Range in millimetres (coefficient b) set by a conversion choice, if any.
std::optional<int> rangeOfConversion(const QString& text);

// Five entries, channels 0 to 4; every record of a channel is merged into
// its entry, so the order of a channel's two records does not matter.
QList<CarvetParameters> toEntries(const QList<GenericParameters>& records);

// Zero, one or two records per enabled entry, the frequency record first,
// channels in order.
QList<GenericParameters> toRecords(const QList<CarvetParameters>& entries);

} // namespace CarvetMapping
