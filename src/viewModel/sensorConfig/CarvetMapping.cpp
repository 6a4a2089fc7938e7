/*
 * Translates between the board's channel records and entries made of display texts, one entry per
 * channel. toEntries() folds the records of a channel into one entry; toRecords() splits an
 * enabled entry into at most two records, frequency first, then temperature. The tables pair each
 * choice with its codes or range and are searched both ways, so loading and sending agree.
 */
#include "viewModel/sensorConfig/CarvetMapping.h"

#include "config/configFileUi.h"
#include "viewModel/sensorConfig/CoefficientText.h"

#include <QRegularExpression>

namespace CarvetMapping {
namespace {

// Pairs a choice with the value of the equation's b coefficient that identifies it on loading.
struct RangeChoice {
    UiChoice choice;
    int range;
};

const RangeChoice RANGE_CHOICES[] = {
    {ConversionUnitUiEnum::MM_GEO_25MM, 25},
    {ConversionUnitUiEnum::MM_GEO_50MM, 50},
    {ConversionUnitUiEnum::MM_GEO_100MM, 100},
};

// Found by conversion type on loading and by text on sending, so both must stay unique within the
// table.
struct TemperatureChoice {
    UiChoice choice;
    ConversionUnitAndType codes;
};

const TemperatureChoice TEMPERATURE_CHOICES[] = {
    {ConversionUnitUiEnum::PT100, {measurementUnitEnum::DEGREES_CELSIUS, conversionTypeEnum::PT100}},
    {ConversionUnitUiEnum::CTN, {measurementUnitEnum::DEGREES_CELSIUS, conversionTypeEnum::CTN}},
    {ConversionUnitUiEnum::MILLI_OHM, {measurementUnitEnum::MILLI_OHM, conversionTypeEnum::NO_CONVERSION}},
};

// A window side as the board reads it: a typed whole number goes out as that
// number ("1650." or "1650,0" would not read on the board), with its decimal
// when it was written with one, as a loaded "1650.0" is. Other text is left
// for the check before Send Config to name.
NumberValue windowSideToSend(const NumberValue& side) {
    // A separator counts only with a digit after it: "1650,0" goes out as a real number, "1650."
    // as a whole one.
    static const QRegularExpression withDecimals(QStringLiteral("[.,]\\d"));
    if (!side.isText())
        return side;
    const auto hertz = parseWholeNumberText(side.textValue());
    if (!hertz)
        return side;
    if (side.textValue().contains(withDecimals))
        return NumberValue::real(*hertz);
    return NumberValue::whole(static_cast<long long>(*hertz));
}

} // namespace

QString getFrequencyUnitText(int rawUnit) {
    return rawUnit == RawUnitUiEnum::hz.code ? RawUnitUiEnum::hz.text() : QString();
}

QString getTemperatureUnitText(int conversionType) {
    for (const TemperatureChoice& c : TEMPERATURE_CHOICES)
        if (c.codes.conversionType == conversionType)
            return c.choice.text();
    // A null string means no choice fits; toEntries() then keeps the text the entry already has.
    return {};
}

QString getConversionUnitText(const GenericParameters& record) {
    if (record.conversionType == conversionTypeEnum::NO_CONVERSION)
        return ConversionUnitUiEnum::NO_UNIT.text();
    if (record.conversionType != conversionTypeEnum::EQUATION)
        return {};
    // The range is recognised from b by exact comparison: 50 gives the choice with range 50, while
    // 60 matches none and falls back to plain millimetres.
    const double range = record.equation.b.toDouble();
    for (const RangeChoice& c : RANGE_CHOICES)
        if (range == c.range)
            return c.choice.text();
    return ConversionUnitUiEnum::MILLI_METER.text();
}

ConversionUnitAndType getConversionUnitAndTypeToSend(const QString& text) {
    // The ranged choices go out with the same codes as plain millimetres; on loading, only the
    // equation's b tells them apart.
    if (text == ConversionUnitUiEnum::MILLI_METER.text() || rangeOfConversion(text))
        return {measurementUnitEnum::MILLI_METER, conversionTypeEnum::EQUATION};
    return {measurementUnitEnum::NO_UNIT, conversionTypeEnum::NO_CONVERSION};
}

std::optional<ConversionUnitAndType> getTemperatureUnitAndTypeToSend(const QString& text) {
    for (const TemperatureChoice& c : TEMPERATURE_CHOICES)
        if (c.choice.text() == text)
            return c.codes;
    // No value means that toRecords() writes no temperature record.
    return std::nullopt;
}

std::optional<int> rangeOfConversion(const QString& text) {
    for (const RangeChoice& c : RANGE_CHOICES)
        if (c.choice.text() == text)
            return c.range;
    return std::nullopt;
}

QList<CarvetParameters> toEntries(const QList<GenericParameters>& records) {
    QList<CarvetParameters> entries;
    // Each channel from 0 to LAST_CHANNEL gets an entry, in order, whether or not it has a record;
    // records of other channels are left out.
    for (int channel = 0; channel <= LAST_CHANNEL; ++channel) {
        CarvetParameters entry;
        entry.channel = channel;
        for (const GenericParameters& record : records) {
            if (record.channel != channel)
                continue;
            entry.isEnabled = true;
            // With two records for a channel, the later one sets this field.
            entry.conversionType = record.conversionType;
            if (record.rawUnit == measurementUnitEnum::HERTZ) {
                entry.frequencyUnitText = getFrequencyUnitText(record.rawUnit);
                // The window is stored as minimum, then maximum, the order toRecords() writes;
                // with fewer than two values the entry keeps its own.
                if (record.extraParameters.size() >= 2) {
                    entry.frequencies.min = record.extraParameters.at(0);
                    entry.frequencies.max = record.extraParameters.at(1);
                }
                const QString conversion = getConversionUnitText(record);
                if (!conversion.isNull())
                    entry.conversionUnitText = conversion;
            }
            if (record.rawUnit == measurementUnitEnum::MILLI_OHM) {
                const QString temperature = getTemperatureUnitText(record.conversionType);
                if (!temperature.isNull())
                    entry.temperatureUnitText = temperature;
            }
            // Copied only from a record that uses an equation, so a temperature record without one
            // does not overwrite the equation of the frequency record.
            if (record.conversionType == conversionTypeEnum::EQUATION)
                entry.equation = record.equation;
        }
        entries.append(entry);
    }
    return entries;
}

QList<GenericParameters> toRecords(const QList<CarvetParameters>& entries) {
    QList<GenericParameters> records;
    for (const CarvetParameters& entry : entries) {
        if (!entry.isEnabled)
            continue;
        GenericParameters record;
        record.channel = entry.channel;
        record.type = channelTypeEnum::ANALOGIC;
        record.powerSupply = PowerSupplyEnum::NO_POWER;
        record.category = channelCategoryEnum::NONE;
        // An enabled entry with neither a hertz text nor a known temperature text gives no record,
        // so its channel is absent from the result.
        if (entry.frequencyUnitText == RawUnitUiEnum::hz.text()) {
            record.rawUnit = measurementUnitEnum::HERTZ;
            record.extraParameters = {windowSideToSend(entry.frequencies.min),
                                      windowSideToSend(entry.frequencies.max)};
            const ConversionUnitAndType conversion = getConversionUnitAndTypeToSend(entry.conversionUnitText);
            // Without conversion the frequency record keeps "no unit"; only the
            // temperature record repeats its raw unit.
            record.conversionUnit = conversion.conversionUnit;
            record.conversionType = conversion.conversionType;
            if (conversion.conversionType == conversionTypeEnum::EQUATION)
                record.equation = equationToSend(entry.equation);
            records.append(record);
        }
        // The same object goes on to become the temperature record: channel, type, power supply
        // and category carry over, but the frequency window must not.
        record.extraParameters.clear();
        if (const auto temperature = getTemperatureUnitAndTypeToSend(entry.temperatureUnitText)) {
            record.rawUnit = measurementUnitEnum::MILLI_OHM;
            record.conversionType = temperature->conversionType;
            record.conversionUnit = temperature->conversionUnit;
            records.append(record);
        }
    }
    return records;
}

} // namespace CarvetMapping
