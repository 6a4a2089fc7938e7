#pragma once
// The Sumbra page is empty; the view exists so the workflow treats the three
// board kinds alike.

#include "config/BoardSendingProtocol.h"
#include "config/configFileUi.h"
#include "view/sensorConfig/BoardEditor.h"
#include "viewModel/sensorConfig/SumbraViewModel.h"

#include <QObject>

class UiSumbraConfigZone;

class SumbraView : public QObject, public BoardEditor {
    Q_OBJECT
public:
    explicit SumbraView(UiSumbraConfigZone& ui, QObject* parent = nullptr)
        : QObject(parent), ui_(ui), viewModel_(this) {}

    SumbraViewModel& viewModel() { return viewModel_; }

    int tabIndex() const override { return ConfigTabIndex::SUMBRA; }
    // Records the line count; the page has no lines to lay out and the
    // records are not shown.
    void setup(int channelCount, const GenericParametersList& records) override {
        Q_UNUSED(records)
        viewModel_.maxChannelsNumber = channelCount;
    }
    // Nothing is edited, so nothing can stop the send.
    QString sendConfigProblem() const override { return {}; }
    GenericParametersList recordsToWrite() const override {
        return viewModel_.convertSumbraParamsToGenericParams();
    }

private:
    [[maybe_unused]] UiSumbraConfigZone& ui_;
    SumbraViewModel viewModel_;
};
