// ostrell-cli check-device and check-gateway end to end: the real program
// against the simulated board and the simulated check service. Every outcome
// of the device check, as the page's view model reaches it, and the token
// never in any output.
#include "common/CheckService.h"
#include "common/SimulatedBoard.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {
// ISO 8601 with the offset of the zone the program ran in (every fraction
// digit the service sent).
void checkLocalIsoTime(const QJsonValue& value, const QString& offset) {
    const QRegularExpressionMatch m =
        QRegularExpression("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)(\\.\\d+)?([+-]\\d\\d:\\d\\d)$")
            .match(value.toString());
    // A failed check in this helper returns from the helper only: the test is marked as failed,
    // but its remaining lines still run.
    QVERIFY2(m.hasMatch(), qPrintable(value.toString()));
    QCOMPARE(m.captured(3), offset);
    // The fraction is left out, so "2024-05-01T15:30:00.123456789+05:30" is parsed as
    // "2024-05-01T15:30:00+05:30". Parsing catches what the pattern lets through, such as month
    // 13.
    const QDateTime at = QDateTime::fromString(m.captured(1) + m.captured(3), Qt::ISODate);
    QVERIFY2(at.isValid(), qPrintable(value.toString()));
}

// A zone away from UTC with a half-hour offset and no summer time.
const QByteArray TIME_ZONE = "Asia/Kolkata";
// Belongs to TIME_ZONE: change both together. Without summer time the offset holds on whatever
// date the tests run.
const QString TIME_ZONE_OFFSET = QStringLiteral("+05:30");

// Has to equal the identifier the simulated board reports, because the tests use it both to
// register the device with the service and to check devEui in the result.
const QString BOARD_DEV_EUI = QStringLiteral("0011223344556677");
const QString GATEWAY_EUI = QStringLiteral("A840411D2F8C4150");
// The simulated board's AppKey, which no report may hold.
const QByteArray BOARD_APP_KEY = QByteArrayLiteral("2B96DC16D895EAC5D16AA9E46EF442DD");

// Result of one run, kept both raw and parsed. The raw bytes serve the searches for the token and
// for error texts, the parsed lines the checks on single fields.
struct Run {
    int status = -1;
    QList<QJsonObject> lines;
    QByteArray out;
    QByteArray err;

    // With no output this is an empty object, so a test fails on a comparison with an empty string
    // instead of reading past the list.
    QJsonObject last() const { return lines.isEmpty() ? QJsonObject() : lines.last(); }
    // The values of one kind of change line, in order.
    QStringList events(const QString& name) const {
        QStringList values;
        for (const QJsonObject& o : lines)
            if (o.value("event").toString() == name)
                values.append(o.value("value").toString());
        return values;
    }
};

// The caller supplies the whole environment, which is how a test changes the token, the time zone
// or the settings folder for one run.
Run cli(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OSTRELL_CLI_PATH), args);
    p.waitForFinished(60000);
    Run r{p.exitCode(), {}, p.readAllStandardOutput(), p.readAllStandardError()};
    // Each line of output is a JSON document of its own. The closing line end leaves an empty
    // piece, which is skipped; a line that is not a JSON object is kept as an empty object.
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.isEmpty())
            r.lines.append(QJsonDocument::fromJson(line).object());
    return r;
}
} // namespace

class TstCliChecks : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckService> service;
    // Replaced before every test and data row, while the service lives for the whole test case.
    std::unique_ptr<SimulatedBoard> board;

    // Runs the device check on the current board. It searches for the real token even when the
    // caller passes another one. The search ends in qFatal because QVERIFY contains a bare return,
    // which does not compile in a function that returns a Run.
    Run checkDevice(const QString& token = CheckService::TOKEN) {
        const Run r = cli({"check-device", "--port", board->path()}, service->environment(token));
        // The token went out in its header only.
        if (r.out.contains(CheckService::TOKEN.toUtf8()) || r.err.contains(CheckService::TOKEN.toUtf8()))
            qFatal("the token appeared in the output of ostrell-cli");
        return r;
    }

private slots:
    void initTestCase() { service = std::make_unique<CheckService>(); }
    // Runs before every data row. The new board starts without the previous row's scripts and
    // received commands, but the service is shared, so its fault, probe and request log are reset
    // by hand. What the service knows about a device is not reset here; a test that depends on it
    // sets it itself.
    void init() {
        board = std::make_unique<SimulatedBoard>();
        board->control("wireless ok 0");
        service->control("fault none");
        service->control("probe on");
        service->clearLog();
    }
    // Looks at the service's output after all tests have run, so the token must not have been
    // printed there by any of them.
    void cleanupTestCase() { QVERIFY(!service->allOutput().contains(CheckService::TOKEN)); }

    // The first four columns set the scene and the others hold what must come of it. "join" and
    // "send" list the result of each attempt in order, separated by spaces. serviceRequests shows
    // how far the check went: 0 means it ended before asking the service.
    void checkDevice_outcomes_data() {
        QTest::addColumn<QString>("join");
        QTest::addColumn<QString>("send");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("device"); // how the service knows the board's device; empty: not at all
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("deviceToGateway");
        QTest::addColumn<QString>("gatewayToMerivane");
        QTest::addColumn<QStringList>("joinTexts");
        QTest::addColumn<int>("serviceRequests");
        QTest::addColumn<int>("exitStatus");
        // Progress texts of a join that succeeds at once, shared by the rows whose trouble, if
        // there is one, comes later.
        const QStringList joined{"Try: 1/3", "Join request Success"};
        QTest::newRow("road complete") << "ok"
                                       << "ok"
                                       << "on"
                                       << "on-time"
                                       << "SUCCESS"
                                       << "SUCCESS"
                                       << "SUCCESS" << joined << 1 << 0;
        QTest::newRow("join at the second attempt")
            << "fail ok"
            << "ok"
            << "on"
            << "on-time"
            << "SUCCESS"
            << "SUCCESS"
            << "SUCCESS" << QStringList{"Try: 1/3", "Try: 2/3", "Join request Success"} << 1 << 0;
        // Three failed joins end the check: the service is not asked, and the second leg stays
        // CLEAR, which sets it apart from a leg that was tried and failed.
        QTest::newRow("join failed three times")
            << "fail fail fail"
            << "ok"
            << "on"
            << "on-time"
            << "FAILED_GATEWAY_OR_SENSOR"
            << "FAIL"
            << "CLEAR" << QStringList{"Try: 1/3", "Try: 2/3", "Try: 3/3", "Join request Error"} << 0 << 1;
        // The uplink's first attempt has no text of its own; only its second adds "Try: 2/3" after
        // the join's success.
        QTest::newRow("uplink at the second attempt")
            << "ok"
            << "fail ok"
            << "on"
            << "on-time"
            << "SUCCESS"
            << "SUCCESS"
            << "SUCCESS" << QStringList{"Try: 1/3", "Join request Success", "Try: 2/3"} << 1 << 0;
        QTest::newRow("uplink failed three times")
            << "ok"
            << "fail fail fail"
            << "on"
            << "on-time"
            << "FAILED_SENSOR_COVERAGE"
            << "FAIL"
            << "CLEAR" << QStringList{"Try: 1/3", "Join request Success", "Try: 2/3", "Try: 3/3"} << 0 << 1;
        // The board's leg has already succeeded when the probe fails, so deviceToGateway stays
        // SUCCESS and only the query is left out.
        QTest::newRow("no internet") << "ok"
                                     << "ok"
                                     << "off"
                                     << "on-time"
                                     << "FAILED_INTERNET_CONNECTION"
                                     << "SUCCESS"
                                     << "CLEAR" << joined << 0 << 1;
        // Unlike the row without internet, the request does go out and is counted; the failing
        // answer turns the second leg to FAIL.
        QTest::newRow("service query failed") << "ok"
                                              << "ok"
                                              << "on"
                                              << ""
                                              << "FAILED_ROAD_CHECKER"
                                              << "SUCCESS"
                                              << "FAIL" << joined << 1 << 1;
        // Here the service answers properly, yet a value that is too old gives the same verdict as
        // a failed query.
        QTest::newRow("last value late") << "ok"
                                         << "ok"
                                         << "on"
                                         << "late"
                                         << "FAILED_ROAD_CHECKER"
                                         << "SUCCESS"
                                         << "FAIL" << joined << 1 << 1;
        QTest::newRow("no last value") << "ok"
                                       << "ok"
                                       << "on"
                                       << "no-values"
                                       << "FAILED_ROAD_CHECKER"
                                       << "SUCCESS"
                                       << "FAIL" << joined << 1 << 1;
    }
    void checkDevice_outcomes() {
        QFETCH(QString, join);
        QFETCH(QString, send);
        QFETCH(QString, probe);
        QFETCH(QString, device);
        QFETCH(QString, status);
        QFETCH(QString, deviceToGateway);
        QFETCH(QString, gatewayToMerivane);
        QFETCH(QStringList, joinTexts);
        QFETCH(int, serviceRequests);
        QFETCH(int, exitStatus);
        board->control("wireless join " + join);
        board->control("wireless send " + send);
        service->control("probe " + probe);
        // A device the service does not know is answered 404.
        service->control("device " + BOARD_DEV_EUI + (device.isEmpty() ? QString(" null") : " " + device));
        // The fault has to be set before the run; init() clears it again for the next row.
        if (device.isEmpty())
            service->control("fault status 404");

        const Run r = checkDevice();
        // QVERIFY2 is used for the status so that a failure prints the program's error output,
        // which a plain comparison would not show.
        QVERIFY2(r.status == exitStatus, r.err.constData());
        const QJsonObject o = r.last();
        QCOMPARE(o.value("status").toString(), status);
        QCOMPARE(o.value("deviceToGateway").toString(), deviceToGateway);
        QCOMPARE(o.value("gatewayToMerivane").toString(), gatewayToMerivane);
        QCOMPARE(o.value("devEui").toString(), BOARD_DEV_EUI);
        QCOMPARE(r.events("joinRequestStatus"), joinTexts);
        // The final object repeats the last progress text, so a reader of the last line alone sees
        // how the join ended.
        QCOMPARE(o.value("joinRequestStatus").toString(), joinTexts.last());
        QCOMPARE(r.events("status").first(), QStringLiteral("PROCESSING"));
        QCOMPARE(service->requests().size(), serviceRequests);
        // The board saw exactly the attempts its script allowed, in order.
        const QStringList joinScript = join.split(' ');
        // Attempts stop at the first "ok": "fail ok" has it at index 1, which gives 2 joins. A
        // script without "ok" uses up all 3.
        const int joinsAllowed = joinScript.contains("ok") ? joinScript.indexOf("ok") + 1 : 3;
        QCOMPARE(board->receivedCommands().count("check wireless connection init"), joinsAllowed);
    }

    // Each expected object names only the fields that matter to its row; other fields in the
    // output are not compared.
    void checkDevice_texts_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QJsonObject>("gateway");
        QTest::addColumn<QJsonObject>("merivane");
        QTest::newRow("road complete")
            << "on-time" << QJsonObject{{"provider", "Chirpstack"}, {"rssi", -97}, {"snr", 7.25}}
            << QJsonObject{{"projectName", "Viaduct North"}, {"siteName", "Pier 3"}};
        // QJsonValue() is a JSON null, which differs from a missing key. These fields must
        // therefore be present in the output and hold null.
        QTest::newRow("service query failed")
            << "" << QJsonObject{{"provider", "Error"}, {"lastSeen", QJsonValue()}, {"rssi", QJsonValue()}}
            << QJsonObject{{"projectName", QJsonValue()}, {"lastSeen", QJsonValue()}};
        QTest::newRow("no last value")
            << "no-values" << QJsonObject{{"provider", "Chirpstack"}} << QJsonObject{{"lastSeen", "Error"}};
    }
    void checkDevice_texts() {
        QFETCH(QString, device);
        QFETCH(QJsonObject, gateway);
        QFETCH(QJsonObject, merivane);
        service->control("device " + BOARD_DEV_EUI + " " + (device.isEmpty() ? QString("null") : device));
        const QJsonObject o = checkDevice().last();
        for (auto it = gateway.begin(); it != gateway.end(); ++it)
            QCOMPARE(o.value("gateway").toObject().value(it.key()), it.value());
        for (auto it = merivane.begin(); it != merivane.end(); ++it)
            QCOMPARE(o.value("merivane").toObject().value(it.key()), it.value());
        // The time depends on when the test runs, so only its presence is checked here; its form
        // has a test of its own.
        if (device == "on-time")
            QVERIFY(!o.value("gateway").toObject().value("lastSeen").toString().isEmpty());
    }

    // Times in ISO 8601 with the offset of the computer's zone.
    void checkDevice_timesWithTheirOffset() {
        service->control("device " + BOARD_DEV_EUI + " on-time");
        // checkDevice() takes no extra variables, so the zone is set in the test's own process and
        // reaches the child from there. It is removed as soon as the run ends, so that later runs
        // do not inherit it.
        qputenv("TZ", TIME_ZONE);
        const QJsonObject o = checkDevice().last();
        qunsetenv("TZ");
        checkLocalIsoTime(o.value("gateway").toObject().value("lastSeen"), TIME_ZONE_OFFSET);
        checkLocalIsoTime(o.value("merivane").toObject().value("lastSeen"), TIME_ZONE_OFFSET);
    }

    // --report writes the report the page saves, into a folder made for it;
    // its path is told before the outcome. A folder that cannot be made is
    // a failure said on standard error.
    void checkDevice_report() {
        // One failed join gives the "2 attempts" expected in the report, and the late value gives
        // a failed verdict: a report is written for a check that fails, too.
        board->control("wireless join fail ok");
        service->control("device " + BOARD_DEV_EUI + " late");
        const QTemporaryDir dir;
        // Neither folder level exists yet, and the name has a space, so the program must create
        // the whole path and keep it in one piece.
        const QString folder = dir.filePath("reports/site A");
        const Run r =
            cli({"check-device", "--port", board->path(), "--report", folder}, service->environment());
        QCOMPARE(r.status, 1);
        QCOMPARE(r.last().value("status").toString(), QStringLiteral("FAILED_ROAD_CHECKER"));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().startsWith("device-check_" + BOARD_DEV_EUI + "_"));
        // The path told on standard output must be that of the single file found on disk.
        QCOMPARE(r.events("report"), QStringList{QDir(folder).filePath(files.first())});

        QFile file(QDir(folder).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray report = file.readAll();
        QVERIFY(!report.contains(CheckService::TOKEN.toUtf8()) && !report.contains(BOARD_APP_KEY));
        // Whole lines are compared after splitting at CR LF, so a report with bare line feeds
        // would stay in one piece and match none of them.
        const QStringList lines = QString::fromUtf8(report).split("\r\n");
        for (const QString& line :
             {"DevEUI: " + BOARD_DEV_EUI, QStringLiteral("Join request: success, 2 attempts"),
              QStringLiteral("Test uplink: success, 1 attempt"), QStringLiteral("Gateway to Merivane: FAIL"),
              QStringLiteral("Verdict: FAILED_ROAD_CHECKER (Failed: Error on road, please retry)")})
            QVERIFY2(lines.contains(line), qPrintable(line));

        // /dev/null is not a folder, so nothing can be created below it, not even by root. Status
        // 3 tells this failure from status 1, a check that ran and found a fault.
        const Run unwritable = cli({"check-device", "--port", board->path(), "--report", "/dev/null/reports"},
                                   service->environment());
        QCOMPARE(unwritable.status, 3);
        QVERIFY2(unwritable.err.contains("the report was not written"), unwritable.err.constData());
    }

    void checkDevice_wrongToken() {
        // The device itself is in order, so the refused token is the only thing left that can make
        // the check fail.
        service->control("device " + BOARD_DEV_EUI + " on-time");
        const Run r = checkDevice(QString(40, QLatin1Char('z')));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.last().value("status").toString(), QStringLiteral("FAILED_ROAD_CHECKER"));
        QVERIFY(r.err.contains("Erreur lors de la requête : 403"));
        // The request did arrive, once, and the service's log tells only that the token was wrong,
        // not what it was.
        QCOMPARE(service->requests(),
                 QStringList{"/prod/iot/checkRoad?devEui=" + BOARD_DEV_EUI + " token=wrong"});
    }

    void checkDevice_settingMissing() {
        // Starts from a complete environment and takes away the token alone, so the message must
        // be about that setting. The other places a token could come from are closed below.
        QProcessEnvironment env = service->environment();
        env.remove("OSTRELL_CHECK_TOKEN");
        const QTemporaryDir emptyConfig; // no settings store to fall back on
        env.insert("XDG_CONFIG_HOME", emptyConfig.path());
        // Nor a keyring (the user's own must not answer for the test).
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ostrell-test-bus");
        const Run r = cli({"check-device", "--port", board->path()}, env);
        QCOMPARE(r.status, 2);
        QVERIFY2(
            r.err.contains(QStringLiteral("The check service token is not set: set checkService/token in "
                                          "Settings\u2026 (or OSTRELL_CHECK_TOKEN)")
                               .toUtf8()),
            r.err.constData());
        // The setting is checked before the board is used: an incomplete configuration must not
        // start a join.
        QVERIFY(board->receivedCommands().isEmpty());
    }

    void checkDevice_noBoard() {
        // A port that cannot be opened gives status 3, so a script can tell it from a failed
        // check, status 1, and a missing setting, status 2.
        const Run r = cli({"check-device", "--port", "/nonexistent/tty"}, service->environment());
        QCOMPARE(r.status, 3);
    }

    // "scenario" is what the service answers: a number is the age in seconds of the gateway's last
    // sign of life, other words stand for special answers. "typed" is the argument exactly as the
    // user enters it.
    void checkGateway_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("lastSeenShown");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("heard 5 s ago") << "5" << GATEWAY_EUI << "SUCCESS" << true << 1 << 0;
        // Together with the row above this places the limit between 5 and 120 seconds. The time is
        // still shown, as the gateway is known but silent.
        QTest::newRow("heard 2 min ago") << "120" << GATEWAY_EUI << "FAILED_GATEWAY" << true << 1 << 1;
        // A negative age is a time ahead of the clock, as when two clocks disagree; it counts as
        // heard.
        QTest::newRow("heard in the future") << "-30" << GATEWAY_EUI << "SUCCESS" << true << 1 << 0;
        // The surrounding blanks must be removed before the request, or the service would not find
        // the gateway it was told about.
        QTest::newRow("spaces and line end around") << "5"
                                                    << "  " + GATEWAY_EUI + "\n"
                                                    << "SUCCESS" << true << 1 << 0;
        QTest::newRow("null result") << "null" << GATEWAY_EUI << "FAILED_GATEWAY_NOT_FOUND" << false << 1
                                     << 1;
        QTest::newRow("no time") << "no-time" << GATEWAY_EUI << "FAILED_GATEWAY_NOT_FOUND" << false << 1 << 1;
        // Pins down that a time without a fraction is treated like no time at all: the verdict is
        // "not found", not "silent", and no time is shown.
        QTest::newRow("time without fraction")
            << "text 2024-05-01T10:00:00Z" << GATEWAY_EUI << "FAILED_GATEWAY_NOT_FOUND" << false << 1 << 1;
        // The network server's usual form, nine fraction digits: a time long past.
        QTest::newRow("time with nine fraction digits")
            << "text 2026-01-16T10:00:00.123456789Z" << GATEWAY_EUI << "FAILED_GATEWAY" << true << 1 << 1;
    }
    void checkGateway() {
        QFETCH(QString, scenario);
        QFETCH(QString, typed);
        QFETCH(QString, status);
        QFETCH(bool, lastSeenShown);
        QFETCH(int, requests);
        QFETCH(int, exitStatus);
        // The scenario comes last because it may contain a space itself, as in "text
        // 2024-05-01T10:00:00Z".
        service->control("gateway " + GATEWAY_EUI + " " + scenario);
        const Run r = cli({"check-gateway", typed}, service->environment());
        QCOMPARE(r.status, exitStatus);
        QCOMPARE(r.last().value("status").toString(), status);
        // False both for null and for a missing field, so the rows without a time accept either.
        QCOMPARE(r.last().value("lastSeen").isString(), lastSeenShown);
        QCOMPARE(r.events("status").first(), QStringLiteral("PROCESSING"));
        // Counted before the second run below, which sends a request of its own.
        QCOMPARE(service->requests().size(), requests);
        QVERIFY(!r.out.contains(CheckService::TOKEN.toUtf8()) &&
                !r.err.contains(CheckService::TOKEN.toUtf8()));
        if (lastSeenShown) {
            // The first run used the computer's own zone, whose offset the test cannot know. The
            // check is repeated in a fixed zone to compare the offset exactly.
            QProcessEnvironment zoned = service->environment();
            zoned.insert("TZ", QString::fromLatin1(TIME_ZONE));
            checkLocalIsoTime(cli({"check-gateway", typed}, zoned).last().value("lastSeen"),
                              TIME_ZONE_OFFSET);
        }
    }
};

// Starts a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TstCliChecks)
#include "tst_cliChecks.moc"
