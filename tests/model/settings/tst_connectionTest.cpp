// "Test connection" against the simulated check service: each way the road
// to the service can fail is told in plain words, and never with the token.
#include "common/CheckService.h"
#include "model/settings/ConnectionTest.h"

#include <QtTest>
#include <memory>

// One service lives through all tests and is steered by text commands. What a row switches on
// stays in force until cleanup() undoes it.
class TstConnectionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckService> service;

private slots:
    void initTestCase() { service = std::make_unique<CheckService>(); }
    // Runs after every row, also after a failed one, and resets all controls whichever the row
    // used. Without it a status 500 would carry over into the next row.
    void cleanup() {
        service->control(QStringLiteral("fault none"));
        service->control(QStringLiteral("probe on"));
        service->control(QStringLiteral("hold off"));
        service->control(QStringLiteral("release"));
    }

    // HOST and PROBE stand for addresses whose ports are known only once the service runs;
    // outcomes() fills them in. The part of serviceText before the first ": " is the expected
    // host, the rest the expected message.
    void outcomes_data() {
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<QString>("url"); // SERVICE: the simulator's
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<bool>("probeOk");
        QTest::addColumn<QString>("probeText");
        QTest::addColumn<QString>("serviceText");
        QTest::newRow("all good") << QStringList() << "SERVICE" << true << true << "answered"
                                  << "HOST: the service accepted the token";
        QTest::newRow("probe unanswered") << QStringList{"probe off"} << "SERVICE" << true << false
                                          << "PROBE closed the connection without answering"
                                          << "HOST: the service accepted the token";
        // Names under .invalid are reserved and do not resolve. The probe still answers, so the
        // two results are independent of each other.
        QTest::newRow("name not resolved")
            << QStringList() << "https://no-such-host.invalid/prod/iot/checkRoad" << true << true
            << "answered"
            << "no-such-host.invalid: the name no-such-host.invalid could not be resolved (DNS)";
        QTest::newRow("connection refused")
            << QStringList() << "https://127.0.0.1:1/prod/iot/checkRoad" << true << true << "answered"
            << "127.0.0.1:1: 127.0.0.1:1 refused the connection";
        // Ends after the colon because texts are compared by their beginning; the detail that
        // follows is left open.
        QTest::newRow("certificate not trusted") << QStringList() << "SERVICE" << false << true << "answered"
                                                 << "HOST: TLS: the server's certificate is not trusted: ";
        QTest::newRow("service error")
            << QStringList{"fault status 500"} << "SERVICE" << true << true << "answered"
            << "HOST: the service answered with status 500";
        QTest::newRow("no answer in time")
            << QStringList{"hold on"} << "SERVICE" << true << true << "answered"
            << "HOST: no answer within 1 s (time-out)";
    }
    void outcomes() {
        QFETCH(QStringList, controls);
        QFETCH(QString, url);
        QFETCH(bool, trustCa);
        QFETCH(QString, serviceText);
        QFETCH(QString, probeText);
        for (const QString& c : controls)
            service->control(c);
        // A local copy, so changing the URL or certificates below does not affect later rows.
        CheckServiceSettings settings = service->settings();
        if (url != QLatin1String("SERVICE"))
            settings.url = url;
        if (!trustCa)
            settings.extraCertificates.clear();
        const QString host = QStringLiteral("127.0.0.1:%1").arg(QUrl(service->url()).port());
        serviceText.replace(QLatin1String("HOST"), host);
        probeText.replace(QLatin1String("PROBE"),
                          QStringLiteral("127.0.0.1:%1").arg(QUrl(service->probeUrl()).port()));

        // The time-out row holds the answer for as long as the test wants:
        // a bound of one second is only how long to wait for nothing.
        const ConnectionTest::Result r = ConnectionTest::run(settings, 10000, 1000);
        QTEST(r.probe.ok, "probeOk");
        const QString probeHead =
            QStringLiteral("Internet probe (127.0.0.1:%1): ").arg(QUrl(service->probeUrl()).port());
        QVERIFY2(r.probe.text.startsWith(probeHead + probeText), qPrintable(r.probe.text));
        QVERIFY2(r.service.text.startsWith(QStringLiteral("Check service (") +
                                           serviceText.section(": ", 0, 0) + QStringLiteral("): ") +
                                           serviceText.section(": ", 1)),
                 qPrintable(r.service.text));
        // Both halves must succeed: in the row with the unanswered probe the service accepts the
        // token, yet the result as a whole is not ok.
        QCOMPARE(r.ok(), r.probe.ok && serviceText.endsWith(QLatin1String("accepted the token")));
        for (const QString& line : r.lines())
            QVERIFY(!line.contains(CheckService::TOKEN));
    }

    // The wrong token is refused by the service, and said so.
    void wrongToken() {
        const ConnectionTest::Result r =
            ConnectionTest::run(service->settings(QStringLiteral("Wrong0token")));
        // The probe does not depend on the token, so it succeeds even here.
        QVERIFY(r.probe.ok);
        QVERIFY(!r.service.ok);
        QVERIFY2(r.service.text.endsWith(
                     QStringLiteral("the service refused the token (status 403): check the token")),
                 qPrintable(r.service.text));
        // The service's record of the request says "wrong" in place of the token that was sent.
        QVERIFY(service->requests().constLast().endsWith(QLatin1String("token=wrong")));
    }
};

QTEST_GUILESS_MAIN(TstConnectionTest)
#include "tst_connectionTest.moc"
