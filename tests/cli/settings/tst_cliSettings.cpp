// ostrell-cli settings show / set / test end to end: the real program with a
// real Secret Service (a private session bus with gnome-keyring-daemon), one
// without any keyring, and the simulated check service. The token is never
// in any output nor in the settings file.
#include "common/CheckService.h"

#include <QFile>
#include <QSettings>
#include <QtTest>
#include <memory>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// A session bus that does not exist: no keyring answers.
const QString NO_BUS = QStringLiteral("unix:path=/nonexistent/ostrell-test-bus");

// The QSettings object serves just to learn the file's name. The raw bytes are read instead of its
// keys, so a token is noticed wherever in the file it stands. A file that is missing or cannot be
// opened gives an empty array.
QByteArray settingsFileBytes() {
    QFile f(QSettings(CheckServiceSettings::SETTINGS_ORGANISATION, CheckServiceSettings::SETTINGS_APPLICATION)
                .fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The tests share two stores with the program, the settings file and the keyring, and init empties
// both before each row. Most runs go through cli(), which also checks that the token has not
// leaked. The check service is started once and serves all tests.
class TstCliSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckService> service;

    // Takes out the four variables that would override stored settings, so what a test sees comes
    // from the file or the keyring. Without a keyring, the bus address points to a socket that
    // does not exist.
    QProcessEnvironment environment(bool keyring = true) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v :
             {CheckServiceSettings::URL_VARIABLE, CheckServiceSettings::TOKEN_VARIABLE,
              CheckServiceSettings::PROBE_URL_VARIABLE, CheckServiceSettings::CA_FILE_VARIABLE})
            env.remove(QString::fromLatin1(v));
        if (!keyring) {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), NO_BUS);
            env.remove(QStringLiteral("DISPLAY"));
        }
        return env;
    }

    // Runs the program with input on its standard input and returns status and outputs. Closing
    // the channel gives the program an end of input, without which a command that reads the token
    // could wait on. The checks afterwards end the whole test program through qFatal, so a leak in
    // any such run is not passed over.
    Run cli(const QStringList& args, const QProcessEnvironment& env, const QByteArray& input = QByteArray()) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OSTRELL_CLI_PATH), args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        Run r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
              QString::fromUtf8(p.readAllStandardError())};
        // The token went to the keyring and the service's header only.
        if (r.out.contains(CheckService::TOKEN) || r.err.contains(CheckService::TOKEN))
            qFatal("the token appeared in the output of ostrell-cli");
        if (settingsFileBytes().contains(CheckService::TOKEN.toUtf8()))
            qFatal("the token is in the settings file");
        return r;
    }

    // Returns the first whole line for a key, source included, or an empty string when there is
    // none. The ": " keeps a key from matching a longer one that begins with it.
    QString line(const Run& r, const QString& key) {
        for (const QString& l : r.out.split(QLatin1Char('\n')))
            if (l.startsWith(key + QStringLiteral(": ")))
                return l;
        return {};
    }

private slots:
    // The tests store and remove a token, so they must not run against whatever keyring the user's
    // session has. A failure here makes Qt Test skip all the test functions.
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("OSTRELL_TEST_KEYRING"),
                 "run through ctest: the test needs its private keyring (tests/common/with-keyring.sh)");
        service = std::make_unique<CheckService>();
    }

    // Qt Test calls this before each row. Clearing the settings does not touch the keyring, so an
    // empty line is stored as the token, which removes it. sync() writes the cleared file out
    // before the program, another process, reads it.
    void init() {
        QSettings s(CheckServiceSettings::SETTINGS_ORGANISATION, CheckServiceSettings::SETTINGS_APPLICATION);
        s.clear();
        s.sync();
        QCOMPARE(cli({"settings", "set", "checkService/token"}, environment(), "\n").status, 0);
    }

    // Set, then shown with where each comes from; the environment wins.
    void setThenShow() {
        const QProcessEnvironment env = environment();
        QCOMPARE(
            cli({"settings", "set", "checkService/token"}, env, CheckService::TOKEN.toUtf8() + "\n").status,
            0);
        QCOMPARE(cli({"settings", "set", "checkService/url", service->url()}, env).status, 0);
        QCOMPARE(cli({"settings", "set", "checkService/caFile", service->caFile()}, env).status, 0);

        // The token is shown as "set" without its value, while the URLs and the certificate file
        // are shown in full. Each line ends with where the value came from.
        Run r = cli({"settings", "show"}, env);
        QCOMPARE(r.status, 0);
        QCOMPARE(line(r, "checkService/url"), "checkService/url: " + service->url() + " (file)");
        QCOMPARE(line(r, "checkService/token"), QStringLiteral("checkService/token: set (keyring)"));
        QCOMPARE(line(r, "checkService/probeUrl"), QStringLiteral("checkService/probeUrl: unset"));
        QCOMPARE(line(r, "checkService/caFile"), "checkService/caFile: " + service->caFile() + " (file)");
        // The start of the path depends on the user's data folder, so the end alone is compared.
        QVERIFY(line(r, "firmware/programsFolder").endsWith("/Keldra/Ostrell/programs (default)"));

        // The token is now in both the keyring and the environment, and the environment must be
        // named as its source. The probe URL was unset before, so it shows that a variable also
        // counts where nothing is stored.
        QProcessEnvironment overriding = env;
        overriding.insert("OSTRELL_CHECK_TOKEN", CheckService::TOKEN);
        overriding.insert("OSTRELL_PROBE_URL", service->probeUrl());
        r = cli({"settings", "show"}, overriding);
        QCOMPARE(line(r, "checkService/token"),
                 QStringLiteral("checkService/token: set (environment OSTRELL_CHECK_TOKEN)"));
        QCOMPARE(line(r, "checkService/probeUrl"),
                 "checkService/probeUrl: " + service->probeUrl() + " (environment OSTRELL_PROBE_URL)");
    }

    void setRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        // Status 2 marks a malformed command, here and for the unknown key. Status 1 marks a well
        // formed one that could not be carried out, as with no keyring or a plain HTTP address.
        QTest::newRow("token on the command line")
            << QStringList{"settings", "set", "checkService/token", CheckService::TOKEN} << QByteArray()
            << true << 2 << "ostrell-cli: the token is read from standard input, never from the command line";
        // The expected text stops at the bracket because the reason after it comes from the failed
        // connection. The comparison below is a startsWith.
        QTest::newRow("no keyring") << QStringList{"settings", "set", "checkService/token"}
                                    << CheckService::TOKEN.toUtf8() << false << 1
                                    << "ostrell-cli: No keyring answers (";
        QTest::newRow("plain HTTP service")
            << QStringList{"settings", "set", "checkService/url", "http://a.example/"} << QByteArray() << true
            << 1 << "ostrell-cli: The check service URL must be an HTTPS URL";
        QTest::newRow("unknown key") << QStringList{"settings", "set", "token", "x"} << QByteArray() << true
                                     << 2 << "ostrell-cli: token is not a setting";
    }
    void setRefused() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(bool, keyring);
        const Run r = cli(args, environment(keyring), input);
        QTEST(r.status, "status");
        QFETCH(QString, err);
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
        // Asked with a keyring that answers, whatever the row had. As init left no token, "unset"
        // proves that the refused command did not store one on its way to the error.
        QCOMPARE(line(cli({"settings", "show"}, environment()), "checkService/token"),
                 QStringLiteral("checkService/token: unset"));
    }

    // A token left in the file by an earlier version moves to the keyring at
    // the first start; with no keyring it stays (and works) until one answers.
    void fileTokenMoves() {
        {
            // The inner block ends the life of this QSettings, whose destructor writes the value
            // to the file. The checks that follow confirm that the token really is on disk.
            // Without that, the later search for it would pass for the wrong reason.
            QSettings s(CheckServiceSettings::SETTINGS_ORGANISATION,
                        CheckServiceSettings::SETTINGS_APPLICATION);
            s.setValue(CheckServiceSettings::TOKEN_KEY, CheckService::TOKEN);
        }
        QFile file(
            QSettings(CheckServiceSettings::SETTINGS_ORGANISATION, CheckServiceSettings::SETTINGS_APPLICATION)
                .fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(CheckService::TOKEN.toUtf8()));
        file.close();

        // This run does not use cli(), which would abort: with no keyring the token is still in
        // the settings file, and here that is the expected state.
        QProcess p;
        p.setProcessEnvironment(environment(false));
        p.start(QStringLiteral(OSTRELL_CLI_PATH), {"settings", "show"});
        QVERIFY(p.waitForFinished(60000));
        const QString headless = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY(!headless.contains(CheckService::TOKEN));
        QVERIFY2(headless.contains("checkService/token: set (file)"), qPrintable(headless));
        QVERIFY(headless.contains("keyring: none answers ("));

        // This is the first start that finds a keyring. cli() already checks that the token's text
        // has left the file.
        const Run r = cli({"settings", "show"}, environment());
        QCOMPARE(line(r, "checkService/token"), QStringLiteral("checkService/token: set (keyring)"));
        // The settings file holds a group as a header and the rest of the key on a line below, so
        // the part after the slash is searched for. This shows that the entry itself is gone, not
        // just emptied.
        QVERIFY(!settingsFileBytes().contains(CheckServiceSettings::TOKEN_KEY.section('/', 1).toUtf8()));
    }

    // "settings test" says plainly what failed.
    void connectionTest_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("serviceLine");
        QTest::newRow("all good") << CheckService::TOKEN << true << 0 << "the service accepted the token";
        // The service answers with 403, so connection and certificate were in order. The row tells
        // a wrong token apart from a failure of TLS.
        QTest::newRow("wrong token") << QStringLiteral("Wrong0token") << true << 1
                                     << "the service refused the token (status 403): check the token";
        // The token is right, and the one difference from the first row is the missing caFile
        // setting, which init has cleared. The details of the certificate error follow the
        // expected text and are not compared.
        QTest::newRow("CA not trusted")
            << CheckService::TOKEN << false << 1 << "TLS: the server's certificate is not trusted: ";
    }
    void connectionTest() {
        QFETCH(QString, token);
        QFETCH(bool, withCa);
        QFETCH(QString, serviceLine);
        const QProcessEnvironment env = environment();
        // The token is sent here without a line feed and ends with the input. In setThenShow it
        // ends with one. Both forms have to be accepted.
        QCOMPARE(cli({"settings", "set", "checkService/token"}, env, token.toUtf8()).status, 0);
        QCOMPARE(cli({"settings", "set", "checkService/url", service->url()}, env).status, 0);
        QCOMPARE(cli({"settings", "set", "checkService/probeUrl", service->probeUrl()}, env).status, 0);
        if (withCa)
            QCOMPARE(cli({"settings", "set", "checkService/caFile", service->caFile()}, env).status, 0);
        const Run r = cli({"settings", "test"}, env);
        QTEST(r.status, "status");
        // One line for the probe and one for the service, in that order. The probe answers in all
        // rows, so a failure is seen to lie with the service and not with the network.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(
            lines.at(0),
            QStringLiteral("Internet probe (127.0.0.1:%1): answered").arg(QUrl(service->probeUrl()).port()));
        // The port is taken from the service's own URL, so the test does not depend on a fixed
        // one.
        const QString head =
            QStringLiteral("Check service (127.0.0.1:%1): ").arg(QUrl(service->url()).port());
        QVERIFY2(lines.at(1).startsWith(head + serviceLine), qPrintable(lines.at(1)));
    }
};

QTEST_GUILESS_MAIN(TstCliSettings)
#include "tst_cliSettings.moc"
