/*
 * Keeps one editable entry per channel between a load from the board and a send back to it. A load
 * replaces the entries and both side maps, then announces each entry; the save methods look an
 * entry up by channel and change it in place. Text that can't be read as a coefficient is kept
 * beside the entries, not in them, so sendConfigProblem has to be asked before the entries are
 * turned into records.
 */
#include "viewModel/sensorConfig/PelornViewModel.h"

#include "viewModel/sensorConfig/CoefficientText.h"
#include "viewModel/sensorConfig/PelornMapping.h"

const QString PelornViewModel::INVALID_COEFFICIENT_TEXT =
    QStringLiteral("Config not sent: channel %1, coefficient %2 \"%3\" is not a number");

PelornViewModel::PelornViewModel(QObject* parent) : QObject(parent) {}

// Both maps are replaced before the first emit, so a handler that calls back into a save method
// works on the new state. While an early entry is being announced, later channels are not in the
// list yet and saves to them do nothing.
void PelornViewModel::convertGenericParamsToPelornParams(const GenericParametersList& records) {
    const PelornMapping::Load load = PelornMapping::toEntries(records);
    lastPelornParameters.clear();
    unofferedPowerSupply_ = load.unofferedPowerSupply;
    unreadableCoefficients_.clear();
    for (const PelornParameters& entry : load.entries) {
        lastPelornParameters.append(entry);
        emit signal_updateBoardConfig(entry);
    }
}

// Does not look at unreadable coefficient texts: such a coefficient would go out with its last
// readable value.
GenericParametersList PelornViewModel::convertPelornParamsToGenericParams() const {
    return PelornMapping::toRecords(lastPelornParameters, unofferedPowerSupply_);
}

// Reports one problem at a time, the first in list order and then from a to d. Bad text on a
// disabled line does not block, but it stays recorded and blocks again once the line is enabled.
QString PelornViewModel::sendConfigProblem() const {
    for (const PelornParameters& entry : lastPelornParameters) {
        if (!entry.isEnabled || entry.conversionType == conversionTypeEnum::INTERNAL_TEMPERATURE)
            continue;
        // Coefficients travel only with the equation conversion.
        if (PelornMapping::getConversionUnitAndTypeToSend(entry.conversionUnitText).conversionType !=
            conversionTypeEnum::EQUATION)
            continue;
        for (const char* name : {"a", "b", "c", "d"}) {
            const auto unreadable = unreadableCoefficients_.constFind({entry.channel, QLatin1String(name)});
            // The last two values are filled in by a single call, so a "%2" typed in the field is
            // shown as typed and not replaced.
            if (unreadable != unreadableCoefficients_.constEnd())
                return INVALID_COEFFICIENT_TEXT.arg(entry.channel).arg(QLatin1String(name), *unreadable);
        }
    }
    return {};
}

// The pointer leads into the list itself, so use it before the list is next changed.
PelornParameters* PelornViewModel::entryOf(int channel) {
    for (PelornParameters& entry : lastPelornParameters)
        if (entry.channel == channel)
            return &entry;
    return nullptr;
}

void PelornViewModel::saveEnableChannelBackend(int checkState, int channel) {
    PelornParameters* entry = entryOf(channel);
    if (!entry)
        return;
    // A partly checked box (1) enables the channel just as a checked one (2) does.
    entry->isEnabled = checkState > 0;
    if (channel == PelornMapping::INTERNAL_TEMPERATURE_CHANNEL)
        entry->conversionType = conversionTypeEnum::INTERNAL_TEMPERATURE;
}

void PelornViewModel::savePowerSupplyBackend(const QString& text, int channel) {
    if (PelornParameters* entry = entryOf(channel))
        entry->powerSupplyText = text;
}

void PelornViewModel::saveRawUnitBackend(const QString& text, int channel) {
    if (PelornParameters* entry = entryOf(channel))
        entry->rawUnitText = text;
}

void PelornViewModel::saveConversionUnitBackend(const QString& text, int channel) {
    PelornParameters* entry = entryOf(channel);
    if (!entry)
        return;
    entry->conversionUnitText = text;
    // A line loaded with a conversion the editor does not offer (internal
    // temperature on a line) would otherwise ignore the user's choice.
    if (channel != PelornMapping::INTERNAL_TEMPERATURE_CHANNEL)
        entry->conversionType = PelornMapping::getConversionUnitAndTypeToSend(text).conversionType;
}

void PelornViewModel::saveEquationBackend(const QString& name, const QString& text, int channel) {
    PelornParameters* entry = entryOf(channel);
    if (!entry)
        return;
    // An unknown name ends the call before anything changes, so no stray key gets into the map.
    NumberValue* coefficient = name == QLatin1String("a")   ? &entry->equation.a
                               : name == QLatin1String("b") ? &entry->equation.b
                               : name == QLatin1String("c") ? &entry->equation.c
                               : name == QLatin1String("d") ? &entry->equation.d
                                                            : nullptr;
    if (!coefficient)
        return;
    const auto value = parseCoefficientText(text);
    // An emptied field keeps the last value; other unreadable text blocks the send.
    if (value || text.trimmed().isEmpty())
        unreadableCoefficients_.remove({channel, name});
    else
        unreadableCoefficients_.insert({channel, name}, text);
    // A whole number loaded (a range b = 50, shown "50.0") stays whole while
    // the field shows it as loaded: it goes on the wire as "50".
    if (value && !(coefficient->isWhole() && text == coefficient->fieldText()))
        *coefficient = NumberValue::real(*value);
}
