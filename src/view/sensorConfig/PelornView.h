#pragma once
// The Pelorn page: four channel lines (raw unit, power supply, conversion,
// equation coefficients), the internal-temperature switch and the advanced
// mode that shows all four lines whatever the board's line count.

#include "config/BoardSendingProtocol.h"
#include "config/configFileUi.h"
#include "view/sensorConfig/BoardEditor.h"
#include "viewModel/sensorConfig/PelornViewModel.h"

#include <QObject>
#include <QString>

class UiPelornConfigZone;

class PelornView : public QObject, public BoardEditor {
    Q_OBJECT
public:
    explicit PelornView(UiPelornConfigZone& ui, QObject* parent = nullptr);

    static const QString INTERNAL_TEMPERATURE_TOOLTIP;
    static const QString CHANNEL_TOOLTIP;
    static const QString POWER_SUPPLY_TOOLTIP;
    static const QString RAW_UNIT_TOOLTIP;
    static const QString CONVERSION_TOOLTIP;
    static const QString COEFFICIENT_TOOLTIP;
    static constexpr int COEFFICIENT_DECIMALS = 20;

    PelornViewModel& viewModel() { return viewModel_; }

    int tabIndex() const override { return ConfigTabIndex::PELORN; }
    // Lays out `channelCount` lines and loads the records.
    void setup(int channelCount, const GenericParametersList& records) override;
    QString sendConfigProblem() const override { return viewModel_.sendConfigProblem(); }
    GenericParametersList recordsToWrite() const override {
        return viewModel_.convertPelornParamsToGenericParams();
    }

    // Shows one entry; connected to the view model's signal_updateBoardConfig.
    void updateBoardConfig(const PelornParameters& entry);
    void toggleChannelLine(int checkState, int line);
    void toggleEquationParamaters(int line);
    void advancedMode(int checkState);

    // Line operations (line 0 to 3 shows board channel 1 to 4).
    void DisplayChannelLine(int line, bool shown);
    void SetupAllChannelLines(int channelCount);
    void EnableParametersLine(int line, bool enabled);
    void EnableEquationParameters(int line, bool enabled);
    void ClearEquationParameters(int line);

private:
    void wire();
    void fillChoices();
    void showLines(int channelCount);

    UiPelornConfigZone& ui_;
    PelornViewModel viewModel_;
};
