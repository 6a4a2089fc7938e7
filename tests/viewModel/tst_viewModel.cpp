// The connection view model: the stored selection, Refresh, Connect.

#include "common/SimulatedBoard.h"
#include "model/Model.h"
#include "viewModel/ViewModel.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Exercises ViewModel against a real Model, with SimulatedBoard standing in for the hardware.
// Selecting a row writes the board name and port into the model, refreshing lists the ports, and
// connecting opens the port stored in the model. Signals are recorded through spies or lambdas
// that append to one list where their order matters. Each test gets a new pair of objects, but the
// environment variable for virtual ports belongs to the process and has to be reset by hand.
class TstViewModel : public QObject {
    Q_OBJECT

    std::unique_ptr<Model> model;
    // Declared after the model it works on, so it is also destroyed first.
    std::unique_ptr<ViewModel> viewModel;

private slots:
    // Qt Test runs this before each test function and each data row. The preset selection differs
    // from the rows' values, so a kept selection can be told from a replaced one.
    void init() {
        qputenv("OSTRELL_VIRTUAL_PORTS", "");
        model = std::make_unique<Model>();
        viewModel = std::make_unique<ViewModel>(*model);
        model->BOARD_NAME = "CARVET";
        model->COM_PORT_SELECTED = "COM7";
    }
    // The view model refers to the model and has to go first. This also runs after a failed check.
    void cleanup() {
        viewModel.reset();
        model.reset();
    }

    void selection_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("port");
        QTest::newRow("one row") << QStringList{"PELORN / COM3"} << "PELORN"
                                 << "COM3";
        // The port has slashes of its own, so the row must be divided at the " / " separator:
        // SUMBRA on the left, /dev/ttyACM0 whole on the right.
        QTest::newRow("a path as port") << QStringList{"SUMBRA / /dev/ttyACM0"} << "SUMBRA"
                                        << "/dev/ttyACM0";
        QTest::newRow("no row: kept") << QStringList{} << "CARVET"
                                      << "COM7";
        // Only a single selected row changes the selection; with two, neither is taken.
        QTest::newRow("two rows: kept") << QStringList{"PELORN / COM3", "SUMBRA / COM4"} << "CARVET"
                                        << "COM7";
    }
    void selection() {
        QFETCH(QStringList, rows);
        QFETCH(QString, board);
        QFETCH(QString, port);
        viewModel->avaialbleDevicesList_UpdateInfo(rows);
        QCOMPARE(model->BOARD_NAME, board);
        QCOMPARE(model->COM_PORT_SELECTED, port);
    }

    void refresh_listsBoardsThenSaysSo() {
        SimulatedBoard pelorn;
        qputenv("OSTRELL_VIRTUAL_PORTS", pelorn.virtualPortEntry("239A:800C").toUtf8());
        QStringList order;
        QList<PortEntry> listed;
        // Both signals append to the same list, which shows that the ports arrive before the
        // message.
        connect(viewModel.get(), &ViewModel::signal_AvailableDevicesList_Refresh, this,
                [&](const QList<PortEntry>& l) {
                    listed = l;
                    order << "list";
                });
        connect(viewModel.get(), &ViewModel::signal_DebugText, this, [&](const QString& t) { order << t; });

        viewModel->availableDevicesList_Refresh();

        QCOMPARE(order, (QStringList{"list", "COM port list refreshed"}));
        QCOMPARE(listed, (QList<PortEntry>{PortEntry{pelorn.path(), "PELORN"}}));
        // The row text has the same form that avaialbleDevicesList_UpdateInfo() takes apart, so a
        // listed row can be passed back as a selection.
        QCOMPARE(ViewModel::deviceRowText(listed.front()), "PELORN / " + pelorn.path());
    }

    // Unplugging the only board empties the list but keeps the stored
    // selection; Connect then fails on that port.
    void refreshAfterUnplug_keepsSelectionAndConnectFails() {
        // Kept outside the block because the path is needed after the board is destroyed at the
        // block's end, which plays the unplugging.
        QString path;
        {
            SimulatedBoard pelorn;
            path = pelorn.path();
            qputenv("OSTRELL_VIRTUAL_PORTS", pelorn.virtualPortEntry("239A:800C").toUtf8());
            viewModel->avaialbleDevicesList_UpdateInfo({"PELORN / " + path});
        }
        qputenv("OSTRELL_VIRTUAL_PORTS", "");
        QSignalSpy lists(viewModel.get(), &ViewModel::signal_AvailableDevicesList_Refresh);
        viewModel->availableDevicesList_Refresh();
        QCOMPARE(lists.size(), 1);
        // An empty list is still announced, once, so the view can drop the row that has gone.
        QVERIFY(lists.front().front().value<QList<PortEntry>>().isEmpty());
        QCOMPARE(model->BOARD_NAME, QStringLiteral("PELORN"));
        QCOMPARE(model->COM_PORT_SELECTED, path);

        QSignalSpy texts(viewModel.get(), &ViewModel::signal_DebugText);
        QSignalSpy failures(viewModel.get(), &ViewModel::signal_FailToAction);
        viewModel->connect();
        QCOMPARE(failures.size(), 1);
        QVERIFY(texts.front().front().toString().startsWith("Error on opening serial port. Error : "));
    }

    void connect_success_opensAtTheBoardRateAndSetsUpInOrder() {
        SimulatedBoard pelorn;
        // The board is not entered in the virtual ports here: connecting uses the stored path and
        // needs no refresh first.
        viewModel->avaialbleDevicesList_UpdateInfo({"PELORN / " + pelorn.path()});
        QStringList order;
        connect(viewModel.get(), &ViewModel::signal_DebugText, this, [&](const QString& t) { order << t; });
        connect(viewModel.get(), &ViewModel::signal_EnableAllPanels, this,
                [&](bool on) { order << (on ? "show" : "hide"); });
        connect(viewModel.get(), &ViewModel::signal_SetupSensorConfig, this, [&] { order << "config"; });
        connect(viewModel.get(), &ViewModel::signal_SetupReadMeasureConfig, this,
                [&] { order << "measures"; });
        QSignalSpy failures(viewModel.get(), &ViewModel::signal_FailToAction);

        // This is the view model's own connect() without arguments; the calls above with a signal
        // are QObject's.
        viewModel->connect();

        // The panels are shown before the two set-up signals, and those come in a fixed order,
        // sensor configuration first.
        QCOMPARE(order, (QStringList{"Serial port opened", "show", "config", "measures"}));
        QCOMPARE(failures.size(), 0);
        QCOMPARE(model->serial.baudRate(), 115200);
    }

    void connect_again_reopensTheSelectedPort() {
        SimulatedBoard pelorn;
        viewModel->avaialbleDevicesList_UpdateInfo({"PELORN / " + pelorn.path()});
        viewModel->connect();
        // Created after the first connect, so the one set-up it counts belongs to the second.
        QSignalSpy setups(viewModel.get(), &ViewModel::signal_SetupSensorConfig);
        viewModel->connect();
        QCOMPARE(setups.size(), 1);
        QVERIFY(model->serial.isOpen());
        // Reading from the board shows that the reopened port really carries data, beyond being
        // marked open.
        QCOMPARE(model->serial.readDefaultParameters().PCB_revision, QStringLiteral("3.7"));
    }

    void connect_failure_saysWhyAndSetsNothingUp() {
        model->COM_PORT_SELECTED = "/nonexistent/ostrell-port";
        QSignalSpy texts(viewModel.get(), &ViewModel::signal_DebugText);
        QSignalSpy failures(viewModel.get(), &ViewModel::signal_FailToAction);
        QSignalSpy panels(viewModel.get(), &ViewModel::signal_EnableAllPanels);
        QSignalSpy setups(viewModel.get(), &ViewModel::signal_SetupSensorConfig);

        viewModel->connect();

        QCOMPARE(texts.size(), 1);
        const QString text = texts.front().front().toString();
        // The reason after the prefix depends on the system, so it only has to be non-empty.
        QVERIFY2(text.startsWith("Error on opening serial port. Error : ") &&
                     text.size() > QString("Error on opening serial port. Error : ").size(),
                 qPrintable(text));
        QCOMPARE(failures.size(), 1);
        // On failure the panel signal is not sent at all, not even with false.
        QCOMPARE(panels.size(), 0);
        QCOMPARE(setups.size(), 0);
        QCOMPARE(model->BOARD_NAME, QStringLiteral("CARVET"));
    }
};

QTEST_GUILESS_MAIN(TstViewModel)
#include "tst_viewModel.moc"
