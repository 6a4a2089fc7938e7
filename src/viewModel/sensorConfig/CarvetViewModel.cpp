#include "viewModel/sensorConfig/CarvetViewModel.h"

#include "config/configFileUi.h"
#include "viewModel/sensorConfig/CarvetMapping.h"
#include "viewModel/sensorConfig/CoefficientText.h"

#include <cmath>

const QString CarvetViewModel::EMPTY_WINDOW_TEXT =
    QStringLiteral("Config not sent: channel %1 has an empty frequency window");
const QString CarvetViewModel::WINDOW_OUT_OF_RANGE_TEXT =
    QStringLiteral("Config not sent: channel %1, frequency \"%2\" is not a whole number from 100 to 3500 Hz");
const QString CarvetViewModel::WINDOW_ORDER_TEXT = QStringLiteral(
    "Config not sent: channel %1, minimum frequency %2 Hz is not below maximum frequency %3 Hz");
const QString CarvetViewModel::INVALID_COEFFICIENT_TEXT =
    QStringLiteral("Config not sent: channel %1, %2 \"%3\" is not a number");
const QString CarvetViewModel::COEFFICIENT_OUT_OF_RANGE_TEXT =
    QStringLiteral("Config not sent: channel %1, %2 \"%3\" is not between -10000000000 and 10000000000");

namespace {
const QString K_NAME = QStringLiteral("K");
const QString T_NAME = QStringLiteral("T");

// A window side that the board can take: a whole number of hertz in range,
// typed ("1650", "1650.0") or read from the board.
std::optional<double> windowFrequency(const NumberValue& value) {
    double hertz = 0.0;
    if (value.isText()) {
        const auto typed = parseWholeNumberText(value.textValue());
        if (!typed)
            return std::nullopt;
        hertz = *typed;
    } else {
        hertz = value.toDouble();
        if (!std::isfinite(hertz) || std::floor(hertz) != hertz)
            return std::nullopt;
    }
    if (hertz < CARVET_MIN_FREQUENCY || hertz > CARVET_MAX_FREQUENCY)
        return std::nullopt;
    return hertz;
}

// The fields show nothing for an emptied side, and for a window never set
// (0 and 0, which a load does not write into the fields).
bool isEmptyWindow(const FrequencyWindow& window) {
    auto emptyText = [](const NumberValue& v) { return v.isText() && v.textValue().trimmed().isEmpty(); };
    auto unsetZero = [](const NumberValue& v) { return !v.isText() && v.toDouble() == 0.0; };
    return emptyText(window.min) || emptyText(window.max) || (unsetZero(window.min) && unsetZero(window.max));
}

bool withinLinearLimit(const NumberValue& value) {
    return std::fabs(value.toDouble()) <= CarvetViewModel::LINEAR_EQUATION_LIMIT;
}
} // namespace

CarvetViewModel::CarvetViewModel(QObject* parent) : QObject(parent) {}

void CarvetViewModel::convertGenericParamsToCarvetParams(const GenericParametersList& records) {
    const QList<CarvetParameters> entries = CarvetMapping::toEntries(records);
    lastCarvetParameters.clear();
    for (const CarvetParameters& entry : entries) {
        lastCarvetParameters.append(entry);
        emit signal_updateBoardConfig(entry);
    }
    // What the lines wrote back while showing the entries is part of the
    // load, not an edit: a value read from the board is not a typed fault.
    loadedCarvetParameters_ = lastCarvetParameters;
    typedCoefficientFaults_.clear();
}

GenericParametersList CarvetViewModel::convertCarvetParamsToGenericParams() const {
    return CarvetMapping::toRecords(lastCarvetParameters);
}

bool CarvetViewModel::isEdited(int index) const {
    return index >= loadedCarvetParameters_.size() ||
           lastCarvetParameters.at(index) != loadedCarvetParameters_.at(index);
}

QString CarvetViewModel::windowProblem(const CarvetParameters& entry) const {
    const FrequencyWindow& window = entry.frequencies;
    if (isEmptyWindow(window))
        return EMPTY_WINDOW_TEXT.arg(entry.channel);
    const auto min = windowFrequency(window.min);
    if (!min)
        return WINDOW_OUT_OF_RANGE_TEXT.arg(entry.channel).arg(window.min.toQText());
    const auto max = windowFrequency(window.max);
    if (!max)
        return WINDOW_OUT_OF_RANGE_TEXT.arg(entry.channel).arg(window.max.toQText());
    if (*min >= *max)
        return WINDOW_ORDER_TEXT.arg(entry.channel).arg(window.min.toQText(), window.max.toQText());
    return {};
}

QString CarvetViewModel::coefficientProblem(const CarvetParameters& entry, bool edited) const {
    for (const QString& name : {K_NAME, T_NAME}) {
        const auto typed = typedCoefficientFaults_.constFind({entry.channel, name});
        if (typed != typedCoefficientFaults_.constEnd())
            return typed->outOfRange ? COEFFICIENT_OUT_OF_RANGE_TEXT.arg(entry.channel).arg(name, typed->text)
                                     : INVALID_COEFFICIENT_TEXT.arg(entry.channel).arg(name, typed->text);
        const NumberValue& value = name == K_NAME ? entry.equation.c : entry.equation.d;
        if (edited && !withinLinearLimit(value))
            return COEFFICIENT_OUT_OF_RANGE_TEXT.arg(entry.channel).arg(name, value.toQText());
    }
    return {};
}

QString CarvetViewModel::sendConfigProblem() const {
    for (int i = 0; i < lastCarvetParameters.size(); ++i) {
        const CarvetParameters& entry = lastCarvetParameters.at(i);
        // Only a frequency record carries the window and the coefficients.
        // Channel 0 has no editor line: it goes back as the board gave it.
        if (entry.channel == 0 || !entry.isEnabled || entry.frequencyUnitText != RawUnitUiEnum::hz.text())
            continue;
        // A line left as loaded goes back as the board held it, odd or not.
        const bool edited = isEdited(i);
        if (edited) {
            const QString problem = windowProblem(entry);
            if (!problem.isEmpty())
                return problem;
        }
        if (CarvetMapping::getConversionUnitAndTypeToSend(entry.conversionUnitText).conversionType !=
            conversionTypeEnum::EQUATION)
            continue;
        const QString problem = coefficientProblem(entry, edited);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

CarvetParameters* CarvetViewModel::entryOf(int channel) {
    for (CarvetParameters& entry : lastCarvetParameters)
        if (entry.channel == channel)
            return &entry;
    return nullptr;
}

void CarvetViewModel::saveEnableChannelBackend(int checkState, int channel) {
    CarvetParameters* entry = entryOf(channel);
    if (!entry)
        return;
    entry->isEnabled = checkState > 0;
    if (channel == 0)
        entry->conversionType = conversionTypeEnum::INTERNAL_TEMPERATURE;
}

void CarvetViewModel::saveFrequencyUnitBackend(const QString& text, int channel) {
    if (CarvetParameters* entry = entryOf(channel))
        entry->frequencyUnitText = text;
}

void CarvetViewModel::saveTemperatureUnitBackend(const QString& text, int channel) {
    if (CarvetParameters* entry = entryOf(channel))
        entry->temperatureUnitText = text;
}

void CarvetViewModel::saveFrequenciesBackend(const QString& name, const QString& text, int channel) {
    CarvetParameters* entry = entryOf(channel);
    if (!entry)
        return;
    if (name == QLatin1String("min"))
        entry->frequencies.min = NumberValue::text(text);
    else if (name == QLatin1String("max"))
        entry->frequencies.max = NumberValue::text(text);
}

void CarvetViewModel::saveConversionUnitBackend(const QString& text, int channel) {
    CarvetParameters* entry = entryOf(channel);
    if (!entry)
        return;
    entry->conversionUnitText = text;
    // A range equal to b as read keeps b's text, so a read sent back
    // unchanged writes what the board holds.
    const auto range = CarvetMapping::rangeOfConversion(text);
    if (range && entry->equation.b.toDouble() != *range)
        entry->equation.b = NumberValue::whole(*range);
}

void CarvetViewModel::saveEquationBackend(const QString& name, const QString& text, int channel) {
    CarvetParameters* entry = entryOf(channel);
    if (!entry)
        return;
    NumberValue* coefficient = name == K_NAME   ? &entry->equation.c
                               : name == T_NAME ? &entry->equation.d
                                                : nullptr;
    if (!coefficient)
        return;
    const auto value = parseCoefficientText(text);
    const bool outOfRange = value && std::fabs(*value) > LINEAR_EQUATION_LIMIT;
    // An emptied field keeps the last value; other text that cannot be sent
    // keeps it too and blocks the send.
    if ((value && !outOfRange) || text.trimmed().isEmpty())
        typedCoefficientFaults_.remove({channel, name});
    else
        typedCoefficientFaults_.insert({channel, name}, {text, outOfRange});
    if (value && !outOfRange)
        *coefficient = NumberValue::real(*value);
}
