#pragma once
// The real main window connected to a simulated board, for the Sensor Config
// page: the editors are driven with the mouse and the keyboard, and the
// board's received lines are what Send Config wrote.

#include "addOns/ui/UiObjects.h"
#include "common/SimulatedBoard.h"
#include "model/Model.h"
#include "view/SensorConfigView.h"
#include "view/View.h"
#include "view/sensorConfig/CarvetView.h"
#include "view/sensorConfig/PelornView.h"
#include "view/sensorConfig/SumbraView.h"
#include "viewModel/SensorConfigViewModel.h"
#include "viewModel/ViewModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

inline const QString PELORN_USB = QStringLiteral("239A:800C");
inline const QString CARVET_USB = QStringLiteral("239A:800E");
inline const QString SUMBRA_USB = QStringLiteral("239A:800A");
inline const QString DWERIN_USB = QStringLiteral("239A:800D");

inline QString usbOf(const QString& kind) {
    if (kind == QLatin1String("CARVET"))
        return CARVET_USB;
    if (kind == QLatin1String("SUMBRA"))
        return SUMBRA_USB;
    if (kind == QLatin1String("DWERIN"))
        return DWERIN_USB;
    return PELORN_USB;
}

// Lines written by Send Config: "write config sensors: 253 " + each entry.
inline QStringList writeCommands(const QStringList& entries) {
    QStringList lines;
    for (const QString& entry : entries)
        lines.append(QStringLiteral("write config sensors: 253 ") + entry);
    return lines;
}

// Locales the editors' number fields are typed under: a point, a comma and
// a comma with point grouping as the decimal mark.
inline QList<QLocale> typingLocales() {
    return {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
            QLocale(QLocale::French, QLocale::France)};
}

class ConfigBench {
public:
    // A board of `kind` holding `config` (write-line fields without the 253),
    // found by the shell at start-up. Nothing is connected yet.
    ConfigBench(const QString& kind, const QString& pcb, const QStringList& config = {})
        : board(std::make_unique<SimulatedBoard>(QStringList{"--kind", kind, "--pcb", pcb})) {
        registerBoardRecordTypes();
        setConfig(config);
        qputenv("OSTRELL_VIRTUAL_PORTS", board->virtualPortEntry(usbOf(kind)).toUtf8());
        viewModel = std::make_unique<ViewModel>(model);
        view = std::make_unique<View>(*viewModel);
        view->installAsFailureHandler();
        // The page's timing is not under test here.
        model.serial.setPauseAfterExchange(0);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("main window not exposed");
        messages = std::make_unique<QSignalSpy>(&configViewModel(), &SensorConfigViewModel::signal_DebugText);
        successes =
            std::make_unique<QSignalSpy>(&configViewModel(), &SensorConfigViewModel::signal_SuccessToAction);
        failures =
            std::make_unique<QSignalSpy>(&configViewModel(), &SensorConfigViewModel::signal_FailToAction);
        graphLists =
            std::make_unique<QSignalSpy>(&page(), &SensorConfigView::signal_UpdateDataVisualizationZone);
        sendingSettings =
            std::make_unique<QSignalSpy>(&page(), &SensorConfigView::signal_UpdateSendingConfigZone);
    }

    void setConfig(const QStringList& config) {
        board->control("config clear");
        for (const QString& entry : config)
            board->control("config add 253 " + entry);
    }

    SensorConfigView& page() { return view->sensorConfigView(); }
    SensorConfigViewModel& configViewModel() { return page().viewModel(); }
    UiConfigZone& zone() { return page().ui(); }
    UiPelornConfigZone& pelorn() { return zone().pelornZone; }
    UiCarvetConfigZone& carvet() { return zone().carvetZone; }

    // Connect, which reads the board; then forget what the read sent.
    void connectBoard() {
        QTest::mouseClick(view->connectionZone().pushButton_Connect, Qt::LeftButton);
        received();
        board->clearReceived();
        clearSpies();
    }
    void readConfig() {
        QTest::mouseClick(zone().pushButton_ReadConfig, Qt::LeftButton);
        received();
        board->clearReceived();
    }
    // Every command the board received since the last clear. The simulator
    // reports a line before it answers it, and answers control lines in
    // order, so a control round trip makes the list complete.
    QStringList received() {
        board->control("");
        return board->receivedCommands();
    }
    // Send Config; the commands the board received.
    QStringList sendConfig() {
        board->clearReceived();
        QTest::mouseClick(zone().pushButton_SendConfig, Qt::LeftButton);
        return received();
    }
    // Send Config that must not start: true when not one byte reached the board.
    bool sendConfigSendsNothing() {
        board->clearReceived();
        QTest::mouseClick(zone().pushButton_SendConfig, Qt::LeftButton);
        board->control("");
        return board->receivedRaw().isEmpty();
    }
    // The write lines of a Send Config that ran to its end.
    QStringList sentRecords() {
        const QStringList commands = sendConfig();
        if (commands.size() < 2 || !commands[0].startsWith("modify sending period: ") ||
            commands[1] != QLatin1String("erase config sensors"))
            qWarning() << "unexpected Send Config:" << commands;
        return commands.mid(2);
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const QList<QVariant>& args : *messages)
            texts.append(args.at(0).toString());
        return texts;
    }
    void clearSpies() {
        messages->clear();
        successes->clear();
        failures->clear();
        graphLists->clear();
        sendingSettings->clear();
    }

    std::unique_ptr<SimulatedBoard> board;
    Model model;
    std::unique_ptr<ViewModel> viewModel;
    std::unique_ptr<View> view;
    std::unique_ptr<QSignalSpy> messages, successes, failures, graphLists, sendingSettings;
};

// What a user does with the widgets.
namespace user {
inline void click(QCheckBox* box) {
    // On the indicator, whatever the width of the caption.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// Walks the list with the keyboard until `text` is selected.
inline bool choose(QComboBox* combo, const QString& text) {
    if (!combo->isEnabled())
        return false;
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    return combo->currentText() == text;
}

// Replaces the field's text by typing; the validator has its say.
inline void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}
} // namespace user
