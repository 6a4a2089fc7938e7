// The check service client against the simulated service: a real HTTPS
// listener whose certificate only the test CA vouches for. What is sent, what
// a reply gives, and every failure ending as an error result.

#include "common/CheckService.h"
#include "common/ConsoleRecorder.h"
#include "model/DataRazaRarizivModel.h"

#include <QtTest>
#include <future>
#include <memory>

namespace {
// Both are registered with the simulated service in initTestCase; other identifiers are unknown to
// it until a test registers them.
const QString DEV_EUI = QStringLiteral("70B3D57ED0001234");
const QString GATEWAY_EUI = QStringLiteral("a840411d2f8c4150");
} // namespace

// One simulated service and one console recorder serve all tests, and init puts both back to a
// neutral state before a test or data row. A test typically sets the service's behaviour with
// control(), builds its own client from service->settings(), runs a query in the calling thread,
// then checks three things: the TaskResult, the requests the service logged and the lines the
// client printed. Registered devices and gateways are not reset and stay known until the end of
// the run.
class TstDataRazaRarizivModel : public QObject {
    Q_OBJECT

    std::unique_ptr<CheckService> service;
    // A member, so the folder outlives all tests and is removed with the object.
    QTemporaryDir configHome;
    // Created in initTestCase and dropped in cleanupTestCase, so recording spans just the tests.
    std::unique_ptr<ConsoleRecorder> console;
    QStringList consoleLines() const { return console->lines(); }

private slots:
    void initTestCase() {
        // The settings store of this run only.
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        service = std::make_unique<CheckService>();
        // Registered once for the whole run, since init does not touch the known devices and
        // gateways.
        service->control("device " + DEV_EUI + " on-time");
        service->control("gateway " + GATEWAY_EUI + " 5");
        console = std::make_unique<ConsoleRecorder>();
    }
    // Qt Test calls this before each test function and each data row. It lifts what an earlier row
    // may have left behind: a fault, a silent probe or a held answer. The logs are cleared after
    // the release, so a test counts its requests and console lines from zero.
    void init() {
        service->control("fault none");
        service->control("probe on");
        service->control("hold off");
        service->control("release");
        service->clearLog();
        console->clear();
    }
    void cleanupTestCase() {
        // The token went out in its header only.
        QVERIFY(!console->text().contains(CheckService::TOKEN));
        console.reset();
        // The service's whole output is searched, not just its request log, which notes the token
        // as "match" instead of printing it.
        QVERIFY(!service->allOutput().contains(CheckService::TOKEN));
    }

    void deviceQuery_record() {
        const DataRazaRarizivModel client(service->settings());
        const TaskResult r = client.getDeviceInfo({DEV_EUI});
        QVERIFY(!r.isError);
        const auto info = r.data.value<DeviceInfoStruct>();
        // The integer stays a qlonglong, while the SNR below is a double.
        QCOMPARE(info.rssi, QVariant(qlonglong(-97)));
        QCOMPARE(info.snr, QVariant(7.25));
        QCOMPARE(info.lastValues.size(), 2);
        // Comparing the whole list proves path, parameter and token at once, and that a single
        // request went out.
        QCOMPARE(service->requests(), QStringList{"/prod/iot/checkRoad?devEui=" + DEV_EUI + " token=match"});
    }

    // Two queries in a row: the second record holds the second reply only.
    void deviceQuery_freshRecordEachTime() {
        const DataRazaRarizivModel client(service->settings());
        // Known to the service but with no values to report, so anything in its record's
        // lastValues would be left over from the first query.
        service->control("device 70B3D57ED0000002 no-values");
        QCOMPARE(client.getDeviceInfo({DEV_EUI}).data.value<DeviceInfoStruct>().lastValues.size(), 2);
        QVERIFY(
            client.getDeviceInfo({"70B3D57ED0000002"}).data.value<DeviceInfoStruct>().lastValues.isEmpty());
    }

    // The console column holds the beginning of the one line expected. "Erreur lors de la requête"
    // goes with the status of a reply that arrived; "Une erreur s'est produite" goes with a query
    // that ended without a usable reply: too large, dropped or too late.
    void deviceQuery_failures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("devEui");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("console");
        // A token of plain letters is well formed, so the request is sent and it is the service
        // that refuses it.
        QTest::newRow("wrong token") << "none" << DEV_EUI << QString(40, QLatin1Char('x'))
                                     << "Erreur lors de la requête : 403";
        QTest::newRow("unknown device")
            << "none"
            << "70B3D57ED000FFFF" << CheckService::TOKEN << "Erreur lors de la requête : 404";
        // A null result is a failure for a device even though the status is 200. For a gateway it
        // is not; see gatewayQuery_results.
        QTest::newRow("null result") << "none"
                                     << "70B3D57ED0000003" << CheckService::TOKEN
                                     << "Erreur lors de la requête : 200";
        // The parenthesis is left open because the parser's own detail follows it.
        QTest::newRow("not JSON") << "not-json" << DEV_EUI << CheckService::TOKEN
                                  << "Erreur lors de la requête : 200 (the reply is not JSON";
        QTest::newRow("empty body") << "empty" << DEV_EUI << CheckService::TOKEN
                                    << "Erreur lors de la requête : 200 (the reply is empty)";
        // 1048576 bytes is 1024 x 1024, or 1 MiB.
        QTest::newRow("over the cap") << "oversize" << DEV_EUI << CheckService::TOKEN
                                      << "Une erreur s'est produite : the reply is larger than 1048576 bytes";
        QTest::newRow("dropped mid-reply")
            << "drop" << DEV_EUI << CheckService::TOKEN << "Une erreur s'est produite : ";
        QTest::newRow("status 500") << "status 500" << DEV_EUI << CheckService::TOKEN
                                    << "Erreur lors de la requête : 500";
        // Held until the test's end: the 1 s limit ends it whatever the load.
        QTest::newRow("no answer within the limit")
            << "hold" << DEV_EUI << CheckService::TOKEN << "Une erreur s'est produite : no answer within 1 s";
    }
    void deviceQuery_failures() {
        QFETCH(QString, fault);
        QFETCH(QString, devEui);
        QFETCH(QString, token);
        QFETCH(QString, console);
        // Needed by the "null result" row; the other rows do not ask for this device.
        service->control("device 70B3D57ED0000003 null");
        const bool held = fault == "hold";
        // Holding is a switch of its own in the simulator and not a fault, hence the two forms of
        // command. init undoes either one.
        service->control(held ? "hold on" : "fault " + fault);
        // Only the held row runs into the limit; the others get the usual one.
        const DataRazaRarizivModel client(service->settings(token),
                                          held ? 1000 : DataRazaRarizivModel::QUERY_TIMEOUT_MS);
        const TaskResult r = client.getDeviceInfo({devEui});
        QVERIFY(r.isError);
        // A failed query hands back no partial record.
        QVERIFY(!r.data.isValid());
        // One request in all rows, so a status 500, a dropped connection or a timeout is not
        // retried.
        QCOMPARE(service->requests().size(), 1);
        // The size is tested first, so first() is not called on an empty list. On failure the
        // joined lines show what was printed instead.
        QVERIFY2(consoleLines().size() == 1 && consoleLines().first().startsWith(console),
                 qPrintable(consoleLines().join('|')));
    }

    // Wrong length: refused before anything is sent. Only the length counts.
    void deviceQuery_wrongLength_nothingSent_data() {
        QTest::addColumn<QString>("devEui");
        // DEV_EUI has 16 characters, so these rows lie one below and one above the accepted
        // length.
        QTest::newRow("15") << DEV_EUI.left(15);
        QTest::newRow("17") << DEV_EUI + "0";
        QTest::newRow("empty") << QString();
    }
    void deviceQuery_wrongLength_nothingSent() {
        QFETCH(QString, devEui);
        const DataRazaRarizivModel client(service->settings());
        QVERIFY(client.getDeviceInfo({devEui}).isError);
        QCOMPARE(consoleLines(), QStringList{"RazaRarizivModel: Error devEui has incorrect size. Abort"});
        QVERIFY(service->requests().isEmpty());
    }

    // A query that hangs, stopped from another thread: it ends at once as a
    // failure, and the service sees the connection go.
    void query_stoppedInFlight_data() {
        // The flag picks the query, so both kinds go through the same stop.
        QTest::addColumn<bool>("device");
        QTest::newRow("device") << true;
        QTest::newRow("gateway") << false;
    }
    void query_stoppedInFlight() {
        QFETCH(bool, device);
        // Set before the thread starts; otherwise the answer could arrive before the stop.
        service->control("hold on");
        const DataRazaRarizivModel client(service->settings());
        const auto stop = std::make_shared<QueryStop>();
        // The lambda captures client and stop by reference. The future is declared after them and
        // so destroyed first, and the destructor of a std::async future waits for its thread. Even
        // when a check below returns early, the query has ended before the client goes. Keep this
        // order of declarations.
        std::future<TaskResult> result = std::async(std::launch::async, [&] {
            return device ? client.getDeviceInfo({DEV_EUI}, stop)
                          : client.getGatewayInfo({GATEWAY_EUI}, stop);
        });
        // Waits until the service has logged the request, so that the stop meets a query under
        // way. Stopping sooner could turn this into the case of query_stoppedBefore.
        QVERIFY(QTest::qWaitFor([&] { return service->requests().size() == 1; }, 20000));
        stop->stop();
        // Well before the query's own 30 s limit, with the answer still held.
        QVERIFY(result.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
        // get() may be called once on a future, so the result is checked in this single
        // expression.
        QVERIFY(result.get().isError);
        QCOMPARE(consoleLines(), QStringList{"Une erreur s'est produite : the query was stopped"});
    }

    // Stopped before it starts: nothing is sent.
    void query_stoppedBefore() {
        const DataRazaRarizivModel client(service->settings());
        const auto stop = std::make_shared<QueryStop>();
        // The stop stays set: one object turns away both queries that follow.
        stop->stop();
        QVERIFY(client.getDeviceInfo({DEV_EUI}, stop).isError);
        QVERIFY(client.getGatewayInfo({GATEWAY_EUI}, stop).isError);
        QVERIFY(service->requests().isEmpty());
    }

    // The text has exactly 16 characters, so it passes the length check although it is no
    // hexadecimal identifier. The error comes from the service, which does not know such a device.
    void deviceQuery_textIsFormEncoded() {
        const DataRazaRarizivModel client(service->settings());
        QVERIFY(client.getDeviceInfo({"a&b+c d%e#f=g/hi"}).isError);
        // The space becomes "+", so a real plus must be sent as %2B. Unencoded, "&" would begin
        // another parameter and "#" would cut off the rest of the query.
        QCOMPARE(service->requests(),
                 QStringList{"/prod/iot/checkRoad?devEui=a%26b%2Bc%20d%25e%23f%3Dg%2Fhi token=match"});
    }

    // A service whose certificate no trusted CA signed is not talked to.
    void deviceQuery_untrustedCertificate() {
        // A copy without the test CA; the settings of the other tests keep it.
        CheckServiceSettings settings = service->settings();
        settings.extraCertificates.clear();
        const DataRazaRarizivModel client(settings);
        QVERIFY(client.getDeviceInfo({DEV_EUI}).isError);
        // The TLS handshake fails before any HTTP is sent, so the token does not leave the client
        // either.
        QVERIFY(service->requests().isEmpty());
        QVERIFY(consoleLines().first().startsWith("Une erreur s'est produite : "));
    }

    // Spaces and the line end around the text are removed before the format is checked, yet the
    // lower-case letters go out as typed.
    void gatewayQuery_sentTrimmedCaseKept() {
        const DataRazaRarizivModel client(service->settings());
        const TaskResult r = client.getGatewayInfo({"  " + GATEWAY_EUI + "\n"});
        QVERIFY(!r.isError);
        // A gateway query returns a map with "lastSeen", not the DeviceInfoStruct of a device
        // query. Just the zone letter is compared, not the time itself.
        QVERIFY(r.data.toMap().value("lastSeen").toString().endsWith("Z"));
        QCOMPARE(service->requests(),
                 QStringList{"/prod/iot/checkRoad?gwEui=" + GATEWAY_EUI + " token=match"});
    }

    void gatewayQuery_results_data() {
        QTest::addColumn<QString>("eui");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("hasLastSeenKey");
        // Not an error: the key is there with an invalid value, which tells "no time given" apart
        // from a failed query, where the key is missing.
        QTest::newRow("null result") << "00000000000000AA" << CheckService::TOKEN << false << true << true;
        QTest::newRow("403") << GATEWAY_EUI << QString(40, QLatin1Char('y')) << true << true << false;
        QTest::newRow("unknown gateway")
            << "00000000000000BB" << CheckService::TOKEN << true << true << false;
        QTest::newRow("15 digits") << "0123456789ABCDE" << CheckService::TOKEN << true << false << false;
        // 16 characters, but Z is no hexadecimal digit. Gateway identifiers are checked for
        // content as well as length.
        QTest::newRow("not hexadecimal")
            << "0123456789ABCDEZ" << CheckService::TOKEN << true << false << false;
    }
    void gatewayQuery_results() {
        QFETCH(QString, eui);
        QFETCH(QString, token);
        QFETCH(bool, isError);
        QFETCH(bool, sent);
        QFETCH(bool, hasLastSeenKey);
        service->control("gateway 00000000000000AA null");
        const DataRazaRarizivModel client(service->settings(token));
        const TaskResult r = client.getGatewayInfo({eui});
        QCOMPARE(r.isError, isError);
        QCOMPARE(r.data.toMap().contains("lastSeen"), hasLastSeenKey);
        // Holds in all rows because value() also gives an invalid QVariant for a missing key. The
        // contains() check above is what tells the two cases apart.
        QVERIFY(!r.data.toMap().value("lastSeen").isValid());
        QCOMPARE(service->requests().size(), sent ? 1 : 0);
        // Both refused rows print the same line about the size, even the one whose length is
        // right.
        if (!sent)
            QCOMPARE(consoleLines(),
                     QStringList{"RazaRarizivModel: Error gateway Eui has incorrect size. Abort"});
    }

    void probe_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("reached");
        QTest::newRow("answering") << "on" << true;
        QTest::newRow("turned off") << "off" << false;
    }
    void probe() {
        QFETCH(QString, state);
        QFETCH(bool, reached);
        service->control("probe " + state);
        const DataRazaRarizivModel client(service->settings());
        QCOMPARE(client.checkInternet(), reached);
        // Logged in both rows, so "off" means that the probe was made and failed, not that it was
        // skipped.
        QVERIFY(!service->probes().isEmpty());
        // A failed probe is reported by its return value alone, unlike a failed query, which
        // prints a line.
        QVERIFY(consoleLines().isEmpty());
    }

    // The probe blocks its caller without running the caller's events: no
    // timer fires and no queued call runs inside it (a check step could
    // otherwise start again within the probe).
    void probe_runsNoEventsOfItsCaller_data() { probe_data(); }
    void probe_runsNoEventsOfItsCaller() {
        QFETCH(QString, state);
        QFETCH(bool, reached);
        service->control("probe " + state);
        const DataRazaRarizivModel client(service->settings());
        bool timerRan = false;
        bool queuedRan = false;
        // A zero timer and a queued call are both due at once, so an event loop run by this thread
        // inside checkInternet would set at least one flag.
        QTimer::singleShot(0, [&] { timerRan = true; });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { queuedRan = true; }, Qt::QueuedConnection);
        QCOMPARE(client.checkInternet(), reached);
        QVERIFY(!timerRan && !queuedRan);
        // Shows that both were really pending, without which the check above would prove nothing.
        // It also lets them run while the flags they capture by reference still exist.
        QVERIFY(QTest::qWaitFor([&] { return timerRan && queuedRan; }, 10000));
    }

    // The URL passed here takes the place of the one in the settings. A refused connection must
    // give false, like a probe that gets no answer.
    void probe_nothingListening() {
        const DataRazaRarizivModel client(service->settings());
        QVERIFY(!client.checkInternet(QStringLiteral("http://127.0.0.1:1/"), 1000));
    }

    // A faulty row spoils one field, so exactly one message is expected; an empty text means no
    // problem.
    void settings_problems_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        const QString url = QStringLiteral("https://127.0.0.1:1/prod/iot/checkRoad");
        const QString token = CheckService::TOKEN;
        const QString probe = QStringLiteral("http://127.0.0.1:2/");
        QTest::newRow("all set") << url << token << probe << "";
        QTest::newRow("no URL") << "" << token << probe
                                << "The check service URL is not set: set checkService/url in Settings\u2026 "
                                   "(or OSTRELL_CHECK_URL).";
        // HTTPS is demanded of the service URL, which receives the token. The probe URL may be
        // plain HTTP, as the "all set" row shows.
        QTest::newRow("plain HTTP URL")
            << "http://127.0.0.1:1/" << token << probe
            << "The check service URL is not an HTTPS URL: check checkService/url in "
               "Settings\u2026 (or OSTRELL_CHECK_URL).";
        QTest::newRow("no token")
            << url << "" << probe
            << "The check service token is not set: set checkService/token in Settings\u2026 "
               "(or OSTRELL_CHECK_TOKEN).";
        // A line end inside the token would break the HTTP header it is sent in. The message names
        // the setting and the rule but does not repeat the value.
        QTest::newRow("token with a line end") << url << token + "\n" + token << probe
                                               << "The check service token is not made of letters and digits "
                                                  "only: check checkService/token in Settings\u2026 "
                                                  "(or OSTRELL_CHECK_TOKEN).";
        QTest::newRow("no probe")
            << url << token << ""
            << "The internet probe URL is not set: set checkService/probeUrl in Settings\u2026 "
               "(or OSTRELL_PROBE_URL).";
    }
    void settings_problems() {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        CheckServiceSettings s;
        s.url = url;
        s.token = token;
        s.probeUrl = probe;
        const QStringList problems = s.problems(true);
        // Joined with a space, a second problem would lengthen the text and fail the comparison.
        QCOMPARE(problems.join(' '), expected);
        QVERIFY(!problems.join(' ').contains(CheckService::TOKEN));
    }

    // The environment wins over the settings store; the CA file is read.
    void settings_environmentOverStore() {
        {
            // The block ends the store's life before load() runs; its destructor writes pending
            // values out.
            QSettings store(CheckServiceSettings::SETTINGS_ORGANISATION,
                            CheckServiceSettings::SETTINGS_APPLICATION);
            store.setValue(CheckServiceSettings::URL_KEY, "https://stored.example/prod/iot/checkRoad");
            store.setValue(CheckServiceSettings::PROBE_URL_KEY, "http://stored.example/");
        }
        service->exportEnvironment();
        // exportEnvironment would otherwise leave all values to the environment. With this one
        // removed, the probe URL has to come from the store while the service URL, present in both
        // places, comes from the environment. Nothing here unsets the other variables, so a test
        // placed after this one would see them in load().
        qunsetenv(CheckServiceSettings::PROBE_URL_VARIABLE);
        const CheckServiceSettings s = CheckServiceSettings::load();
        QCOMPARE(s.url, service->url());
        QCOMPARE(s.probeUrl, QStringLiteral("http://stored.example/"));
        QCOMPARE(s.token, CheckService::TOKEN);
        QCOMPARE(s.extraCertificates.size(), 1);
    }
};

// Creates a QCoreApplication, which gives the timers and waits above their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TstDataRazaRarizivModel)
#include "tst_dataRazaRarizivModel.moc"
