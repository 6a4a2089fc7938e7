// A board pulled out during a live graph or a flash dump, and plugged back:
// the simulated board hangs up its terminal and opens a new one under the
// same name. The failure is told once, the work stops, the port that is gone
// is left alone, and Refresh list then Connect bring the board back. A board
// that stays silent during a live graph is told once, and the graph goes on.

#include "UnplugBench.h"
#include "model/link/SerialAccess.h"
#include "view/shell/OstrellApplication.h"

#include <QtTest>

class TstBoardUnplugged : public QObject {
    Q_OBJECT

private slots:
    void init() { setVirtualPorts({}); }

    void duringLiveGraph() {
        UnplugBench bench;
        bench.startGraph();
        QVERIFY(bench.waitForPoints(2));

        bench.board->control("fault hangup times=1");

        QVERIFY(QTest::qWaitFor([&] { return !bench.graph().measuringLoopActive(); }, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(!bench.shell->workingAreaShown(), 5000);
        bench.checkLinkLeftAlone();
        // In words, not the system's ioctl text.
        QVERIFY(bench.shown->texts.contains(View::SERIAL_FAILURE_TEXT + SerialAccess::LINK_FAILED_TEXT));

        bench.replugAndConnect();
        bench.plot()->clearData();
        bench.startGraph();
        QVERIFY(bench.waitForPoints(2));
        QCOMPARE(bench.failureMessagesShown(), 1);
    }

    void duringDump() {
        UnplugBench bench;
        QTemporaryDir folder;
        bench.shell->view.savedMeasuresView().applyChosenFolder(folder.path());
        // "read flash" is answered; the dump itself stops halfway with the hang-up.
        bench.board->control("fault hangup skip=1 times=1");

        bench.savedMeasures().readDataStart();

        QVERIFY(QTest::qWaitFor([&] { return !bench.savedMeasures().taskRunning(); }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!bench.shell->workingAreaShown(), 5000);
        // No saved-measures file: only the part read, kept as received.
        const QStringList kept = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept.first().endsWith(" - raw dump.txt"), qPrintable(kept.first()));
        bench.checkLinkLeftAlone();

        bench.replugAndConnect();
        QSignalSpy messages(&bench.savedMeasures(), &SavedMeasuresViewModel::signal_DebugText);
        bench.savedMeasures().readDataStart();
        QVERIFY(QTest::qWaitFor([&] { return !bench.savedMeasures().taskRunning(); }, 10000));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), SavedMeasuresViewModel::DATA_SAVED_TEXT);
        QCOMPARE(bench.failureMessagesShown(), 1);
    }

    // Three exchanges in a row without a reply: said once; the graph goes on.
    void silentBoardDuringLiveGraph() {
        UnplugBench bench;
        QSignalSpy messages(&bench.graph(), &DataVisualizationViewModel::signal_DebugText);
        bench.startGraph();
        QVERIFY(bench.waitForPoints(1));

        bench.board->control("fault silence times=4");

        const auto noAnswer = [&] {
            int n = 0;
            for (const QList<QVariant>& args : messages)
                n += args.at(0).toString() == DataVisualizationViewModel::NO_ANSWER_TEXT;
            return n;
        };
        QVERIFY(QTest::qWaitFor([&] { return noAnswer() == 1; }, 30000));
        const int points = bench.plot()->pointCount();
        QVERIFY(QTest::qWaitFor([&] { return bench.plot()->pointCount() > points + 2; }, 15000));
        QCOMPARE(noAnswer(), 1);
        QVERIFY(bench.graph().graphRunning());
        QVERIFY(bench.shell->workingAreaShown());
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstBoardUnplugged test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boardUnplugged.moc"
