#pragma once
// Pelorn channel records (board codes) <-> editor entries (display texts).
// Pure functions: PelornViewModel keeps the state and the signals.

#include "config/BoardSendingProtocol.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

namespace PelornMapping {

// Channel 0 is the board's internal temperature; 1 to 4 are the editor lines.
inline constexpr int INTERNAL_TEMPERATURE_CHANNEL = 0;
inline constexpr int LAST_CHANNEL = 4;

struct RawUnitAndCategory {
    int rawUnit;
    int category;
    bool operator==(const RawUnitAndCategory& o) const {
        return rawUnit == o.rawUnit && category == o.category;
    }
};

struct ConversionUnitAndType {
    int conversionUnit;
    int conversionType;
    bool operator==(const ConversionUnitAndType& o) const {
        return conversionUnit == o.conversionUnit && conversionType == o.conversionType;
    }
};

// Codes to display texts; a null QString where a code has no text.
QString getRawUnitText(int rawUnit, int category);
QString getPowerSupplyText(int powerSupply);
QString getConversionUnitText(int conversionType);

// Display texts to codes. Every raw-unit choice is known, not only the ones
// the editor offers, so units read from the board survive a round trip.
std::optional<RawUnitAndCategory> getRawUnitAndCategoryToSend(const QString& text);
std::optional<int> getPowerSupplyToSend(const QString& text);
ConversionUnitAndType getConversionUnitAndTypeToSend(const QString& text);

struct Load {
    // Five entries, channels 0 to 4.
    QList<PelornParameters> entries;
    // Supplies read from the board that the editor does not offer (2.5, 3.3
    // and 5 V), by channel: written back as read until the user picks one.
    QMap<int, int> unofferedPowerSupply;
};

// Builds the entries from the board's records. The first record of a channel
// wins.
Load toEntries(const QList<GenericParameters>& records);

// The records as a Pelorn load leaves them, which is the list the live graph
// is given: the first record of each channel 0 to 4 without conversion takes
// its raw unit as converted unit, so the graph names the unit measured. Every
// other record, and the order, stay as read.
QList<GenericParameters> recordsAsLoaded(QList<GenericParameters> records);

// The records to write, internal temperature first, then the enabled lines
// in channel order.
QList<GenericParameters> toRecords(const QList<PelornParameters>& entries,
                                   const QMap<int, int>& unofferedPowerSupply = {});

} // namespace PelornMapping
