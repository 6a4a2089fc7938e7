// The two checks of the Wireless page in the real main window, against the
// simulated board and the simulated check service: what the tabs show while
// and after a check runs, that the board is held meanwhile, and that the
// service's token shows nowhere. The device check's saved report, and a
// board pulled out during a device check.

#include "addOns/ui/WaitingSpinner.h"
#include "common/CheckService.h"
#include "common/ConsoleRecorder.h"
#include "common/SimulatedBoard.h"
#include "view/CheckDeviceView.h"
#include "view/CheckGatewayView.h"
#include "view/FileDialogAnswer.h"
#include "view/ShellFixture.h"
#include "view/WirelessConfigView.h"
#include "view/link/UnplugBench.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/CheckGatewayViewModel.h"
#include "viewModel/wireless/DeviceCheckReport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <memory>

namespace {
// The simulated service is told about its device under this value, and the tests expect the same
// value in the device block and in the report's file name. The board must therefore report it too.
const QString DEV_EUI = QStringLiteral("0011223344556677");
// Sixteen digits, the length the gateway check accepts. The row that cuts it to fifteen relies on
// this to get an entry that is refused.
const QString GATEWAY_EUI = QStringLiteral("a840411d2f8c4150");
// Looked for on the console by the closing test, where it tells a query that was stopped from one
// that ran into its own time limit.
const QString QUERY_STOPPED_TEXT = QStringLiteral("Une erreur s'est produite : the query was stopped");

// The picture a result slot shows, as the view scales it.
QImage picture(const char* file, QLabel* slot) {
    // The slot's size is read at the moment of the comparison, so this has to run while the slot
    // still has the size the view scaled for. Another scaling mode here would give other pixels,
    // and shows() would fail on a correct picture.
    return QPixmap(CURRENT_DIRECTORY() + "/addOns/images/" + file)
        .scaled(slot->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .toImage();
}
bool shows(QLabel* slot, const char* file) {
    const QPixmap shown = slot->pixmap(Qt::ReturnByValue);
    // The null test comes first because a picture file that fails to load also gives a null image.
    // Two null images compare equal, so an empty slot would otherwise pass as showing that file.
    return !shown.isNull() && shown.toImage() == picture(file, slot);
}
bool empty(QLabel* slot) {
    return slot->pixmap(Qt::ReturnByValue).isNull();
}

// A connected simulated Pelorn in the main window.
struct Page {
    // Declared before the shell so that it is destroyed after it: the window goes while the board
    // it is connected to still exists.
    SimulatedBoard board;
    std::unique_ptr<Shell> shell;

    Page() {
        // The number is the board's answer delay in milliseconds. With 0 the checks run as fast as
        // the link allows, and a test that needs a check to last sends its own value afterwards.
        board.control("wireless ok 0");
        // The simulated port has to be in the list before the window is built and Connect is
        // clicked, so the order of these steps matters.
        setVirtualPorts({board.virtualPortEntry(PELORN_USB)});
        shell = std::make_unique<Shell>();
        shell->clickConnect();
    }
    // These accessors look the widget up by object name at each call, so a widget renamed in the
    // form has to be renamed here as well. Nothing is cached, which lets a test call them at any
    // point of a check.
    QPushButton* checkConnection() { return shell->widget<QPushButton>("pushButton_9"); }
    QLabel* status() { return shell->widget<QLabel>("label_51"); }
    QLabel* deviceBlock() { return shell->widget<QLabel>("label_45"); }
    QLabel* gatewayBlock() { return shell->widget<QLabel>("label_47"); }
    QLabel* merivaneBlock() { return shell->widget<QLabel>("label_49"); }
    QLabel* deviceGatewaySlot() { return shell->widget<QLabel>("label_39"); }
    QLabel* gatewayMerivaneSlot() { return shell->widget<QLabel>("label_43"); }
    CheckDeviceView& deviceView() { return shell->view.wirelessConfigView().checkDeviceView(); }
    CheckGatewayView& gatewayView() { return shell->view.wirelessConfigView().checkGatewayView(); }
    QPushButton* check() { return shell->widget<QPushButton>("pushButton"); }
    QTextEdit* gatewayEntry() { return shell->widget<QTextEdit>("textEdit_21"); }
    QLabel* gatewayStatus() { return shell->widget<QLabel>("label_54"); }
    QLabel* lastSeenLine() { return shell->widget<QLabel>("label_56"); }
    QLabel* gatewaySlot() { return shell->widget<QLabel>("label_55"); }
    QPushButton* saveReport() { return shell->widget<QPushButton>("pushButton_SaveReport"); }

    // The end of a check is read from its button, which the click greys out before it returns; if
    // it did so later, the wait would succeed at once on a check that had not begun. The wait runs
    // the event loop, so the workers' results reach the page meanwhile. It returns false after 20
    // s.
    bool runDeviceCheck() {
        checkConnection()->click();
        return QTest::qWaitFor([&] { return checkConnection()->isEnabled(); }, 20000);
    }
    // Replaces the whole entry before clicking, so nothing typed by an earlier call remains. An
    // entry refused without a query may have its button enabled again already, in which case the
    // wait returns at once.
    bool runGatewayCheck(const QString& typed) {
        gatewayEntry()->setPlainText(typed);
        check()->click();
        return QTest::qWaitFor([&] { return check()->isEnabled(); }, 20000);
    }
};
} // namespace

// One service process and one console recorder serve all the tests, while each test builds its own
// window and board. What a test changes in the service therefore outlives it, and init() has to
// undo it.
class TstWirelessChecks : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckService> service;
    // Created after the service and dropped in cleanupTestCase(). Tests read it to see what went
    // to the console, which the tabs themselves do not show.
    std::unique_ptr<ConsoleRecorder> console;

private slots:
    void initTestCase() {
        service = std::make_unique<CheckService>();
        // Read once, when the window builds its pages.
        service->exportEnvironment();
        // Started before the first test, so the output of each window built later is recorded.
        console = std::make_unique<ConsoleRecorder>();
    }
    // Qt Test calls this before each test function and also before each data row, so a row that
    // sets "null" or "probe off" does not affect the next one.
    void init() {
        service->control("fault none");
        service->control("probe on");
        service->control("hold off");
        // Lets go of answers a previous test left held, as the closing test does. Holding is
        // switched off first, so that new queries are not caught in turn.
        service->control("release");
        service->control("device " + DEV_EUI + " on-time");
        service->control("project Viaduct North");
        // Cleared after the other commands, so the request counts compared in the tests start from
        // zero for each row.
        service->clearLog();
        console->clear();
    }
    // The token is searched once, after the last test: in what the recorder holds, before it is
    // dropped, and in the service's output.
    void cleanupTestCase() {
        QVERIFY(!console->text().contains(CheckService::TOKEN));
        console.reset();
        QVERIFY(!service->allOutput().contains(CheckService::TOKEN));
    }

    // Pressing the button: greyed out, slots and blocks emptied, processing
    // status, the first spinner turning; the board is held until its steps
    // are over. At the end, the whole road.
    void checkDevice_roadComplete() {
        Page page;
        // Replaces the delay of 0 set by Page. With 600 ms for an answer, the check is surely
        // still on its first step while the lines below look at the page and click another button.
        page.board.control("wireless ok 600");
        page.checkConnection()->click();

        // Nothing runs the event loop between the click and these comparisons, so the click itself
        // must have put the page in this state. Work moved to a queued call would make them fail.
        QVERIFY(!page.checkConnection()->isEnabled());
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::PROCESSING));
        QCOMPARE(page.status()->font().pointSize(), CheckDeviceView::STATUS_POINT_SIZE);
        QVERIFY(page.deviceView().isDeviceGatewaySpinnerActive());
        QVERIFY(empty(page.deviceGatewaySlot()) && empty(page.gatewayMerivaneSlot()));
        QCOMPARE(page.deviceBlock()->text(), "<b>DevEUI:</b> " + DEV_EUI + "<br>Try: 1/3");
        // Default-built structures give the text of a block that has no answer yet, so the block
        // must have lost whatever an earlier check wrote.
        QCOMPARE(page.gatewayBlock()->text(), gatewayBlockText(ServerTextStruct()));
        QCOMPARE(page.merivaneBlock()->text(), merivaneBlockText(MerivaneTextStruct()));
        // Another page's board action meanwhile is refused at once.
        page.shell->widget<QPushButton>("pushButton_readConfig")->click();
        QVERIFY(page.shell->workingAreaShown());
        // The refusal reaches the debug text through the event loop, hence the wait. It names the
        // job holding the board, which shows that the device check is the one in the way.
        QVERIFY(QTest::qWaitFor(
            [&] { return page.shell->debugText().startsWith("Board busy: checking the device"); }, 20000));

        QVERIFY(QTest::qWaitFor([&] { return page.checkConnection()->isEnabled(); }, 20000));
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::SUCCESS));
        QCOMPARE(page.deviceBlock()->text(),
                 "<b>DevEUI:</b> " + DEV_EUI +
                     "<br><span style=\"color: green;\"><b>Join request Success</b></span>");
        // The "2" is the first digit of the year. As it follows the caption directly, with no red
        // span between them, this also proves that the time was judged recent enough; the late
        // case below has the span.
        QVERIFY(page.gatewayBlock()->text().startsWith(
            "<b>LoraWan provider:</b> Chirpstack<br><b>Last seen:</b> 2"));
        QVERIFY(page.gatewayBlock()->text().endsWith("<b>RSSI:</b> -97<br><b>SNR:</b> 7.25<br>"));
        QVERIFY(page.merivaneBlock()->text().startsWith(
            "<b>Found on project:</b> Viaduct North<br><b>Found on site:</b> Pier 3<br><b>Last seen:</b> 2"));
        QCOMPARE(page.gatewayBlock()->font().pointSize(), CheckDeviceView::BLOCK_POINT_SIZE);
        QCOMPARE(page.merivaneBlock()->font().pointSize(), CheckDeviceView::BLOCK_POINT_SIZE);
        QVERIFY(shows(page.deviceGatewaySlot(), "Good.png") && shows(page.gatewayMerivaneSlot(), "Good.png"));
        QVERIFY(!page.deviceView().isDeviceGatewaySpinnerActive());
        QVERIFY(!page.deviceView().isGatewayMerivaneSpinnerActive());
        // The board must be free once the button is back, or the next action on any page would be
        // refused as busy.
        QVERIFY(page.shell->model.serial.busyJob().isEmpty());
    }

    // The failed outcomes as the tab shows them.
    void checkDevice_failures_data() {
        // One word for each attempt, in order. "fail fail fail" uses up the three attempts of a
        // check, while "ok" succeeds at the first.
        QTest::addColumn<QString>("join");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("device");
        QTest::addColumn<StatusTextEnum>("status");
        QTest::addColumn<QString>("deviceGateway"); // picture, or empty
        QTest::addColumn<QString>("gatewayMerivane");
        QTest::addColumn<QString>("gatewayBlockStart");
        QTest::addColumn<QString>("merivaneBlockEnd");
        // The steps after the join are not run, so the second slot stays empty instead of showing
        // a failure, and both blocks keep their texts without an answer.
        QTest::newRow("join failed three times")
            << "fail fail fail"
            << "on"
            << "on-time" << StatusTextEnum::FAILED_GATEWAY_OR_SENSOR << "Wrong.png"
            << "" << gatewayBlockText(ServerTextStruct()) << merivaneBlockText(MerivaneTextStruct());
        // The join and the test uplink have passed by the time the probe fails, so the first slot
        // shows success. The second part of the road was never tested and its slot stays empty,
        // but both blocks say that nothing could be reached.
        QTest::newRow("no internet")
            << "ok"
            << "off"
            << "on-time" << StatusTextEnum::FAILED_INTERNET_CONNECTION << "Good.png"
            << ""
            << "<span style=\"color: red;\"><b>Cannot communicate with Gateway</b></span>"
            << "<span style=\"color: red;\"><b>Cannot communicate with Merivane</b></span>";
        QTest::newRow("service query failed") << "ok"
                                              << "on"
                                              << "null" << StatusTextEnum::FAILED_ROAD_CHECKER << "Good.png"
                                              << "Wrong.png"
                                              << "<b>LoraWan provider:</b> <span style=\"color: "
                                                 "red;\"><b>Error</b></span><br><b>Last seen:</b> <br>"
                                              << "<b>Last seen:</b> <br>";
        // The service answers normally here and only the age of the value fails. The time is still
        // shown, but inside a red span, and the verdict is the same as for a failed query.
        QTest::newRow("last value late")
            << "ok"
            << "on"
            << "late" << StatusTextEnum::FAILED_ROAD_CHECKER << "Good.png"
            << "Wrong.png"
            << "<b>LoraWan provider:</b> Chirpstack<br><b>Last seen:</b> <span style=\"color: red;\">2"
            << "</span><br>";
        QTest::newRow("no last value") << "ok"
                                       << "on"
                                       << "no-values" << StatusTextEnum::FAILED_ROAD_CHECKER << "Good.png"
                                       << "Wrong.png"
                                       << "<b>LoraWan provider:</b> Chirpstack<br>"
                                       << "<b>Last seen:</b> <span style=\"color: red;\">Error</span><br>";
    }
    void checkDevice_failures() {
        QFETCH(QString, join);
        QFETCH(QString, probe);
        QFETCH(QString, device);
        QFETCH(StatusTextEnum, status);
        QFETCH(QString, deviceGateway);
        QFETCH(QString, gatewayMerivane);
        QFETCH(QString, gatewayBlockStart);
        QFETCH(QString, merivaneBlockEnd);
        Page page;
        // Only the join is scripted. The test uplink keeps the success set by Page, so a row
        // cannot fail there by accident.
        page.board.control("wireless join " + join);
        service->control("probe " + probe);
        service->control("device " + DEV_EUI + " " + device);

        QVERIFY(page.runDeviceCheck());
        QCOMPARE(page.status()->text(), statusText(status));
        // An empty file name in the row means that the slot must show nothing, which is a
        // different outcome from showing the failure picture.
        for (const auto& [slot, file] : {std::pair{page.deviceGatewaySlot(), deviceGateway},
                                         std::pair{page.gatewayMerivaneSlot(), gatewayMerivane}})
            QVERIFY(file.isEmpty() ? empty(slot) : shows(slot, file.toLatin1().constData()));
        // The blocks contain times that change at each run, so only a fixed start or end is
        // compared. On a failure the whole text is printed, as the row alone would not tell what
        // was shown.
        QVERIFY2(page.gatewayBlock()->text().startsWith(gatewayBlockStart),
                 qPrintable(page.gatewayBlock()->text()));
        QVERIFY2(page.merivaneBlock()->text().endsWith(merivaneBlockEnd),
                 qPrintable(page.merivaneBlock()->text()));
        // Compared as an equality, so the line must be there when the probe is off and must be
        // missing in the other rows.
        QCOMPARE(console->lines().contains("Computer does not have internet"), probe == "off");
        // All the feedback stays in the tab.
        QVERIFY(!page.shell->debugText().contains("check", Qt::CaseInsensitive));
    }

    // A check after one whose join failed: each step's result is handled
    // once, so one test uplink and one service query follow.
    void checkDevice_afterAFailedJoin_oneOfEachStep() {
        Page page;
        // The three failures use up the first check. The script is then spent, and the second
        // check joins at its first attempt without a new command to the board.
        page.board.control("wireless join fail fail fail");
        QVERIFY(page.runDeviceCheck());
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::FAILED_GATEWAY_OR_SENSOR));
        // Drops the three join commands of the first check, so the list compared below holds the
        // second check alone.
        page.board.clearReceived();

        QVERIFY(page.runDeviceCheck());
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::SUCCESS));
        QCOMPARE(page.board.receivedCommands(),
                 (QStringList{"check wireless connection init", "check wireless connection send"}));
        // The service log was not cleared between the two checks. The first one stopped at the
        // join and never reached the service, so the single request is the second check's.
        QCOMPARE(service->requests().size(), 1);
    }

    // Names from the service and the board are shown as characters; a new
    // set-up shows the new DevEUI with the last check's status.
    void checkDevice_escapedTextsAndNewSetup() {
        Page page;
        // A label would read this text as markup: it would turn the x bold and try to load an
        // image. The block adds tags of its own, so the names have to be escaped before they are
        // put into it.
        service->control("project <b>x</b><img src=y>");
        QVERIFY(page.runDeviceCheck());
        QVERIFY(page.merivaneBlock()->text().startsWith(
            "<b>Found on project:</b> &lt;b&gt;x&lt;/b&gt;&lt;img src=y&gt;<br>"));

        SendingParameters other;
        other.sendingMode = 0;
        other.devEui = QStringLiteral("<i>FFFF</i>");
        // Called directly, without a new check. Only the DevEUI changes in the block; the join
        // result beside it comes from the check that has just ended.
        page.shell->view.wirelessConfigView().setup(BoardName::PELORN, other);
        QCOMPARE(page.deviceBlock()->text(),
                 "<b>DevEUI:</b> &lt;i&gt;FFFF&lt;/i&gt;<br><span style=\"color: green;\"><b>Join request "
                 "Success</b></span>");
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::SUCCESS));
    }

    // The last check's report, saved from the tab into a chosen folder:
    // named by the board's DevEUI and the check's start, each step with its
    // attempts, the service's answers and the verdict. The button waits for
    // a check to end. Neither the token nor the board's AppKey is written.
    void checkDevice_report_data() {
        QTest::addColumn<QString>("join");
        QTest::addColumn<QString>("send");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("lines"); // the start of a line each
        // Each expected text is compared with the start of a line, so times can be given as "20",
        // the century, and a verdict can be cut before its explanation. The order of the lines is
        // not checked.
        QTest::newRow("road complete") << "ok"
                                       << "ok"
                                       << "on"
                                       << "on-time"
                                       << QStringList{"Join request: success, 1 attempt",
                                                      "Test uplink: success, 1 attempt",
                                                      "Internet probe: success, 1 attempt",
                                                      "Check service query: success, 1 attempt",
                                                      "LoRaWAN provider: Chirpstack",
                                                      "Network server last seen: 20",
                                                      "RSSI: -97",
                                                      "SNR: 7.25",
                                                      "Project: Viaduct North",
                                                      "Site: Pier 3",
                                                      "Sensor type: PELORN",
                                                      "Merivane last value: temperature = 21.5 at 20",
                                                      "Merivane last value: temperature = 21.25 at 20",
                                                      "Device to gateway: SUCCESS",
                                                      "Gateway to Merivane: SUCCESS",
                                                      "Verdict: SUCCESS (Success)"};
        // The words "fail ok" make the first join fail and the second succeed, which the report
        // counts as 2 attempts. The late value then fails only the second half of the road.
        QTest::newRow("joined at the second attempt, last value late")
            << "fail ok"
            << "ok"
            << "on"
            << "late"
            << QStringList{"Join request: success, 2 attempts", "Check service query: success, 1 attempt",
                           "Gateway to Merivane: FAIL",
                           "Verdict: FAILED_ROAD_CHECKER (Failed: Error on road, please retry)"};
        QTest::newRow("join failed three times")
            << "fail fail fail"
            << "ok"
            << "on"
            << "on-time"
            << QStringList{
                   "Join request: failed, 3 attempts",
                   "Test uplink: not run",
                   "Internet probe: not run",
                   "Check service query: not run",
                   "Check service answer: none",
                   "Device to gateway: FAIL",
                   "Gateway to Merivane: CLEAR",
                   "Verdict: FAILED_GATEWAY_OR_SENSOR (Failed: Gateway or sensor is not working correclty. "
                   "Please enter your Gateway EUI to check it)"};
        QTest::newRow("uplink failed three times")
            << "ok"
            << "fail fail fail"
            << "on"
            << "on-time"
            << QStringList{
                   "Join request: success, 1 attempt", "Test uplink: failed, 3 attempts",
                   "Verdict: FAILED_SENSOR_COVERAGE (Failed: Sensor not detected by gateway. Please verify "
                   "your sensor coverage)"};
        // The probe is not repeated: one failure ends the check, unlike the join and the uplink
        // with their three attempts. The first half of the road still counts as a success.
        QTest::newRow("no internet") << "ok"
                                     << "ok"
                                     << "off"
                                     << "on-time"
                                     << QStringList{
                                            "Internet probe: failed, 1 attempt",
                                            "Check service query: not run", "Device to gateway: SUCCESS",
                                            "Verdict: FAILED_INTERNET_CONNECTION (Failed: Verify your "
                                            "internet connection)"};
        QTest::newRow("service query failed")
            << "ok"
            << "ok"
            << "on"
            << "null"
            << QStringList{"Check service query: failed, 1 attempt", "Check service answer: none",
                           "Gateway to Merivane: FAIL", "Verdict: FAILED_ROAD_CHECKER"};
    }
    void checkDevice_report() {
        QFETCH(QString, join);
        QFETCH(QString, send);
        QFETCH(QString, probe);
        QFETCH(QString, device);
        QFETCH(QStringList, lines);
        Page page;
        QVERIFY(!page.saveReport()->isEnabled());
        page.board.control("wireless join " + join);
        page.board.control("wireless send " + send);
        service->control("probe " + probe);
        service->control("device " + DEV_EUI + " " + device);

        // Clicked here rather than through runDeviceCheck(), because the save button has to be
        // looked at while the check is running.
        page.checkConnection()->click();
        QVERIFY(!page.saveReport()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return page.checkConnection()->isEnabled(); }, 20000));
        QVERIFY(page.saveReport()->isEnabled());

        const QTemporaryDir folder;
        // The answer has to be in place before the click, since the click opens the dialog and
        // does not return until it has been answered.
        answerNextFileDialog(folder.path());
        page.saveReport()->click();
        // Listed without waiting, so the file must exist when the click returns. Only the message
        // in the debug text may come later, and it is waited for below.
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // The time is written with dashes because Windows does not allow colons in a file name.
        // The anchors at both ends leave no room for a suffix, such as a number added to avoid a
        // clash.
        const QRegularExpression name("^device-check_" + DEV_EUI +
                                      R"(_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.txt$)");
        QVERIFY2(name.match(files.first()).hasMatch(), qPrintable(files.first()));
        const QString path = folder.filePath(files.first());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return page.shell->debugText() == "Check report saved to " + QDir::toNativeSeparators(path);
            },
            20000));

        QFile file(path);
        // Opened without text mode, so line ends are read as they were written and the split on
        // "\r\n" below works the same on each platform.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString appKey = page.shell->model.lastSendingParameters.appKey;
        // The search for the key in the report only means something if the board has one, so this
        // is settled first.
        QVERIFY(!appKey.isEmpty());
        QVERIFY(!bytes.contains(appKey.toUtf8()) && !bytes.contains(CheckService::TOKEN.toUtf8()));
        const QStringList written = QString::fromUtf8(bytes).split("\r\n");
        QCOMPARE(written.first(), QStringLiteral("Device check report"));
        QVERIFY(written.contains("DevEUI: " + DEV_EUI));
        // Each caption must begin exactly one line. The rest of that line is cut off after the
        // caption, 9 characters for "Started: ", and has to parse as an ISO date and time.
        for (const QString& caption : {QStringLiteral("Started: "), QStringLiteral("Ended: ")}) {
            const QStringList found = written.filter(QRegularExpression("^" + caption));
            QCOMPARE(found.size(), 1);
            QVERIFY(QDateTime::fromString(found.first().mid(caption.size()), Qt::ISODate).isValid());
        }
        for (const QString& start : lines)
            QVERIFY2(std::any_of(written.begin(), written.end(),
                                 [&](const QString& l) { return l.startsWith(start); }),
                     qPrintable(start + "\n---\n" + written.join('\n')));
    }

    // A board pulled out during a device check: the failure is told once,
    // the step's worker stops without another attempt, the check ends with
    // its button back (and a report saying where it stopped), a check
    // started again finds the port gone without touching it, and Refresh
    // list then Connect bring the board back for a whole check.
    void checkDevice_boardUnplugged_data() {
        // The command serves twice: it selects the exchange during which the board hangs up, and
        // it is the one counted afterwards to see that no second attempt was made.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reportLine");
        QTest::newRow("during the join") << "check wireless connection init"
                                         << "Join request: stopped, 1 attempt";
        QTest::newRow("during the test uplink") << "check wireless connection send"
                                                << "Test uplink: stopped, 1 attempt";
    }
    void checkDevice_boardUnplugged() {
        QFETCH(QString, command);
        QFETCH(QString, reportLine);
        UnplugBench bench;
        // The bench brings its own window, so Page is not used here and the button is looked up in
        // the bench's shell under the same name.
        QPushButton* checkConnection = bench.shell->widget<QPushButton>("pushButton_9");
        CheckDeviceView& view = bench.shell->view.wirelessConfigView().checkDeviceView();
        const auto checkEnded = [&] {
            return QTest::qWaitFor([&] { return checkConnection->isEnabled(); }, 20000);
        };
        // The fault strikes once only. Without that limit the last check of this test, after the
        // board is plugged in again, would hang up at the same command.
        bench.board->control("fault hangup times=1 match=" + command);
        bench.board->clearReceived();

        checkConnection->click();
        QVERIFY(checkEnded());
        // The working area may still be visible when the button comes back, as the loss of the
        // board is handled separately, so it is given up to 5 s to disappear.
        QTRY_VERIFY_WITH_TIMEOUT(!bench.shell->workingAreaShown(), 5000);
        QCOMPARE(bench.board->receivedCommands().count(command), 1);
        // The report is built from the stored result, without the save dialog. The result may be
        // dereferenced only because a check has ended.
        const QString report = DeviceCheckReport::text(*view.viewModel().lastResult());
        // The line end is part of the search, so "stopped, 1 attempt" has to close its line and
        // cannot match a longer count or added words.
        QVERIFY2(report.contains(reportLine + "\r\n"), qPrintable(report));
        QVERIFY(report.contains("Verdict: " + DeviceCheckReport::VERDICT_STOPPED));
        QVERIFY(bench.shell->model.serial.busyJob().isEmpty());

        // A click that was on its way when the board went.
        guarded([&] { view.startCheckConnection(); })();
        QVERIFY(checkEnded());
        bench.checkLinkLeftAlone();

        bench.replugAndConnect();
        bench.board->clearReceived();
        checkConnection->click();
        QVERIFY(checkEnded());
        QCOMPARE(view.viewModel().lastResult()->status, StatusTextEnum::SUCCESS);
        // One join and one uplink, in that order: nothing left over from the two checks that found
        // the board gone is sent to it after the reconnection.
        QCOMPARE(bench.board->receivedCommands(),
                 (QStringList{"check wireless connection init", "check wireless connection send"}));
        // Counted over the whole test, so neither the second check on the missing port nor the
        // last one may add a message to the one for the unplugging.
        QCOMPARE(bench.failureMessagesShown(), 1);
    }

    void checkGateway_data() {
        // A number is the age in seconds of the gateway's last message; a word selects a special
        // answer.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<StatusTextEnum>("status");
        QTest::addColumn<bool>("lastSeenShown");
        QTest::addColumn<int>("requests");
        // The spaces and the line break around the identifier must be removed before the query, as
        // the service knows the gateway without them.
        QTest::newRow("heard 5 s ago, typed with spaces") << "5"
                                                          << "  " + GATEWAY_EUI + "\n"
                                                          << StatusTextEnum::SUCCESS << true << 1;
        QTest::newRow("heard 2 min ago")
            << "120" << GATEWAY_EUI << StatusTextEnum::FAILED_GATEWAY << true << 1;
        QTest::newRow("null result") << "null" << GATEWAY_EUI << StatusTextEnum::FAILED_GATEWAY_NOT_FOUND
                                     << false << 1;
        // The service does know the full identifier and would answer that it was heard 5 s ago.
        // The expected count of 0 requests shows that the length alone is enough to refuse the
        // entry, before anything is sent.
        QTest::newRow("15 digits") << "5" << GATEWAY_EUI.left(15) << StatusTextEnum::FAILED_GATEWAY_NOT_FOUND
                                   << false << 0;
    }
    void checkGateway() {
        QFETCH(QString, scenario);
        QFETCH(QString, typed);
        QFETCH(StatusTextEnum, status);
        QFETCH(bool, lastSeenShown);
        QFETCH(int, requests);
        Page page;
        service->control("gateway " + GATEWAY_EUI + " " + scenario);

        QVERIFY(page.runGatewayCheck(typed));
        QCOMPARE(page.gatewayStatus()->text(), statusText(status));
        QCOMPARE(page.gatewayStatus()->font().pointSize(), CheckGatewayView::STATUS_POINT_SIZE);
        // The two comparisons together allow only two states: a line with a time or an empty line.
        // A time must also be shown for a gateway heard too long ago, since it was found.
        QCOMPARE(page.lastSeenLine()->text().startsWith("Last seen: 20"), lastSeenShown);
        QCOMPARE(page.lastSeenLine()->text().isEmpty(), !lastSeenShown);
        QVERIFY(shows(page.gatewaySlot(), status == StatusTextEnum::SUCCESS ? "Good.png" : "Wrong.png"));
        QCOMPARE(service->requests().size(), requests);

        // Again: the line empties and the status is processing until the answer.
        service->control("fault slow 500");
        page.check()->click();
        QVERIFY(page.lastSeenLine()->text().isEmpty());
        QCOMPARE(page.gatewayStatus()->text(), statusText(StatusTextEnum::PROCESSING));
        // An entry that is refused without a query has nothing to wait for, so its spinner does
        // not have to turn.
        QVERIFY(page.gatewayView().isGatewaySpinnerActive() || requests == 0);
        QVERIFY(QTest::qWaitFor([&] { return page.check()->isEnabled(); }, 20000));

        // A new set-up empties the texts and keeps the entry.
        page.shell->view.wirelessConfigView().setup(BoardName::PELORN, SendingParameters());
        QVERIFY(page.gatewayStatus()->text().isEmpty() && page.lastSeenLine()->text().isEmpty());
        // The entry is compared with the typed text, spaces included: cleaning it for the query
        // must not rewrite what the user sees.
        QCOMPARE(page.gatewayEntry()->toPlainText(), typed);
        QVERIFY(page.check()->isEnabled());
    }

    // A query that hangs, the page set up again (a Read Config enables the
    // button), a second check: its verdict stands, whatever the first query
    // still answers.
    void checkGateway_lateAnswerOfAnEarlierCheckChangesNothing() {
        Page page;
        // Used by this test alone, so the service cannot know it from an earlier one. The first
        // query needs an unknown gateway and the second a known one, which gives the two queries
        // opposite answers.
        const QString eui = QStringLiteral("00000000000000C1");
        // Not known yet: the held answer is a 404.
        service->control("hold on");
        page.gatewayEntry()->setPlainText(eui);
        page.check()->click();
        // The first query must have arrived before holding is switched off. If it came later it
        // would be answered at once, and no late answer would be left to test.
        QVERIFY(QTest::qWaitFor([&] { return service->requests().size() == 1; }, 20000));
        // Affects new queries only: the first one stays held until "release", while the second
        // check below gets its answer straight away.
        service->control("hold off");
        page.shell->view.wirelessConfigView().setup(BoardName::PELORN, SendingParameters());
        QVERIFY(page.check()->isEnabled());

        service->control("gateway " + eui + " 5");
        QVERIFY(page.runGatewayCheck(eui));
        QCOMPARE(page.gatewayStatus()->text(), statusText(StatusTextEnum::SUCCESS));
        // Kept for the comparison at the end, as a late 404 could empty or replace this line even
        // if the status stayed right.
        const QString lastSeen = page.lastSeenLine()->text();
        QVERIFY(lastSeen.startsWith("Last seen: 20"));

        service->control("release");
        CheckGatewayViewModel& check = page.gatewayView().viewModel();
        // A wait of 0 only asks whether the worker has ended. Repeating it from here keeps the
        // event loop running, where a long wait would block it.
        QVERIFY(QTest::qWaitFor([&] { return check.waitForWorker(0); }, 20000));
        // What the first worker posted before it ended.
        QCoreApplication::processEvents();
        QCOMPARE(page.gatewayStatus()->text(), statusText(StatusTextEnum::SUCCESS));
        QCOMPARE(page.lastSeenLine()->text(), lastSeen);
        QVERIFY(shows(page.gatewaySlot(), "Good.png"));
    }

    // A gateway time in the network server's usual form, nine fraction digits.
    void checkGateway_nanosecondTime() {
        Page page;
        // Taken in UTC, because the text sent below ends in "Z". Five seconds is recent enough to
        // succeed, so a failure here can only come from reading the time.
        const QDateTime heard = QDateTime::currentDateTimeUtc().addSecs(-5);
        service->control("gateway " + GATEWAY_EUI + " text " + heard.toString("yyyy-MM-ddTHH:mm:ss") +
                         ".123456789Z");
        QVERIFY(page.runGatewayCheck(GATEWAY_EUI));
        QCOMPARE(page.gatewayStatus()->text(), statusText(StatusTextEnum::SUCCESS));
        // The fraction is dropped and the time is shown in the local time zone. A parser that gave
        // up on nine digits would leave no time to show.
        QCOMPARE(page.lastSeenLine()->text(),
                 "Last seen: " + heard.toTimeZone(LOCAL_TIMEZONE()).toString("yyyy-MM-dd HH:mm:ss"));
    }

    // Closing the window while a check waits on a service query that hangs:
    // the query is stopped, nothing waits for its answer.
    void close_duringAHangingQuery_data() {
        QTest::addColumn<bool>("deviceCheck");
        QTest::newRow("device check") << true;
        QTest::newRow("gateway check") << false;
    }
    void close_duringAHangingQuery() {
        QFETCH(bool, deviceCheck);
        // Held by pointer so that the window and its board can be destroyed in the middle of the
        // test, while the service still holds the answer.
        auto page = std::make_unique<Page>();
        service->control("gateway " + GATEWAY_EUI + " 5");
        service->control("hold on");
        if (deviceCheck) {
            page->checkConnection()->click();
        } else {
            page->gatewayEntry()->setPlainText(GATEWAY_EUI);
            page->check()->click();
        }
        // Closing earlier would stop the check before its query. For the device check, this also
        // means that the join and the test uplink are already over.
        QVERIFY(QTest::qWaitFor([&] { return service->requests().size() == 1; }, 20000));
        page->shell->view.close();
        page.reset();
        // Stopped, not ended by the query's own 30 s limit; the answer is
        // still held.
        QVERIFY(QTest::qWaitFor([&] { return console->contains(QUERY_STOPPED_TEXT); }, 20000));
        QVERIFY(!console->contains("no answer within"));
    }

    // The device check's view model let go during a join the board takes
    // long to answer: it does not wait for the join (the board is let go,
    // no further attempt is made, and what the join's worker tells later
    // reaches nothing).
    void shutdown_duringAJoin() {
        SimulatedBoard board;
        // Answered after 14 s, within the join's 15 s reply time-out.
        board.control("wireless ok 14000");
        // No window here: the view model works on the bare model. It is created last, so it never
        // outlives the model it uses, even if the test returns early.
        Model model;
        model.serial.setPauseAfterExchange(0);
        model.serial.openPort(board.path(), BAUD_RATE);
        auto check = std::make_unique<CheckDeviceViewModel>(model, service->settings());
        check->setup(DEV_EUI);
        check->checkConnectionStart();
        // The join must be on its way to the board before the view model goes, or there would be
        // no exchange under way to wait for.
        QVERIFY(QTest::qWaitFor(
            [&] { return board.receivedCommands().contains("check wireless connection init"); }, 20000));

        QElapsedTimer shutdown;
        shutdown.start();
        check.reset();
        // Half the board's answer time: a wait for the join cannot pass.
        QVERIFY2(shutdown.elapsed() < 7000, qPrintable(QString::number(shutdown.elapsed())));
        // The job is given up together with the view model, although the board has not answered
        // yet, so another action could already claim the board.
        QVERIFY(model.serial.busyJob().isEmpty());
        // The join ends alone (the close waits behind it on the link), and
        // nothing follows it: its result reaches no step.
        model.serial.ClosePort();
        // Delivers whatever the worker posted before the close. A result that still reached a step
        // would start the uplink or another join, which the two checks below would see.
        QCoreApplication::processEvents();
        QCOMPARE(board.receivedCommands().count("check wireless connection init"), 1);
        QVERIFY(!board.receivedCommands().contains("check wireless connection send"));
    }
};

// The test class is declared in a source file, so its generated moc code has to be included at the
// end, after the class it refers to.
QTEST_MAIN(TstWirelessChecks)
#include "tst_wirelessChecks.moc"
