/*
 * Converts board records to one editor entry per channel and back, using choice tables that pair
 * display texts with board codes. Texts are the link between the two directions: toEntries looks
 * them up from codes, and toRecords finds the codes again by exact text. A power supply code with
 * no text travels beside the entries in Load, and toRecords takes that map back so the code is not
 * lost. Both toEntries and recordsAsLoaded work on the first record of a channel, and
 * recordsAsLoaded applies the unit rule toRecords uses for unconverted channels.
 */
#include "viewModel/sensorConfig/PelornMapping.h"

#include "config/configFileUi.h"
#include "viewModel/sensorConfig/CoefficientText.h"

namespace PelornMapping {
namespace {

struct RawUnitChoice {
    UiChoice choice;
    int category;
};

// The resistance choices tell the board the wiring through the category.
const RawUnitChoice RAW_UNIT_CHOICES[] = {
    {RawUnitUiEnum::NO_UNIT, channelCategoryEnum::NONE},
    {RawUnitUiEnum::mV, channelCategoryEnum::NONE},
    {RawUnitUiEnum::mA, channelCategoryEnum::NONE},
    {RawUnitUiEnum::mOhm2W, channelCategoryEnum::RTD_2_WIRES},
    {RawUnitUiEnum::mOhm3W, channelCategoryEnum::RTD_3_WIRES},
    {RawUnitUiEnum::mOhm4W, channelCategoryEnum::RTD_4_WIRES},
    {RawUnitUiEnum::hz, channelCategoryEnum::NONE},
};

// Loading searches by conversionType and sending by the choice's text, so both must stay unique
// within the table.
struct ConversionChoice {
    UiChoice choice;
    int conversionType;
};

const ConversionChoice CONVERSION_CHOICES[] = {
    {ConversionUnitUiEnum::NO_UNIT, conversionTypeEnum::NO_CONVERSION},
    {ConversionUnitUiEnum::PT100, conversionTypeEnum::PT100},
    {ConversionUnitUiEnum::CTN, conversionTypeEnum::CTN},
    {ConversionUnitUiEnum::MILLI_METER, conversionTypeEnum::EQUATION},
};

UiChoiceList pelornPowerSupplies() {
    return POWER_SUPPLY_UI().value(BoardName::PELORN);
}

// The record a load takes for `channel`: the first one; -1 when none.
int loadedRecordIndex(const QList<GenericParameters>& records, int channel) {
    for (int i = 0; i < records.size(); ++i)
        if (records.at(i).channel == channel)
            return i;
    return -1;
}

} // namespace

// The category matters only for milliohms, where it selects the 2, 3 or 4 wire text; a milliohm
// record with any other category shows the no-unit text.
QString getRawUnitText(int rawUnit, int category) {
    switch (rawUnit) {
    case measurementUnitEnum::MILLI_OHM:
        switch (category) {
        case channelCategoryEnum::RTD_2_WIRES:
            return RawUnitUiEnum::mOhm2W.text();
        case channelCategoryEnum::RTD_3_WIRES:
            return RawUnitUiEnum::mOhm3W.text();
        case channelCategoryEnum::RTD_4_WIRES:
            return RawUnitUiEnum::mOhm4W.text();
        default:
            return RawUnitUiEnum::NO_UNIT.text();
        }
    case measurementUnitEnum::MILLI_VOLT:
        return RawUnitUiEnum::mV.text();
    case measurementUnitEnum::MILLI_AMP:
        return RawUnitUiEnum::mA.text();
    case measurementUnitEnum::HERTZ:
        return RawUnitUiEnum::hz.text();
    default:
        return RawUnitUiEnum::NO_UNIT.text();
    }
}

QString getPowerSupplyText(int powerSupply) {
    for (const UiChoice& choice : pelornPowerSupplies())
        if (choice.code == powerSupply)
            return choice.text();
    // The null string is what toEntries tests to detect a code the editor does not offer.
    return {};
}

QString getConversionUnitText(int conversionType) {
    for (const ConversionChoice& c : CONVERSION_CHOICES)
        if (c.conversionType == conversionType)
            return c.choice.text();
    // Types outside the table, such as INTERNAL_TEMPERATURE, have no text; toRecords recognises
    // that one by the entry's conversionType instead.
    return {};
}

std::optional<RawUnitAndCategory> getRawUnitAndCategoryToSend(const QString& text) {
    for (const RawUnitChoice& c : RAW_UNIT_CHOICES)
        if (c.choice.text() == text)
            return RawUnitAndCategory{c.choice.code, c.category};
    // With no match, toRecords leaves the record's raw unit and category at their defaults.
    return std::nullopt;
}

std::optional<int> getPowerSupplyToSend(const QString& text) {
    for (const UiChoice& choice : pelornPowerSupplies())
        if (choice.text() == text)
            return choice.code;
    // No value, rather than a no-power code, lets toRecords tell an unknown text from a real
    // choice and fall back to the remembered code.
    return std::nullopt;
}

ConversionUnitAndType getConversionUnitAndTypeToSend(const QString& text) {
    // The no-conversion row is skipped, so its text and any unknown text both end at the return
    // below.
    for (const ConversionChoice& c : CONVERSION_CHOICES)
        if (c.conversionType != conversionTypeEnum::NO_CONVERSION && c.choice.text() == text)
            return {c.choice.code, c.conversionType};
    return {measurementUnitEnum::NO_UNIT, conversionTypeEnum::NO_CONVERSION};
}

Load toEntries(const QList<GenericParameters>& records) {
    Load load;
    // A channel without a record still gets an entry, left at its defaults apart from the channel
    // number, so the list has no gaps.
    for (int channel = INTERNAL_TEMPERATURE_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
        PelornParameters entry;
        entry.channel = channel;
        const int index = loadedRecordIndex(records, channel);
        if (index >= 0) {
            const GenericParameters& record = records.at(index);
            entry.isEnabled = true;
            entry.conversionType = record.conversionType;
            entry.rawUnitText = getRawUnitText(record.rawUnit, record.category);
            entry.powerSupplyText = getPowerSupplyText(record.powerSupply);
            if (entry.powerSupplyText.isNull())
                load.unofferedPowerSupply.insert(channel, record.powerSupply);
            entry.conversionUnitText = getConversionUnitText(record.conversionType);
            // For other conversion types the entry keeps its default equation, whatever the record
            // carries.
            if (record.conversionType == conversionTypeEnum::EQUATION)
                entry.equation = record.equation;
        }
        load.entries.append(entry);
    }
    return load;
}

// Works on its own copy of the list. Further records of the same channel stay untouched, since a
// load does not take them.
QList<GenericParameters> recordsAsLoaded(QList<GenericParameters> records) {
    for (int channel = INTERNAL_TEMPERATURE_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
        const int index = loadedRecordIndex(records, channel);
        if (index < 0)
            continue;
        GenericParameters& record = records[index];
        if (record.conversionType == conversionTypeEnum::NO_CONVERSION)
            record.conversionUnit = record.rawUnit;
    }
    return records;
}

QList<GenericParameters> toRecords(const QList<PelornParameters>& entries,
                                   const QMap<int, int>& unofferedPowerSupply) {
    QList<GenericParameters> records;
    for (const PelornParameters& entry : entries) {
        if (!entry.isEnabled)
            continue;
        GenericParameters record;
        record.channel = entry.channel;
        record.type = channelTypeEnum::ANALOGIC;
        if (const auto raw = getRawUnitAndCategoryToSend(entry.rawUnitText)) {
            record.rawUnit = raw->rawUnit;
            record.category = raw->category;
        }
        // The text is tried first, so a supply picked in the editor wins over the code remembered
        // from the load; NO_POWER is used when there is neither.
        if (const auto power = getPowerSupplyToSend(entry.powerSupplyText))
            record.powerSupply = *power;
        else
            record.powerSupply = unofferedPowerSupply.value(entry.channel, PowerSupplyEnum::NO_POWER);
        // This channel's units are fixed: millivolts replace whatever the raw unit text gave
        // above, and the conversion text is ignored.
        if (entry.conversionType == conversionTypeEnum::INTERNAL_TEMPERATURE) {
            record.rawUnit = measurementUnitEnum::MILLI_VOLT;
            record.conversionUnit = measurementUnitEnum::DEGREES_CELSIUS;
            record.conversionType = conversionTypeEnum::INTERNAL_TEMPERATURE;
        } else {
            const ConversionUnitAndType conversion = getConversionUnitAndTypeToSend(entry.conversionUnitText);
            record.conversionUnit = conversion.conversionUnit;
            record.conversionType = conversion.conversionType;
        }
        // Must follow the branches above, which settle both the raw unit and the conversion type.
        // An unconverted mA channel thus goes out with mA as both units.
        if (record.conversionType == conversionTypeEnum::NO_CONVERSION)
            record.conversionUnit = record.rawUnit;
        // A coefficient still held as text, such as "2,5", goes out as the number 2.5.
        if (record.conversionType == conversionTypeEnum::EQUATION)
            record.equation = equationToSend(entry.equation);
        records.append(record);
    }
    return records;
}

} // namespace PelornMapping
