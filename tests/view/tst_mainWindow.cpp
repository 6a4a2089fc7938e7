// The main window against simulated boards: start-up, Connect, the failure
// handler, the debug line's message queue and shutdown.

#include "ShellFixture.h"
#include "addOns/GetGitSha/gitSha.h"
#include "common/SimulatedBoard.h"
#include "config/configFileUi.h"
#include "model/link/SerialErrors.h"
#include "view/UiDebugZone.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/shell/FailureGuard.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
// The two headings are matched with startsWith(), because the reason that follows depends on the
// platform; the two texts below them are compared whole.
const QString SERIAL_HEAD = QStringLiteral("Une erreur de communication série s'est produite : ");
const QString OPEN_FAILED_HEAD = QStringLiteral("Error on opening serial port. Error : ");
const QString REFRESHED = QStringLiteral("COM port list refreshed");
const QString OPENED = QStringLiteral("Serial port opened");

// count() includes hidden tabs, so each one is asked whether it shows.
QStringList visibleTabTexts(QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            texts.append(tabs->tabText(i));
    return texts;
}

// Index of the first shown text starting with `head`, from `from` on; -1 if none.
int indexOfShown(const DebugLineRecorder& recorder, const QString& head, int from = 0) {
    // A `from` past the last text skips the loop and gives -1, so a caller may start just after an
    // earlier match.
    for (int i = from; i < recorder.texts.size(); ++i)
        if (recorder.texts[i].startsWith(head))
            return i;
    return -1;
}
} // namespace

// The tests share one order of work: set the virtual ports, build the Shell, which lists them at
// start-up, attach recorders, act, then wait. A recorder attached late would miss what was shown
// before it, and one attached too early would also hold the start-up's own texts.
class TstMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row too, so no row inherits the ports of the one before.
    void init() { setVirtualPorts({}); }

    void startUp_data() {
        QTest::addColumn<QStringList>("boards"); // "link KIND PCB USB"
        QTest::addColumn<QStringList>("expectedOrder");
        QTest::newRow("no board") << QStringList{} << QStringList{};
        // Created Pelorn first; listed by port name.
        QTest::newRow("two boards") << QStringList{"b-pelorn PELORN 3.7 239A:800C",
                                                   "a-carvet CARVET 4.2 239A:800E"}
                                    << QStringList{"CARVET a-carvet", "PELORN b-pelorn"};
    }
    void startUp() {
        QFETCH(QStringList, boards);
        QFETCH(QStringList, expectedOrder);
        QTemporaryDir dir;
        // Declared after `dir` and before the Shell: the window goes first, then the boards, and
        // last the directory that holds their links.
        std::vector<std::unique_ptr<SimulatedBoard>> sims;
        QStringList entries;
        for (const QString& board : boards) {
            // "b-pelorn PELORN 3.7 239A:800C" splits into the link name, the kind, the PCB
            // revision and the USB identifiers.
            const QStringList f = board.split(' ');
            sims.push_back(std::make_unique<SimulatedBoard>(
                QStringList{"--kind", f[1], "--pcb", f[2], "--link", dir.filePath(f[0])}));
            entries.append(sims.back()->virtualPortEntry(f[3]));
        }
        setVirtualPorts(entries);
        // "CARVET a-carvet" becomes the row "CARVET / <dir>/a-carvet". The directory is new on
        // each run, so full rows cannot stand in the data table.
        QStringList expectedRows;
        for (const QString& e : expectedOrder)
            expectedRows.append(e.section(' ', 0, 0) + " / " + dir.filePath(e.section(' ', 1, 1)));

        Shell shell;

        QCOMPARE(visibleTabTexts(shell.widget<QTabWidget>("tabWidget_2")),
                 (QStringList{"Sensor Config", "Data Visualization", "Wireless Connectivity",
                              "Saved measures", "Update program"}));
        QVERIFY(!shell.workingAreaShown());
        QCOMPARE(shell.deviceRows(), expectedRows);
        // With no board, both the selection and the model stay empty. Otherwise start-up selects
        // the first row by itself, and the model takes its name and port without any click.
        if (expectedRows.isEmpty()) {
            QVERIFY(shell.selectedRows().isEmpty());
            QCOMPARE(shell.model.BOARD_NAME, QString());
            QCOMPARE(shell.model.COM_PORT_SELECTED, QString());
        } else {
            QCOMPARE(shell.selectedRows(), QStringList{expectedRows.front()});
            QCOMPARE(shell.model.BOARD_NAME, expectedOrder.front().section(' ', 0, 0));
            QCOMPARE(shell.model.COM_PORT_SELECTED, dir.filePath(expectedOrder.front().section(' ', 1, 1)));
        }
        // The debug line and the progress bar reach these states only as events run, hence the
        // retrying comparisons.
        QTRY_COMPARE(shell.debugText(), REFRESHED);
        QTRY_COMPARE(shell.progressBar()->value(), 100);
        // isHidden() tells whether the button itself was hidden. isVisible() would be false anyway
        // while its page is not the current tab.
        QVERIFY(shell.widget<QPushButton>("pushButton_templateExcel")->isHidden());
        QVERIFY(shell.widget<QPushButton>("pushButton_validerExcel")->isHidden());
        QCOMPARE(shell.view.windowTitle(), QStringLiteral("Ostrell"));
        // The build's revision in the firmware's form (tag, commits since, short
        // hash); the project's version when the sources had no tag; the
        // fallback with neither.
        const QString revision = shell.widget<QLabel>("label_98")->text();
        QCOMPARE(revision, GIT_SOFTWARE_REVISION());
        // "v1.2-3-0a1b2c4" matches: tag "v1.2", 3 commits, then the hash. A hash with a "g" before
        // it would not, as "g" is no hexadecimal digit. The second pattern takes "1.4.2" but not
        // "v1.4.2".
        static const QRegularExpression described(QStringLiteral("^\\S+-[0-9]+-[0-9a-f]{4,40}$"));
        static const QRegularExpression version(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
        QVERIFY2(revision == UNKNOWN_REVISION_TEXT || described.match(revision).hasMatch() ||
                     version.match(revision).hasMatch(),
                 qPrintable(revision));
    }

    void connectSuccess() {
        SimulatedBoard pelorn;
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB)});
        Shell shell;
        // The signals are noted in one list as they are emitted, so the comparison checks their
        // order as well as their presence. The slots run within clickConnect(), which is why
        // nothing waits before comparing.
        QStringList order;
        ViewModel* vm = &shell.viewModel;
        connect(vm, &ViewModel::signal_DebugText, this, [&](const QString& t) { order << "text: " + t; });
        connect(vm, &ViewModel::signal_EnableAllPanels, this,
                [&](bool on) { order << QString("panels: %1").arg(on); });
        connect(vm, &ViewModel::signal_SetupSensorConfig, this, [&] { order << "setup config"; });
        connect(vm, &ViewModel::signal_SetupReadMeasureConfig, this,
                [&] { order << "setup saved measures"; });

        shell.clickConnect();

        // The working area is enabled before the two set-up signals.
        // failureInSetupHandler_emitterCarriesOn() depends on that order: a set-up failure must
        // find the area shown and hide it.
        QCOMPARE(order,
                 (QStringList{"text: " + OPENED, "panels: 1", "setup config", "setup saved measures"}));
        QVERIFY(shell.model.serial.isOpen());
        QVERIFY(shell.workingAreaShown());
        QCOMPARE(visibleTabTexts(shell.widget<QTabWidget>("tabWidget_2")).size(), 5);
        DebugLineRecorder shown(shell.debugLine());
        QVERIFY(shown.waitFor(OPENED));
    }

    // The first size fits the screen's free area, frame included.
    void initialSize_fitsTheScreen_data() {
        // Each expected size is the smaller of the default, 1455 x 762, and the free area less 16
        // x 40. So 1366 x 728 gives 1350 x 688. The last row is the exact limit: 1471 - 16 = 1455
        // and 802 - 40 = 762.
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("desktop screen") << QSize(1920, 1040) << QSize(1455, 762);
        QTest::newRow("1366 x 768 laptop with a task bar") << QSize(1366, 728) << QSize(1350, 688);
        QTest::newRow("1280 x 720 screen") << QSize(1280, 720) << QSize(1264, 680);
        QTest::newRow("just room for the default") << QSize(1471, 802) << QSize(1455, 762);
    }
    void initialSize_fitsTheScreen() {
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        QCOMPARE(View::initialSize(available), expected);
    }

    void window_startsWithinTheScreen() {
        Shell shell;
        const QRect available = shell.view.screen()->availableGeometry();
        // A window's layout does not let it go below its minimum size hint, so the expected size
        // is raised to that hint wherever initialSize() asks for less.
        const QSize expected = View::initialSize(available.size()).expandedTo(shell.view.minimumSizeHint());
        QCOMPARE(shell.view.size(), expected);
        // The test screen is narrower than the default; the pages scroll instead.
        QVERIFY(shell.view.width() <= available.width());
    }

    // Activating a row connects that row's board, as the Connect button does.
    void activatedRowConnects_data() {
        // Enter is the keypad's key and Return the main one; Qt gives them different codes, so
        // each has its own row.
        QTest::addColumn<QString>("gesture");
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Return") << "Return";
    }
    void activatedRowConnects() {
        QFETCH(QString, gesture);
        SimulatedBoard pelorn;
        SimulatedBoard carvet(QStringList{"--kind", "CARVET", "--pcb", "4.2"});
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB), carvet.virtualPortEntry(CARVET_USB)});
        Shell shell;
        // indexOf() gives -1 when the row is missing; the check below stops the test before that
        // reaches index().
        const int carvetRow = shell.deviceRows().indexOf("CARVET / " + carvet.path());
        QVERIFY(carvetRow >= 0);
        QVERIFY(!shell.workingAreaShown());
        QListView* list = shell.deviceList();
        const QModelIndex row = list->model()->index(carvetRow, 0);

        if (gesture == QLatin1String("double-click")) {
            // visualRect() is in the viewport's coordinates, so the mouse events go to the
            // viewport and not to the list around it.
            const QPoint at = list->visualRect(row).center();
            // A double-click is a press and release, then a double-click event.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            // A key acts on the current row, not on a position, so the list takes the focus and
            // the row is selected before the key is sent.
            list->setFocus();
            shell.selectRow(carvetRow);
            QTest::keyClick(list, gesture == QLatin1String("Enter") ? Qt::Key_Enter : Qt::Key_Return);
        }

        QVERIFY(shell.workingAreaShown());
        QVERIFY(shell.model.serial.isOpen());
        // Start-up had already selected a row, so the port and the connected name are checked to
        // show that the activated row's board is the one connected.
        QCOMPARE(shell.model.COM_PORT_SELECTED, carvet.path());
        QCOMPARE(shell.model.connectedBoardName, QStringLiteral("CARVET"));
    }

    void connectFailure_data() {
        QTest::addColumn<QString>("virtualPorts");
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("port");
        // Listed (its path exists) but no terminal.
        QTest::newRow("port that cannot be opened") << "/dev/null=239A:800C"
                                                    << "PELORN"
                                                    << "/dev/null";
        QTest::newRow("nothing ever selected") << ""
                                               << ""
                                               << "";
    }
    void connectFailure() {
        QFETCH(QString, virtualPorts);
        QFETCH(QString, board);
        QFETCH(QString, port);
        // The row holds the variable's whole text, an entry or nothing, so it is written as it
        // stands. It must be set before the Shell is built.
        qputenv("OSTRELL_VIRTUAL_PORTS", virtualPorts.toUtf8());
        Shell shell;
        QTRY_COMPARE(shell.progressBar()->value(), 100); // the start-up pulse is over
        DebugLineRecorder shown(shell.debugLine());
        // Attached once the bar has settled at 100, so that `values` holds only what the failed
        // Connect sets.
        ProgressRecorder pulse(shell.progressBar());

        shell.clickConnect();

        QVERIFY(QTest::qWaitFor([&] { return indexOfShown(shown, OPEN_FAILED_HEAD) >= 0; }, 15000));
        const QString message = shown.texts[indexOfShown(shown, OPEN_FAILED_HEAD)];
        // Only the length is checked: a reason must follow the heading, whatever its wording.
        QVERIFY2(message.size() > OPEN_FAILED_HEAD.size(),
                 qPrintable(message)); // the platform's reason follows
        // The bar goes to 50 for the attempt and back to 0 on failure; a 100 in between would fail
        // the comparison.
        QTRY_COMPARE(pulse.values, (QList<int>{50, 0}));
        // The selection outlives the failure: the name and port remain those of the chosen row, or
        // empty when there was none.
        QCOMPARE(shell.model.BOARD_NAME, board);
        QCOMPARE(shell.model.COM_PORT_SELECTED, port);
        QVERIFY(!shell.workingAreaShown());
        QVERIFY(!shell.model.serial.isOpen());
    }

    void connectFailureWhileConnected_keepsWorkingArea() {
        SimulatedBoard pelorn;
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB), "/dev/null=239A:800E"});
        Shell shell;
        // The test relies on exactly two rows: `1 - pelornRow` below turns 0 into 1 and 1 into 0,
        // which is the other row.
        QCOMPARE(shell.deviceRows().size(), 2);
        const int pelornRow = shell.deviceRows().indexOf("PELORN / " + pelorn.path());
        shell.selectRow(pelornRow);
        shell.clickConnect();
        QVERIFY(shell.workingAreaShown());
        DebugLineRecorder shown(shell.debugLine());

        shell.selectRow(1 - pelornRow);
        shell.clickConnect();

        QVERIFY(QTest::qWaitFor([&] { return indexOfShown(shown, OPEN_FAILED_HEAD) >= 0; }, 15000));
        // A port that fails to open is reported on the debug line and leaves the working area as
        // it was, whereas a failure that reaches the handler hides it.
        QVERIFY(shell.workingAreaShown());
        // BOARD_NAME follows the selected row, even though that board was never connected.
        QCOMPARE(shell.model.BOARD_NAME, QStringLiteral("CARVET"));
        // Opening another port closes the one that was open.
        QVERIFY(!shell.model.serial.isOpen());
    }

    // A failure in one set-up handler ends that handler only: Connect goes on
    // to set up the saved measures page.
    void failureInSetupHandler_emitterCarriesOn() {
        SimulatedBoard pelorn;
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB)});
        Shell shell;
        bool savedMeasuresSetUp = false;
        // Connected after the Shell was built, so this slot comes after those the window connected
        // to the same signal while it was being built.
        connect(&shell.viewModel, &ViewModel::signal_SetupSensorConfig, this,
                guarded([] { throw ProtocolError("Missing key: PCB"); }));
        connect(&shell.viewModel, &ViewModel::signal_SetupReadMeasureConfig, this,
                [&] { savedMeasuresSetUp = true; });
        DebugLineRecorder shown(shell.debugLine());

        shell.clickConnect();

        QVERIFY(savedMeasuresSetUp);
        // Connect had shown the area before it emitted the set-up signals, so it is the failure
        // handler that hid it again.
        QVERIFY(!shell.workingAreaShown());
        QVERIFY(shown.waitFor(QStringLiteral("Exception non gérée : ProtocolError: Missing key: PCB")));
        // waitFor() has seen this text, so its index is valid. The opening message was queued
        // first and has to come first on the line.
        const int failedAt =
            shown.texts.indexOf(QStringLiteral("Exception non gérée : ProtocolError: Missing key: PCB"));
        QVERIFY(shown.texts.indexOf(OPENED) < failedAt);
    }

    void handlerAfterHangUp_data() {
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("exchange run from the event loop") << false;
        QTest::newRow("exchange run by a worker task") << true;
    }
    void handlerAfterHangUp() {
        QFETCH(bool, fromWorker);
        QTemporaryDir dir;
        // A fixed link name lets the board come back under the path the window already lists, so
        // the second Connect needs no new selection.
        const QString link = dir.filePath("pelorn");
        SimulatedBoard pelorn({"--link", link});
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB)});
        Shell shell;
        DebugLineRecorder shown(shell.debugLine());
        shell.clickConnect();
        QVERIFY(shell.workingAreaShown());

        // Set after Connect, so that the exchange below meets the fault and not the opening of the
        // port.
        pelorn.control("fault hangup times=1");
        Model* model = &shell.model;
        // What is read is dropped; only the failure matters. The pointer is captured by value and
        // refers into `shell`, so a worker must be done before the Shell goes, which the wait on
        // the pool below sees to.
        auto exchange = [model] { model->serial.readDefaultParameters(); };
        // A pool thread has nothing above the task to catch an exception, so the task wraps itself
        // in runGuarded(). The queued call is left bare, and its failure is caught at event
        // dispatch.
        if (fromWorker)
            QThreadPool::globalInstance()->start([exchange] { runGuarded(exchange); });
        else
            QMetaObject::invokeMethod(this, exchange, Qt::QueuedConnection);

        QVERIFY(QTest::qWaitFor([&] { return indexOfShown(shown, SERIAL_HEAD) >= 0; }, 15000));
        QVERIFY(!shell.workingAreaShown());
        // The worker has to be finished before Connect is clicked again, so that no old exchange
        // is still using the serial link.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));

        // The board is back under the same name: Connect again and go on.
        const int failedAt = indexOfShown(shown, SERIAL_HEAD);
        // exists() follows the link and is false while its target is gone. A new QFileInfo is made
        // on each try because the object may keep an earlier answer.
        QTRY_VERIFY(QFileInfo(link).exists());
        shell.clickConnect();
        QVERIFY(shell.workingAreaShown());
        // The first Connect may have put the same text on the line earlier, so the search starts
        // after the failure. With the failure at index 1, a match at 0 is ignored; with no later
        // match, the -1 is not above `failedAt` and the wait goes on.
        QVERIFY(QTest::qWaitFor([&] { return indexOfShown(shown, OPENED, failedAt + 1) > failedAt; }, 15000));
        // A whole read after the second Connect shows that the link carries data again, not just
        // that the port opened.
        QCOMPARE(shell.model.serial.readDefaultParameters().PCB_revision, QStringLiteral("3.7"));
    }

    void queuedMessages_shownInOrderEachAtLeastOneSecond() {
        Shell shell;
        // Waits until the start-up text is on the line, so that the recorder sees the three
        // messages and nothing else.
        QTRY_COMPARE(shell.debugText(), REFRESHED);
        DebugLineRecorder shown(shell.debugLine());
        const QStringList messages{"first", "second", "third"};
        for (const QString& m : messages)
            shell.view.userInteraction().setDebugText(m);

        QVERIFY(shown.waitFor("third", 15000));

        QCOMPARE(shown.texts, messages);
        // A text is shown until the next one starts, so each time is the difference between two
        // neighbours: three messages give two intervals. The last has no successor and is checked
        // separately below.
        for (int i = 1; i < shown.texts.size(); ++i)
            QVERIFY2(shown.shownAtMs[i] - shown.shownAtMs[i - 1] >= 1000,
                     qPrintable(QString("%1 shown for %2 ms")
                                    .arg(shown.texts[i - 1])
                                    .arg(shown.shownAtMs[i] - shown.shownAtMs[i - 1])));
        // The last message stays on the line.
        QTest::qWait(1100);
        // The wait is longer than the one-second minimum, so a line that cleared itself after a
        // message's turn would be caught here.
        QCOMPARE(shell.debugText(), QStringLiteral("third"));
    }

    void closeWithTenQueuedMessages_endsPromptly() {
        SimulatedBoard pelorn;
        setVirtualPorts({pelorn.virtualPortEntry(PELORN_USB)});
        Shell shell;
        shell.clickConnect();
        QVERIFY(shell.model.serial.isOpen());
        DebugLineRecorder shown(shell.debugLine());
        QStringList queued;
        // At one second or more each, ten messages would hold the line for about ten seconds;
        // closing must not wait for them.
        for (int i = 1; i <= 10; ++i) {
            queued << QString("message %1").arg(i);
            shell.view.userInteraction().setDebugText(queued.back());
        }

        // How long closing takes is measured in bench/ (bench_link_busy).
        QVERIFY(shell.view.close());

        // Checked straight after close() with no waiting, so the message queue and the port must
        // both have been shut down by the time it returns.
        QVERIFY(!shell.view.userInteraction().debugZone().isRunning());
        QVERIFY(!shell.model.serial.isOpen());
        // What was still queued is dropped, not shown later.
        QTest::qWait(1200);
        // The wait above outlasts one message's turn, so a queue that was still alive would have
        // shown something by now. Even the first of the ten must not appear.
        for (const QString& m : queued)
            QVERIFY2(!shown.texts.contains(m), qPrintable(m));
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // main() is written out instead of using QTEST_MAIN because the tests need this application
    // class: the queued exchange in handlerAfterHangUp() fails inside event dispatch. It is built
    // before any widget, as Qt requires.
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstMainWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindow.moc"
