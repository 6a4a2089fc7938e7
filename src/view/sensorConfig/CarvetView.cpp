/*
 * Connects the Carvet channel lines on the page to their view model, in both directions. setup()
 * empties the lines and hands the records to the view model, whose signal_updateBoardConfig makes
 * updateBoardConfig() fill one line per entry. Every later edit goes back through the connections
 * made in wire(). Which fields can be edited is worked out anew from the check box and the unit
 * choices by the toggle methods, so those widgets are the one source of that state.
 */
#include "view/sensorConfig/CarvetView.h"

#include "addOns/ui/UiObjects.h"
#include "config/configFileUi.h"
#include "text/NumberText.h"
#include "view/sensorConfig/ChannelLines.h"
#include "view/sensorConfig/NumberFieldValidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

const QString CarvetView::CHANNEL_TOOLTIP = QStringLiteral("To enable the channel");
const QString CarvetView::FREQUENCY_TOOLTIP = QStringLiteral("If you have a vibrating wire");
const QString CarvetView::TEMPERATURE_TOOLTIP = QStringLiteral("Only for resistive temperature sensor");
const QString CarvetView::CONVERSION_TOOLTIP = QStringLiteral("Only for linear equation");
const QString CarvetView::WINDOW_TOOLTIP = QStringLiteral("Measuring range. MAX: 3500Hz");
const QString CarvetView::LINEAR_EQUATION_TOOLTIP = QStringLiteral("Only for linear equation");

namespace {
// These indexes must match the order of the two name lists below: wire() uses one index for both
// the field and the name it saves under.
constexpr size_t MIN_FIELD = 0, MAX_FIELD = 1;
constexpr size_t K_FIELD = 0, T_FIELD = 1;
const QString WINDOW_NAMES[] = {QStringLiteral("min"), QStringLiteral("max")};
const QString LINEAR_EQUATION_NAMES[] = {QStringLiteral("K"), QStringLiteral("T")};

// Built at the first call and not at program start, so it does not depend on static objects of
// another source file being constructed first.
const QString& noneText() {
    static const QString none = ConversionUnitUiEnum::NO_UNIT.text();
    return none;
}
} // namespace

CarvetView::CarvetView(UiCarvetConfigZone& ui, QObject* parent) : QObject(parent), ui_(ui), viewModel_(this) {
    for (int line = 0; line < CHANNEL_LINES; ++line) {
        ui_.checkBox_EnableChannelArray[line]->setToolTip(CHANNEL_TOOLTIP);
        ui_.comboBox_FrequencyUnitChannelArray[line]->setToolTip(FREQUENCY_TOOLTIP);
        ui_.comboBox_TemperatureUnitChannelArray[line]->setToolTip(TEMPERATURE_TOOLTIP);
        ui_.comboBox_ConversionUnitChannelArray[line]->setToolTip(CONVERSION_TOOLTIP);
        for (QLineEdit* field : ui_.lineEdit_FrequencyParametersChannelArray[line]) {
            field->setToolTip(WINDOW_TOOLTIP);
            // The field owns its validator. It restrains what is typed, but setText() from code is
            // not held back by it.
            field->setValidator(new WholeFieldValidator(CARVET_MIN_FREQUENCY, CARVET_MAX_FREQUENCY, field));
        }
        for (QLineEdit* field : ui_.lineEdit_LinearEquationParametersChannelArray[line]) {
            field->setToolTip(LINEAR_EQUATION_TOOLTIP);
            auto* validator = new RealFieldValidator(field);
            validator->setLimit(CarvetViewModel::LINEAR_EQUATION_LIMIT);
            field->setValidator(validator);
        }
    }
    // Wired before the lists are filled, so a combo box whose current text changes during filling
    // already reports it to the view model.
    wire();
    fillChoices();
}

void CarvetView::wire() {
    connect(&viewModel_, &CarvetViewModel::signal_updateBoardConfig, this, &CarvetView::updateBoardConfig);
    ChannelLines::connectLineSwitches(this, ui_.checkBox_EnableChannelArray);
    for (int line = 0; line < CHANNEL_LINES; ++line) {
        // Widgets are indexed by line, the view model by channel. The lambdas carry both numbers,
        // and updateBoardConfig() goes the other way with lineOfChannel().
        const int channel = ChannelLines::channelOfLine(line);
        connect(ui_.comboBox_FrequencyUnitChannelArray[line], &QComboBox::currentTextChanged, this,
                [this, line, channel](const QString& text) {
                    toggleFrequencyParamaters(line);
                    viewModel_.saveFrequencyUnitBackend(text, channel);
                });
        connect(ui_.comboBox_TemperatureUnitChannelArray[line], &QComboBox::currentTextChanged, this,
                [this, line, channel](const QString& text) {
                    toggleTemperatureParamaters(line);
                    viewModel_.saveTemperatureUnitBackend(text, channel);
                });
        connect(ui_.comboBox_ConversionUnitChannelArray[line], &QComboBox::currentTextChanged, this,
                [this, line, channel](const QString& text) {
                    toggleConversionUnit(line);
                    viewModel_.saveConversionUnitBackend(text, channel);
                });
        for (size_t i = 0; i < 2; ++i) {
            // A copy for the lambda to capture by value, since it runs long after this loop has
            // ended.
            const QString window = WINDOW_NAMES[i];
            // textChanged fires at each keystroke and for setText() too, so the view model also
            // receives numbers that are half typed.
            connect(ui_.lineEdit_FrequencyParametersChannelArray[line][i], &QLineEdit::textChanged, this,
                    [this, window, channel](const QString& text) {
                        viewModel_.saveFrequenciesBackend(window, text, channel);
                    });
            const QString coefficient = LINEAR_EQUATION_NAMES[i];
            connect(ui_.lineEdit_LinearEquationParametersChannelArray[line][i], &QLineEdit::textChanged, this,
                    [this, coefficient, channel](const QString& text) {
                        viewModel_.saveEquationBackend(coefficient, text, channel);
                    });
        }
    }
}

void CarvetView::fillChoices() {
    ChannelLines::addChoices(ui_.comboBox_FrequencyUnitChannelArray, FREQUENCY_UNIT_UI()[BoardName::CARVET]);
    ChannelLines::addChoices(ui_.comboBox_ConversionUnitChannelArray,
                             CONVERSION_UNIT_UI()[BoardName::CARVET]);
    ChannelLines::addChoices(ui_.comboBox_TemperatureUnitChannelArray,
                             TEMPERATURE_UNIT_UI()[BoardName::CARVET]);
}

void CarvetView::setup(int channelCount, const GenericParametersList& records) {
    for (int line = 0; line < CHANNEL_LINES; ++line) {
        // Needed because updateBoardConfig() leaves fields alone when both their numbers are 0;
        // without it, values of the board loaded before would stay on the line.
        ClearFrequencyParameters(line);
        ClearLinearEquationParameters(line);
        DisplayChannelLine(line, line < channelCount);
    }
    // Comes last, because clearing a filled field also reaches the view model through textChanged.
    // After the load, those empty texts would arrive as edits of the new records.
    viewModel_.convertGenericParamsToCarvetParams(records);
}

void CarvetView::updateBoardConfig(const CarvetParameters& entry) {
    const int line = ChannelLines::lineOfChannel(entry.channel);
    // A negative line means that the channel has no line on this page, and the entry is skipped.
    if (line < 0)
        return;
    // From here on, each widget whose state changes sends its signal as if the technician had
    // changed it, so the loaded values also run through the save methods.
    ui_.checkBox_EnableChannelArray[line]->setChecked(entry.isEnabled);
    ChannelLines::selectText(ui_.comboBox_FrequencyUnitChannelArray[line], entry.frequencyUnitText);
    ChannelLines::selectText(ui_.comboBox_TemperatureUnitChannelArray[line], entry.temperatureUnitText);
    ChannelLines::selectText(ui_.comboBox_ConversionUnitChannelArray[line], entry.conversionUnitText);
    const auto& window = ui_.lineEdit_FrequencyParametersChannelArray[line];
    // Both at 0 counts as not set, and the fields stay empty. One number is enough to write both:
    // a min of 0 with a max of 3000 fills the two fields.
    if (entry.frequencies.min.toDouble() != 0.0 || entry.frequencies.max.toDouble() != 0.0) {
        window[MIN_FIELD]->setText(numberQText(entry.frequencies.min.toDouble()));
        window[MAX_FIELD]->setText(numberQText(entry.frequencies.max.toDouble()));
    }
    const auto& linear = ui_.lineEdit_LinearEquationParametersChannelArray[line];
    if (entry.equation.c.toDouble() != 0.0 || entry.equation.d.toDouble() != 0.0) {
        // The entry's c goes to the K field and its d to the T field.
        linear[K_FIELD]->setText(entry.equation.c.fieldText());
        linear[T_FIELD]->setText(entry.equation.d.fieldText());
    }
    // Called directly, since setChecked() sends no signal when the box already had that state. It
    // opens or closes the whole line, and the toggles then close what the choices rule out; in the
    // reverse order, min and max would open again for a unit other than "Hz".
    EnableParametersLine(line, entry.isEnabled);
    toggleFrequencyParamaters(line);
    toggleConversionUnit(line);
    toggleTemperatureParamaters(line);
}

void CarvetView::toggleChannelLine(int checkState, int line) {
    // Qt's check states are 0 for unchecked, 1 for partly checked and 2 for checked, so both
    // non-zero states count as on.
    const bool checked = checkState > 0;
    EnableParametersLine(line, checked);
    // An unchecked line needs no toggles, as all its fields have just been disabled.
    if (checked) {
        toggleFrequencyParamaters(line);
        toggleConversionUnit(line);
        toggleTemperatureParamaters(line);
    }
}

bool CarvetView::isChecked(int line) const {
    return ui_.checkBox_EnableChannelArray[line]->isChecked();
}

// Looks at the conversion choice when `conversion` is true, otherwise at the temperature choice.
// Both are compared with the same text, so the two lists must name their "none" entry alike.
bool CarvetView::choiceIsNone(int line, bool conversion) const {
    const QComboBox* combo = conversion ? ui_.comboBox_ConversionUnitChannelArray[line]
                                        : ui_.comboBox_TemperatureUnitChannelArray[line];
    return combo->currentText() == noneText();
}

// The toggles keep, on a checked line: min and max editable exactly when the
// frequency is "Hz", K exactly when there is a conversion, T exactly when
// there are both a conversion and a temperature probe. An unchecked line
// keeps every field disabled.
void CarvetView::toggleFrequencyParamaters(int line) {
    // Matched by the text on display, so the list from fillChoices() must hold exactly this text
    // for min and max to open.
    const bool hertz =
        ui_.comboBox_FrequencyUnitChannelArray[line]->currentText() == RawUnitUiEnum::hz.text();
    EnableFrequencyParameters(line, isChecked(line) && hertz);
}

void CarvetView::toggleConversionUnit(int line) {
    const bool conversion = isChecked(line) && !choiceIsNone(line, true);
    EnableLinearEquationParameters(line, conversion);
    // T depends on both combo boxes, so this toggle and the next one each set it. With a
    // conversion chosen and no temperature probe, K is open and T closed.
    EnableLinearEquationTemperature(line, conversion && !choiceIsNone(line, false));
}

void CarvetView::toggleTemperatureParamaters(int line) {
    // K is left alone, because the temperature choice has no influence on it.
    EnableLinearEquationTemperature(line, isChecked(line) && !choiceIsNone(line, true) &&
                                              !choiceIsNone(line, false));
}

void CarvetView::DisplayChannelLine(int line, bool shown) {
    ChannelLines::showLine(ui_.widget_channelLine[line], ui_.widget_channelLine2[line], shown);
}

// Passing true opens every field, even those the current choices exclude, so the callers run the
// three toggles afterwards.
void CarvetView::EnableParametersLine(int line, bool enabled) {
    ui_.comboBox_FrequencyUnitChannelArray[line]->setEnabled(enabled);
    ui_.comboBox_ConversionUnitChannelArray[line]->setEnabled(enabled);
    ui_.comboBox_TemperatureUnitChannelArray[line]->setEnabled(enabled);
    EnableFrequencyParameters(line, enabled);
    EnableLinearEquationParameters(line, enabled);
    EnableLinearEquationTemperature(line, enabled);
}

void CarvetView::EnableFrequencyParameters(int line, bool enabled) {
    ChannelLines::setEnabled(ui_.lineEdit_FrequencyParametersChannelArray[line], enabled);
}

void CarvetView::EnableLinearEquationParameters(int line, bool enabled) {
    // Covers K alone, despite the plural name; T has its own method below because it needs a
    // temperature probe as well.
    ui_.lineEdit_LinearEquationParametersChannelArray[line][K_FIELD]->setEnabled(enabled);
}

void CarvetView::EnableLinearEquationTemperature(int line, bool enabled) {
    ui_.lineEdit_LinearEquationParametersChannelArray[line][T_FIELD]->setEnabled(enabled);
}

void CarvetView::ClearFrequencyParameters(int line) {
    ChannelLines::clear(ui_.lineEdit_FrequencyParametersChannelArray[line]);
}

void CarvetView::ClearLinearEquationParameters(int line) {
    // Takes the whole array, so K and T are cleared together, unlike in the two enabling methods.
    ChannelLines::clear(ui_.lineEdit_LinearEquationParametersChannelArray[line]);
}
