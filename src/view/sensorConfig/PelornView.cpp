/*
 * Shows the Pelorn channel lines and keeps them in step with the view model in both directions. A
 * user's edit fires a widget signal whose handler stores the value under the board channel, which
 * is the line plus one. Loaded records go to the view model, whose signal_updateBoardConfig brings
 * entries back to updateBoardConfig, and setting the widgets there fires the same handlers as an
 * edit. Coefficient fields are open only on a checked line whose conversion is an equation, a rule
 * that toggleEquationParamaters applies after each change of either.
 */
#include "view/sensorConfig/PelornView.h"

#include "addOns/ui/UiObjects.h"
#include "config/configFileUi.h"
#include "text/NumberText.h"
#include "view/sensorConfig/ChannelLines.h"
#include "view/sensorConfig/NumberFieldValidator.h"
#include "viewModel/sensorConfig/PelornMapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>

const QString PelornView::INTERNAL_TEMPERATURE_TOOLTIP =
    QStringLiteral("Add a indicative temperature of the internal acquisition box");
const QString PelornView::CHANNEL_TOOLTIP = QStringLiteral("To enable the channel");
const QString PelornView::POWER_SUPPLY_TOOLTIP = QStringLiteral("To enable provided power supply. MAX: 25mA");
const QString PelornView::RAW_UNIT_TOOLTIP = QStringLiteral("The physical quantity to be measured");
const QString PelornView::CONVERSION_TOOLTIP =
    QStringLiteral("The conversion to apply if you have a common conversion");
const QString PelornView::COEFFICIENT_TOOLTIP =
    QStringLiteral("Only numbers and max 20 digits after the comma");

namespace {
// The position here is the index of the field on its line, and the name is the key given to
// saveEquationBackend. The order must match the a, b, c, d list in updateBoardConfig.
const QString COEFFICIENT_NAMES[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                     QStringLiteral("d")};
} // namespace

PelornView::PelornView(UiPelornConfigZone& ui, QObject* parent) : QObject(parent), ui_(ui), viewModel_(this) {
    ui_.checkBox_InternalTemperature->setToolTip(INTERNAL_TEMPERATURE_TOOLTIP);
    for (int line = 0; line < CHANNEL_LINES; ++line) {
        ui_.checkBox_EnableChannelArray[line]->setToolTip(CHANNEL_TOOLTIP);
        ui_.comboBox_PowerSupplyChannelArray[line]->setToolTip(POWER_SUPPLY_TOOLTIP);
        ui_.comboBox_RawUnitChannelArray[line]->setToolTip(RAW_UNIT_TOOLTIP);
        ui_.comboBox_ConversionUnitChannelArray[line]->setToolTip(CONVERSION_TOOLTIP);
        for (QLineEdit* field : ui_.lineEdit_EquationParametersChannelArray[line]) {
            field->setToolTip(COEFFICIENT_TOOLTIP);
            // The field is the validator's parent and deletes it; setValidator alone does not take
            // ownership.
            auto* validator = new RealFieldValidator(field);
            validator->setDecimals(COEFFICIENT_DECIMALS);
            field->setValidator(validator);
        }
    }
    // Connections come before the choices. Adding the first item to an empty drop-down selects it
    // and emits currentTextChanged, so this order lets the view model receive the initial choices;
    // the other way round it would miss them.
    wire();
    fillChoices();
}

void PelornView::wire() {
    connect(&viewModel_, &PelornViewModel::signal_updateBoardConfig, this, &PelornView::updateBoardConfig);
    connect(ui_.checkBox_InternalTemperature, &QCheckBox::stateChanged, this, [this](int state) {
        viewModel_.saveEnableChannelBackend(state, PelornMapping::INTERNAL_TEMPERATURE_CHANNEL);
    });
    connect(ui_.checkbox_AdvancedMode, &QCheckBox::stateChanged, this, &PelornView::advancedMode);
    ChannelLines::connectLineSwitches(this, ui_.checkBox_EnableChannelArray);
    for (int line = 0; line < CHANNEL_LINES; ++line) {
        const int channel = ChannelLines::channelOfLine(line);
        connect(ui_.comboBox_PowerSupplyChannelArray[line], &QComboBox::currentTextChanged, this,
                [this, channel](const QString& text) { viewModel_.savePowerSupplyBackend(text, channel); });
        connect(ui_.comboBox_RawUnitChannelArray[line], &QComboBox::currentTextChanged, this,
                [this, channel](const QString& text) { viewModel_.saveRawUnitBackend(text, channel); });
        connect(ui_.comboBox_ConversionUnitChannelArray[line], &QComboBox::currentTextChanged, this,
                [this, line, channel](const QString& text) {
                    // The new conversion decides whether the coefficients can be edited, so the
                    // fields are switched along with the store.
                    toggleEquationParamaters(line);
                    viewModel_.saveConversionUnitBackend(text, channel);
                });
        for (int i = 0; i < 4; ++i) {
            const QString name = COEFFICIENT_NAMES[i];
            connect(ui_.lineEdit_EquationParametersChannelArray[line][static_cast<size_t>(i)],
                    &QLineEdit::textChanged, this, [this, name, channel](const QString& text) {
                        viewModel_.saveEquationBackend(name, text, channel);
                    });
        }
    }
}

void PelornView::fillChoices() {
    ChannelLines::addChoices(ui_.comboBox_RawUnitChannelArray, RAW_UNIT_UI()[BoardName::PELORN]);
    ChannelLines::addChoices(ui_.comboBox_PowerSupplyChannelArray, POWER_SUPPLY_UI()[BoardName::PELORN]);
    ChannelLines::addChoices(ui_.comboBox_ConversionUnitChannelArray,
                             CONVERSION_UNIT_UI()[BoardName::PELORN]);
}

void PelornView::setup(int channelCount, const GenericParametersList& records) {
    viewModel_.maxChannelsNumber = channelCount;
    // Old coefficient texts must go before the records load, because updateBoardConfig does not
    // touch the fields of an entry whose coefficients are all zero.
    SetupAllChannelLines(channelCount);
    viewModel_.convertGenericParamsToPelornParams(records);
}

void PelornView::updateBoardConfig(const PelornParameters& entry) {
    // This channel has only a check box and no line, so it is handled before the lookup of a line.
    if (entry.channel == PelornMapping::INTERNAL_TEMPERATURE_CHANNEL) {
        ui_.checkBox_InternalTemperature->setChecked(entry.isEnabled);
        return;
    }
    const int line = ChannelLines::lineOfChannel(entry.channel);
    // An entry for a channel outside the lines is ignored; a negative line would index before the
    // arrays.
    if (line < 0)
        return;
    ui_.checkBox_EnableChannelArray[line]->setChecked(entry.isEnabled);
    ChannelLines::selectText(ui_.comboBox_RawUnitChannelArray[line], entry.rawUnitText);
    ChannelLines::selectText(ui_.comboBox_PowerSupplyChannelArray[line], entry.powerSupplyText);
    ChannelLines::selectText(ui_.comboBox_ConversionUnitChannelArray[line], entry.conversionUnitText);
    const NumberValue* coefficients[] = {&entry.equation.a, &entry.equation.b, &entry.equation.c,
                                         &entry.equation.d};
    // One non-zero coefficient is enough to write all four: a = 0, b = 2, c = 0, d = 0 fills every
    // field, zeros included. With all four at zero the fields stay as they are.
    bool anySet = false;
    for (const NumberValue* c : coefficients)
        anySet = anySet || c->toDouble() != 0.0;
    if (anySet)
        for (size_t i = 0; i < 4; ++i)
            ui_.lineEdit_EquationParametersChannelArray[line][i]->setText(coefficients[i]->fieldText());
    // Called directly because setChecked emits nothing when the box already has that state. The
    // order matters: EnableParametersLine also opens the coefficient fields, and
    // toggleEquationParamaters then closes them again unless the conversion is an equation.
    EnableParametersLine(line, entry.isEnabled);
    toggleEquationParamaters(line);
}

void PelornView::toggleChannelLine(int checkState, int line) {
    // Qt sends 0 for unchecked, 1 for partly checked and 2 for checked.
    const bool checked = checkState > 0;
    EnableParametersLine(line, checked);
    if (checked)
        toggleEquationParamaters(line);
}

void PelornView::toggleEquationParamaters(int line) {
    const QString conversion = ui_.comboBox_ConversionUnitChannelArray[line]->currentText();
    const bool equation = PelornMapping::getConversionUnitAndTypeToSend(conversion).conversionType ==
                          conversionTypeEnum::EQUATION;
    // An unchecked line keeps every field disabled.
    EnableEquationParameters(line, equation && ui_.checkBox_EnableChannelArray[line]->isChecked());
}

void PelornView::advancedMode(int checkState) {
    // Only which lines show changes: the fields keep their texts, so the
    // screen still shows the coefficients that Send Config will write.
    showLines(checkState > 0 ? CHANNEL_LINES : viewModel_.maxChannelsNumber);
}

void PelornView::DisplayChannelLine(int line, bool shown) {
    ChannelLines::showLine(ui_.widget_channelLine[line], ui_.widget_channelLine2[line], shown);
}

void PelornView::SetupAllChannelLines(int channelCount) {
    // Goes through all the lines, not just the first channelCount, so hidden ones hold no old text
    // when the advanced mode shows them.
    for (int line = 0; line < CHANNEL_LINES; ++line)
        ClearEquationParameters(line);
    showLines(channelCount);
}

void PelornView::showLines(int channelCount) {
    for (int line = 0; line < CHANNEL_LINES; ++line)
        DisplayChannelLine(line, line < channelCount);
}

void PelornView::EnableParametersLine(int line, bool enabled) {
    ui_.comboBox_RawUnitChannelArray[line]->setEnabled(enabled);
    ui_.comboBox_PowerSupplyChannelArray[line]->setEnabled(enabled);
    ui_.comboBox_ConversionUnitChannelArray[line]->setEnabled(enabled);
    // With `enabled` true this opens the coefficients whatever the conversion is, so callers
    // follow it with toggleEquationParamaters.
    EnableEquationParameters(line, enabled);
}

void PelornView::EnableEquationParameters(int line, bool enabled) {
    ChannelLines::setEnabled(ui_.lineEdit_EquationParametersChannelArray[line], enabled);
}

void PelornView::ClearEquationParameters(int line) {
    ChannelLines::clear(ui_.lineEdit_EquationParametersChannelArray[line]);
}
