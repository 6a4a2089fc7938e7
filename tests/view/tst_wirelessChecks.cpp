// The two checks of the Wireless page in the real main window, against the
// simulated board and the simulated check service: what the tabs show while
// and after a check runs, that the board is held meanwhile, and that the
// service's token shows nowhere.

#include "ShellFixture.h"
#include "addOns/ui/WaitingSpinner.h"
#include "common/CheckService.h"
#include "common/SimulatedBoard.h"
#include "view/WirelessConfigView.h"
#include "view/wireless/CheckDeviceView.h"
#include "view/wireless/CheckGatewayView.h"

#include <QTextEdit>
#include <memory>

namespace {
// The board reports this DevEUI without being told to, so the service must be set up with the same
// one.
const QString DEV_EUI = QStringLiteral("0011223344556677");
const QString GATEWAY_EUI = QStringLiteral("a840411d2f8c4150");

// The list is a local static because the message handler is a plain function and cannot carry
// state. It is built on first use, whichever side asks first.
QStringList& consoleLines() {
    static QStringList lines;
    return lines;
}
void recordConsole(QtMsgType, const QMessageLogContext&, const QString& text) {
    consoleLines().append(text);
}

// The picture a result slot shows, as the view scales it.
QImage picture(const char* file, QLabel* slot) {
    // Scales to the slot's present size, so a comparison holds only while the slot has kept the
    // size it had when the view set its picture.
    return QPixmap(CURRENT_DIRECTORY() + "/addOns/images/" + file)
        .scaled(slot->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .toImage();
}
// The null test comes first because an empty slot would otherwise equal a picture that failed to
// load, both being null images.
bool shows(QLabel* slot, const char* file) {
    const QPixmap shown = slot->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == picture(file, slot);
}
bool empty(QLabel* slot) {
    return slot->pixmap(Qt::ReturnByValue).isNull();
}

// A connected simulated Pelorn in the main window.
struct Page {
    // Declared before shell so that it is destroyed after it: the window goes while its board
    // still exists.
    SimulatedBoard board;
    std::unique_ptr<Shell> shell;

    // The board's answers and its port entry are in place before the window is built, and the
    // connection comes last. A test that needs other answers sets them on the finished page.
    Page() {
        board.control("wireless ok 0");
        setVirtualPorts({board.virtualPortEntry(PELORN_USB)});
        shell = std::make_unique<Shell>();
        shell->clickConnect();
    }
    // The strings here and below are the widgets' names in the main window, so a widget renamed
    // there must be renamed here too.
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

    // The click disables the button before it returns, so waiting for it to be enabled waits for
    // the end of the check. The wait keeps the event loop running and gives false after 20
    // seconds.
    bool runDeviceCheck() {
        checkConnection()->click();
        return QTest::qWaitFor([&] { return checkConnection()->isEnabled(); }, 20000);
    }
    // Replaces the whole entry, spaces and line breaks included, then waits for the button in the
    // same way as runDeviceCheck().
    bool runGatewayCheck(const QString& typed) {
        gatewayEntry()->setPlainText(typed);
        check()->click();
        return QTest::qWaitFor([&] { return check()->isEnabled(); }, 20000);
    }
};
} // namespace

class TstWirelessChecks : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckService> service;

private slots:
    void initTestCase() {
        service = std::make_unique<CheckService>();
        // Read once, when the window builds its pages.
        service->exportEnvironment();
        qInstallMessageHandler(recordConsole);
    }
    // One service serves the whole run, so each row first undoes what others change: the slow
    // answers, the missing internet, the device's state and the project name. Gateways are not
    // reset, as checkGateway() sets its own. The emptied logs let a test count its own requests
    // and console lines.
    void init() {
        service->control("fault none");
        service->control("probe on");
        service->control("device " + DEV_EUI + " on-time");
        service->control("project Viaduct North");
        service->clearLog();
        consoleLines().clear();
    }
    void cleanupTestCase() {
        // Puts Qt's default handler back before the final checks, so later messages are no longer
        // recorded.
        qInstallMessageHandler(nullptr);
        QVERIFY(!consoleLines().join('\n').contains(CheckService::TOKEN));
        QVERIFY(!service->allOutput().contains(CheckService::TOKEN));
    }

    // Pressing the button: greyed out, slots and blocks emptied, processing
    // status, the first spinner turning; the board is held until its steps
    // are over. At the end, the whole road.
    void checkDevice_roadComplete() {
        Page page;
        page.board.control("wireless ok 600");
        page.checkConnection()->click();

        // Nothing runs the event loop between the click and the board-busy wait, so these checks
        // see what the click itself did, before any answer can be handled.
        QVERIFY(!page.checkConnection()->isEnabled());
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::PROCESSING));
        QCOMPARE(page.status()->font().pointSize(), CheckDeviceView::STATUS_POINT_SIZE);
        QVERIFY(page.deviceView().isDeviceGatewaySpinnerActive());
        QVERIFY(empty(page.deviceGatewaySlot()) && empty(page.gatewayMerivaneSlot()));
        QCOMPARE(page.deviceBlock()->text(), "<b>DevEUI:</b> " + DEV_EUI + "<br>Try: 1/3");
        // Default-built structs stand for "no data yet", so the expected text is that of an
        // emptied block.
        QCOMPARE(page.gatewayBlock()->text(), gatewayBlockText(ServerTextStruct()));
        QCOMPARE(page.merivaneBlock()->text(), merivaneBlockText(MerivaneTextStruct()));
        // Another page's board action meanwhile is refused at once.
        page.shell->widget<QPushButton>("pushButton_readConfig")->click();
        QVERIFY(page.shell->workingAreaShown());
        // The refusal names the job that holds the board. It is waited for because it need not be
        // on the debug line when click() returns.
        QVERIFY(QTest::qWaitFor(
            [&] { return page.shell->debugText().startsWith("Board busy: checking the device"); }, 5000));

        QVERIFY(QTest::qWaitFor([&] { return page.checkConnection()->isEnabled(); }, 20000));
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::SUCCESS));
        QCOMPARE(page.deviceBlock()->text(),
                 "<b>DevEUI:</b> " + DEV_EUI +
                     "<br><span style=\"color: green;\"><b>Join request Success</b></span>");
        // The time of the last value differs from run to run, so the text is compared up to the
        // first digit of the year and again from the RSSI on.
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
        // An empty job name means that the board is free again for the other pages.
        QVERIFY(page.shell->model.serial.busyJob().isEmpty());
    }

    // The failed outcomes as the tab shows them.
    void checkDevice_failures_data() {
        // The first three columns set up the board and the service, the others are what the tab
        // must show. join lists the results of successive tries, so "fail fail fail" uses up all
        // three.
        QTest::addColumn<QString>("join");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("device");
        QTest::addColumn<StatusTextEnum>("status");
        QTest::addColumn<QString>("deviceGateway"); // picture, or empty
        QTest::addColumn<QString>("gatewayMerivane");
        // Only the start of one block and the end of the other are given, because a varying time
        // can stand in between.
        QTest::addColumn<QString>("gatewayBlockStart");
        QTest::addColumn<QString>("merivaneBlockEnd");
        // The check ends at the join: the second slot stays empty and both blocks keep their
        // no-data text, since the service is never reached.
        QTest::newRow("join failed three times")
            << "fail fail fail"
            << "on"
            << "on-time" << StatusTextEnum::FAILED_GATEWAY_OR_SENSOR << "Wrong.png"
            << "" << gatewayBlockText(ServerTextStruct()) << merivaneBlockText(MerivaneTextStruct());
        // The join went well, so the first slot is good. The second stays empty rather than wrong
        // because that part of the road was not checked.
        QTest::newRow("no internet")
            << "ok"
            << "off"
            << "on-time" << StatusTextEnum::FAILED_INTERNET_CONNECTION << "Good.png"
            << ""
            << "<span style=\"color: red;\"><b>Cannot communicate with Gateway</b></span>"
            << "<span style=\"color: red;\"><b>Cannot communicate with Merivane</b></span>";
        // Without an answer the provider reads Error and both times are empty, unlike the row for
        // no last value, where the provider is known and only the time is an error.
        QTest::newRow("service query failed") << "ok"
                                              << "on"
                                              << "null" << StatusTextEnum::FAILED_ROAD_CHECKER << "Good.png"
                                              << "Wrong.png"
                                              << "<b>LoraWan provider:</b> <span style=\"color: "
                                                 "red;\"><b>Error</b></span><br><b>Last seen:</b> <br>"
                                              << "<b>Last seen:</b> <br>";
        // The time is still shown, but in red. The start stops at the "2" of its year and the end
        // takes up again at the closing span.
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
        // Comes after the connection made by Page, so it replaces the answers set in its
        // constructor for this check.
        page.board.control("wireless join " + join);
        service->control("probe " + probe);
        service->control("device " + DEV_EUI + " " + device);

        QVERIFY(page.runDeviceCheck());
        QCOMPARE(page.status()->text(), statusText(status));
        // An empty file name asks for a slot without a picture, which is a different outcome from
        // "Wrong.png".
        for (const auto& [slot, file] : {std::pair{page.deviceGatewaySlot(), deviceGateway},
                                         std::pair{page.gatewayMerivaneSlot(), gatewayMerivane}})
            QVERIFY(file.isEmpty() ? empty(slot) : shows(slot, file.toLatin1().constData()));
        // QVERIFY2 prints the block's real text on failure, which a bare startsWith() would hide.
        QVERIFY2(page.gatewayBlock()->text().startsWith(gatewayBlockStart),
                 qPrintable(page.gatewayBlock()->text()));
        QVERIFY2(page.merivaneBlock()->text().endsWith(merivaneBlockEnd),
                 qPrintable(page.merivaneBlock()->text()));
        // Checked both ways: the line must be there when the probe is off and must be absent in
        // the other rows. contains() on the list matches a whole line, not a part of one.
        QCOMPARE(consoleLines().contains("Computer does not have internet"), probe == "off");
        // All the feedback stays in the tab.
        QVERIFY(!page.shell->debugText().contains("check", Qt::CaseInsensitive));
    }

    // A check after one whose join failed: each step's result is handled
    // once, so one test uplink and one service query follow.
    void checkDevice_afterAFailedJoin_oneOfEachStep() {
        Page page;
        page.board.control("wireless join fail fail fail");
        QVERIFY(page.runDeviceCheck());
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::FAILED_GATEWAY_OR_SENSOR));
        // Forgets the commands of the failed check, so that the list below holds those of the
        // second check alone.
        page.board.clearReceived();

        // The three failures are used up by the first check's three tries, so this join succeeds.
        QVERIFY(page.runDeviceCheck());
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::SUCCESS));
        // A result handled twice would show here as a second "send", and below as a second
        // request.
        QCOMPARE(page.board.receivedCommands(),
                 (QStringList{"check wireless connection init", "check wireless connection send"}));
        // The service's log was last cleared in init(), so the single request also shows that the
        // failed check sent none.
        QCOMPARE(service->requests().size(), 1);
    }

    // Names from the service and the board are shown as characters; a new
    // set-up shows the new DevEUI with the last check's status.
    void checkDevice_escapedTextsAndNewSetup() {
        Page page;
        // The blocks are rich text: unescaped, this name would turn bold and bring in an image
        // element instead of showing its characters.
        service->control("project <b>x</b><img src=y>");
        QVERIFY(page.runDeviceCheck());
        QVERIFY(page.merivaneBlock()->text().startsWith(
            "<b>Found on project:</b> &lt;b&gt;x&lt;/b&gt;&lt;img src=y&gt;<br>"));

        SendingParameters other;
        other.sendingMode = 0;
        other.devEui = QStringLiteral("<i>FFFF</i>");
        // Calls setup() directly, with no check after it: only the DevEUI may change, while the
        // join result and the status remain those of the check above.
        page.shell->view.wirelessConfigView().setup(BoardName::PELORN, other);
        QCOMPARE(page.deviceBlock()->text(),
                 "<b>DevEUI:</b> &lt;i&gt;FFFF&lt;/i&gt;<br><span style=\"color: green;\"><b>Join request "
                 "Success</b></span>");
        QCOMPARE(page.status()->text(), statusText(StatusTextEnum::SUCCESS));
    }

    void checkGateway_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<StatusTextEnum>("status");
        QTest::addColumn<bool>("lastSeenShown");
        // Queries the service must have received after the first check. Zero means that the entry
        // was turned down without asking.
        QTest::addColumn<int>("requests");
        // The spaces and the line break must not reach the query: the check succeeds as if the EUI
        // had been typed alone.
        QTest::newRow("heard 5 s ago, typed with spaces") << "5"
                                                          << "  " + GATEWAY_EUI + "\n"
                                                          << StatusTextEnum::SUCCESS << true << 1;
        // Too old to pass, yet the gateway was found, so its time is still shown. With the row
        // above, the limit lies between 5 and 120 seconds.
        QTest::newRow("heard 2 min ago")
            << "120" << GATEWAY_EUI << StatusTextEnum::FAILED_GATEWAY << true << 1;
        QTest::newRow("null result") << "null" << GATEWAY_EUI << StatusTextEnum::FAILED_GATEWAY_NOT_FOUND
                                     << false << 1;
        // One digit short of the 16 in an EUI. It gives the same status as an unknown gateway, but
        // without a request.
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
        // "20" is the start of the year. Together with the next line this allows only two cases: a
        // line with a time, or no text at all.
        QCOMPARE(page.lastSeenLine()->text().startsWith("Last seen: 20"), lastSeenShown);
        QCOMPARE(page.lastSeenLine()->text().isEmpty(), !lastSeenShown);
        QVERIFY(shows(page.gatewaySlot(), status == StatusTextEnum::SUCCESS ? "Good.png" : "Wrong.png"));
        // Counted before the second click, so it covers the first check alone.
        QCOMPARE(service->requests().size(), requests);

        // Again: the line empties and the status is processing until the answer.
        service->control("fault slow 500");
        page.check()->click();
        QVERIFY(page.lastSeenLine()->text().isEmpty());
        QCOMPARE(page.gatewayStatus()->text(), statusText(StatusTextEnum::PROCESSING));
        // An entry that causes no request has no answer to wait for, so the spinner is not
        // demanded in that row.
        QVERIFY(page.gatewayView().isGatewaySpinnerActive() || requests == 0);
        // Lets the slowed check finish, so that its result cannot fill the texts again after the
        // set-up below.
        QVERIFY(QTest::qWaitFor([&] { return page.check()->isEnabled(); }, 20000));

        // A new set-up empties the texts and keeps the entry.
        page.shell->view.wirelessConfigView().setup(BoardName::PELORN, SendingParameters());
        // Unlike the device tab, which keeps its last status over a new set-up, the gateway tab
        // starts blank.
        QVERIFY(page.gatewayStatus()->text().isEmpty() && page.lastSeenLine()->text().isEmpty());
        // Compared with the text as typed, spaces and line break included: the check cleans up a
        // copy and leaves the entry alone.
        QCOMPARE(page.gatewayEntry()->toPlainText(), typed);
        QVERIFY(page.check()->isEnabled());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstWirelessChecks)
#include "tst_wirelessChecks.moc"
