#pragma once
// The Carvet page: four vibrating-wire lines, each with its frequency and
// window, a conversion to millimetres (range, K, T) and a temperature probe.

#include "config/BoardSendingProtocol.h"
#include "config/configFileUi.h"
#include "view/sensorConfig/BoardEditor.h"
#include "viewModel/sensorConfig/CarvetViewModel.h"

#include <QObject>
#include <QString>

class UiCarvetConfigZone;

class CarvetView : public QObject, public BoardEditor {
    Q_OBJECT
public:
    explicit CarvetView(UiCarvetConfigZone& ui, QObject* parent = nullptr);

    static const QString CHANNEL_TOOLTIP;
    static const QString FREQUENCY_TOOLTIP;
    static const QString TEMPERATURE_TOOLTIP;
    static const QString CONVERSION_TOOLTIP;
    static const QString WINDOW_TOOLTIP;
    static const QString LINEAR_EQUATION_TOOLTIP;

    CarvetViewModel& viewModel() { return viewModel_; }

    int tabIndex() const override { return ConfigTabIndex::CARVET; }
    // Lays out `channelCount` lines and loads the records.
    void setup(int channelCount, const GenericParametersList& records) override;
    QString sendConfigProblem() const override { return viewModel_.sendConfigProblem(); }
    GenericParametersList recordsToWrite() const override {
        return viewModel_.convertCarvetParamsToGenericParams();
    }

    // Shows one entry; connected to the view model's signal_updateBoardConfig.
    void updateBoardConfig(const CarvetParameters& entry);
    void toggleChannelLine(int checkState, int line);
    void toggleFrequencyParamaters(int line);
    void toggleConversionUnit(int line);
    void toggleTemperatureParamaters(int line);

    // Line operations (line 0 to 3 shows board channel 1 to 4).
    void DisplayChannelLine(int line, bool shown);
    void EnableParametersLine(int line, bool enabled);
    void EnableFrequencyParameters(int line, bool enabled);
    void EnableLinearEquationParameters(int line, bool enabled);
    void EnableLinearEquationTemperature(int line, bool enabled);
    void ClearFrequencyParameters(int line);
    void ClearLinearEquationParameters(int line);

private:
    void wire();
    void fillChoices();
    bool isChecked(int line) const;
    bool choiceIsNone(int line, bool conversion) const;

    UiCarvetConfigZone& ui_;
    CarvetViewModel viewModel_;
};
