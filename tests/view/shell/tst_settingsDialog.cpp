// The menu bar's "Settings…" on the real main window, with a real Secret
// Service (a private session bus with gnome-keyring-daemon) and the simulated
// check service: what is saved where, what is refused, "Test connection",
// and the checks taking saved settings without a restart. The token is
// never shown back, traced, or written to the settings file.
#include "common/CheckService.h"
#include "common/ConsoleRecorder.h"
#include "view/CheckGatewayView.h"
#include "view/ShellFixture.h"
#include "view/WirelessConfigView.h"
#include "view/shell/SettingsDialog.h"
#include "viewModel/CheckGatewayViewModel.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <memory>

namespace {
const QString GATEWAY = QStringLiteral("A840411D2F8C4150");

// The raw bytes are searched instead of known keys, so a token written under any key is found. A
// file that cannot be opened gives an empty array, which contains neither token nor URL.
QByteArray settingsFileBytes() {
    QFile f(QSettings(CheckServiceSettings::SETTINGS_ORGANISATION, CheckServiceSettings::SETTINGS_APPLICATION)
                .fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// One service, console recorder and window serve all tests. init() empties what is stored and
// cleanup() deletes the dialogs, so no row depends on an earlier one.
class TstSettingsDialog : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckService> service;
    std::unique_ptr<ConsoleRecorder> console;
    std::unique_ptr<Shell> shell;

    SettingsDialog* openFromMenu() {
        QAction* entry = nullptr;
        for (QAction* a : shell->view.menuBar()->actions())
            if (a->text() == View::SETTINGS_TEXT)
                entry = a;
        if (!entry)
            qFatal("no Settings entry in the menu bar");
        // The entry has to open the dialog without blocking, since the callers drive it after this
        // returns.
        entry->trigger();
        const QList<SettingsDialog*> dialogs = shell->view.findChildren<SettingsDialog*>();
        // A dialog hidden by an earlier save may still be a child of the window. New children are
        // appended, so the last one is the newest.
        return dialogs.isEmpty() ? nullptr : dialogs.constLast();
    }
    // An unknown object name gives null, which callers dereference at once, so these names must
    // follow the form.
    static QLineEdit* field(SettingsDialog* d, const char* name) {
        return d->findChild<QLineEdit*>(QLatin1String(name));
    }
    static QString text(SettingsDialog* d, const char* label) {
        return d->findChild<QLabel*>(QLatin1String(label))->text();
    }
    // The probe URL and CA file always come from the simulated service, leaving the URL and the
    // token as the only inputs that vary.
    void fill(SettingsDialog* d, const QString& url, const QString& token) {
        field(d, "lineEdit_checkUrl")->setText(url);
        field(d, "lineEdit_checkToken")->setText(token);
        field(d, "lineEdit_probeUrl")->setText(service->probeUrl());
        field(d, "lineEdit_caFile")->setText(service->caFile());
    }
    static void save(SettingsDialog* d) {
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save), Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("OSTRELL_TEST_KEYRING"),
                 "run through ctest: the test needs its private keyring (tests/common/with-keyring.sh)");
        // Inherited variables go before the window exists, so the sources later expected, File and
        // Keyring, are not masked by the environment.
        for (const char* v :
             {CheckServiceSettings::URL_VARIABLE, CheckServiceSettings::TOKEN_VARIABLE,
              CheckServiceSettings::PROBE_URL_VARIABLE, CheckServiceSettings::CA_FILE_VARIABLE})
            qunsetenv(v);
        service = std::make_unique<CheckService>();
        // Recording starts before the window is built, so lines traced during its construction are
        // checked too.
        console = std::make_unique<ConsoleRecorder>();
        shell = std::make_unique<Shell>();
    }
    void cleanupTestCase() {
        // The window is destroyed first so that whatever it traces while closing is also searched
        // for the token.
        shell.reset();
        for (const QString& line : console->lines())
            QVERIFY2(!line.contains(CheckService::TOKEN), "the token was traced");
    }
    void init() {
        // The token is reset separately because clear() below reaches only the settings file, not
        // the keyring.
        ProgramSettings::store(CheckServiceSettings::TOKEN_KEY, QString());
        QSettings s(CheckServiceSettings::SETTINGS_ORGANISATION, CheckServiceSettings::SETTINGS_APPLICATION);
        s.clear();
    }
    void cleanup() {
        // Deleted at once, not with deleteLater(), so the next openFromMenu() cannot find an old
        // dialog.
        for (SettingsDialog* d : shell->view.findChildren<SettingsDialog*>())
            delete d;
        QVERIFY(!settingsFileBytes().contains(CheckService::TOKEN.toUtf8()));
    }

    // Saved: the URLs and files in the settings file, the token in the
    // keyring only, never shown back; the gateway check uses them at once.
    void saveReachesTheChecks() {
        SettingsDialog* d = openFromMenu();
        QVERIFY(d && d->isVisible());
        QCOMPARE(field(d, "lineEdit_checkToken")->echoMode(), QLineEdit::Password);
        QCOMPARE(field(d, "lineEdit_checkToken")->placeholderText(), SettingsViewModel::TOKEN_UNSET_TEXT);
        fill(d, service->url(), CheckService::TOKEN);
        save(d);
        // The dialog closing marks the end of the save; reading the settings before that could
        // find them not yet stored.
        QVERIFY(QTest::qWaitFor([d] { return !d->isVisible(); }, 10000));

        const ProgramSettings s = ProgramSettings::read();
        QCOMPARE(s.url.value, service->url());
        QCOMPARE(s.url.source, SettingSource::File);
        QCOMPARE(s.token.value, CheckService::TOKEN);
        QCOMPARE(s.token.source, SettingSource::Keyring);
        QCOMPARE(s.caFile.value, service->caFile());
        QVERIFY(settingsFileBytes().contains(service->url().toUtf8()));

        SettingsDialog* again = openFromMenu();
        QCOMPARE(field(again, "lineEdit_checkToken")->text(), QString());
        QCOMPARE(field(again, "lineEdit_checkToken")->placeholderText(), SettingsViewModel::TOKEN_SET_TEXT);
        QCOMPARE(field(again, "lineEdit_checkUrl")->text(), service->url());

        service->control("gateway " + GATEWAY + " 5");
        // Cleared just before the check, so a count of 1 below means this check sent exactly one
        // request.
        service->clearLog();
        CheckGatewayViewModel& gateway = shell->view.wirelessConfigView().checkGatewayView().viewModel();
        // wait() only notices a signal emitted after it is called, so the check must end from the
        // event loop, not inside checkGatewayStart().
        QSignalSpy ended(&gateway, &CheckGatewayViewModel::signal_EndCheckConnection);
        gateway.checkGatewayStart(GATEWAY);
        QVERIFY(ended.wait(20000));
        QCOMPARE(service->requests().size(), 1);
        QVERIFY(service->requests().constFirst().endsWith(QLatin1String("token=match")));
    }

    // Each row has one bad field. An empty url column stands for the service's own valid URL, so
    // "abc def" is refused for its blank alone.
    void refused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain HTTP") << "http://127.0.0.1:1/prod/iot/checkRoad" << CheckService::TOKEN
                                    << "The check service URL must be an HTTPS URL";
        QTest::newRow("token with a blank")
            << ""
            << "abc def"
            << "The check service token must be made of letters and digits only";
    }
    void refused() {
        QFETCH(QString, url);
        QFETCH(QString, token);
        SettingsDialog* d = openFromMenu();
        fill(d, url.isEmpty() ? service->url() : url, token);
        save(d);
        QVERIFY(d->isVisible());
        // QTEST compares with the row's "message" column. There is no wait: the refusal must be
        // shown by the time the click returns.
        QTEST(text(d, "label_settingsMessage"), "message");
        // The typed token is gone from the field either way.
        QCOMPARE(field(d, "lineEdit_checkToken")->text(), QString());
        // Only the refused field is read back: the URL for the HTTP row, the token for the other.
        if (!url.isEmpty())
            QVERIFY(ProgramSettings::read().url.value.isEmpty());
        else
            QVERIFY(ProgramSettings::read().token.value.isEmpty());
    }

    // Tried as typed, before anything is saved.
    void testConnection_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("accepted") << CheckService::TOKEN << "The connection works.\nInternet probe (";
        // This token has only letters and digits, so it passes the format rule that stops "abc
        // def" and reaches the service, which answers 403.
        QTest::newRow("refused") << QStringLiteral("Wrong0token")
                                 << "The connection fails.\nInternet probe (";
    }
    void testConnection() {
        QFETCH(QString, token);
        QFETCH(QString, verdict);
        SettingsDialog* d = openFromMenu();
        fill(d, service->url(), token);
        QTest::mouseClick(d->findChild<QPushButton*>("pushButton_testConnection"), Qt::LeftButton);
        // Both verdicts start with "The connection", so the wait ends on success or failure alike,
        // and the row's full prefix is compared afterwards.
        QVERIFY(
            QTest::qWaitFor([d] { return text(d, "label_testResult").startsWith("The connection"); }, 30000));
        const QString shown = text(d, "label_testResult");
        QVERIFY2(shown.startsWith(verdict), qPrintable(shown));
        QVERIFY(shown.contains(token == CheckService::TOKEN
                                   ? QStringLiteral("the service accepted the token")
                                   : QStringLiteral("the service refused the token (status 403)")));
        QVERIFY(!shown.contains(CheckService::TOKEN));
        // Even an accepted test must leave the URL unsaved; only Save stores it.
        QVERIFY(ProgramSettings::read().url.value.isEmpty());
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstSettingsDialog)
#include "tst_settingsDialog.moc"
