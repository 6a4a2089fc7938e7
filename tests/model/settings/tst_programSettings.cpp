// The settings as they take effect: environment over keyring over file over
// default, the token kept in a real Secret Service (the test runs on a
// private session bus with gnome-keyring-daemon), never in the file.
#include "model/settings/Keyring.h"
#include "model/settings/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Both tokens hold letters and digits only, since store() refuses anything else. They differ so
// that a check can tell which of the two was kept.
const QString TOKEN = QStringLiteral("Pq4Zr8Lm2Xc6Vb0Nn1Ws5Ed7Rf9Tg3Yh8Uj2Ik6O");
const QString OLD_TOKEN = QStringLiteral("Old4Zr8Lm2Xc6Vb0Nn1Ws5Ed7Rf9Tg3Yh8Uj2Ik6");
const QString URL = QStringLiteral("https://service.example/prod/iot/checkRoad");

// Returned without a copy, which QSettings does not permit; this relies on the guaranteed elision
// of C++17. Each call makes a new object on the same store.
QSettings settingsStore() {
    return QSettings(CheckServiceSettings::SETTINGS_ORGANISATION, CheckServiceSettings::SETTINGS_APPLICATION);
}

// Reads the raw bytes and not the keys, so a token is found wherever it stands in the file. A
// missing file gives an empty array, in which nothing is found.
QByteArray settingsFileBytes() {
    QFile f(settingsStore().fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TstProgramSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A failure here makes Qt Test skip all the tests. That matters because init() clears the
        // settings and removes the token from whichever keyring the session has.
        QVERIFY2(qEnvironmentVariableIsSet("OSTRELL_TEST_KEYRING"),
                 "run through ctest: the test needs its private keyring (tests/common/with-keyring.sh)");
    }

    // Empties all three sources before every row, as a value left in a stronger one would hide
    // what the row sets in a weaker one.
    void init() {
        for (const QString& key : ProgramSettings::keys())
            qunsetenv(ProgramSettings::variableOf(key).toLatin1().constData());
        QSettings s = settingsStore();
        s.clear();
        // Writes the cleared state to disk at once, so that later QSettings objects and the raw
        // read both start from it.
        s.sync();
        // Removing an entry that does not exist must report Ok too, since most rows start without
        // one.
        QCOMPARE(Keyring::remove(ProgramSettings::TOKEN_ENTRY).status, Keyring::Status::Ok);
    }

    // An empty string means that the row leaves this source unset.
    void sources_data() {
        QTest::addColumn<QString>("fileUrl");
        QTest::addColumn<QString>("envUrl");
        QTest::addColumn<QString>("keyringToken");
        QTest::addColumn<QString>("envToken");
        QTest::addColumn<QString>("urlSource");
        QTest::addColumn<QString>("tokenSource");
        QTest::addColumn<QString>("token");
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "unset"
                                     << "unset"
                                     << "";
        QTest::newRow("file and keyring") << URL << "" << TOKEN << ""
                                          << "file"
                                          << "keyring" << TOKEN;
        // All four places are filled with different values per setting, so the result shows which
        // one was taken.
        QTest::newRow("environment wins")
            << URL << "https://other.example/prod/iot/checkRoad" << OLD_TOKEN << TOKEN << "environment"
            << "environment" << TOKEN;
    }
    void sources() {
        QFETCH(QString, fileUrl);
        QFETCH(QString, envUrl);
        QFETCH(QString, keyringToken);
        QFETCH(QString, envToken);
        if (!fileUrl.isEmpty())
            QVERIFY(ProgramSettings::store(CheckServiceSettings::URL_KEY, fileUrl).isEmpty());
        if (!keyringToken.isEmpty())
            QVERIFY(ProgramSettings::store(CheckServiceSettings::TOKEN_KEY, keyringToken).isEmpty());
        if (!envUrl.isEmpty())
            qputenv(CheckServiceSettings::URL_VARIABLE, envUrl.toUtf8());
        if (!envToken.isEmpty())
            qputenv(CheckServiceSettings::TOKEN_VARIABLE, envToken.toUtf8());

        const ProgramSettings s = ProgramSettings::read();
        QTEST(ProgramSettings::sourceName(s.url.source), "urlSource");
        // The environment's URL if there is one, else the file's; with neither, the value is
        // empty.
        QCOMPARE(s.url.value, envUrl.isEmpty() ? fileUrl : envUrl);
        QTEST(ProgramSettings::sourceName(s.token.source), "tokenSource");
        QTEST(s.token.value, "token");
        QVERIFY(s.keyringProblem.isEmpty());
        // No row sets this folder, so it shows the default in each of them.
        QCOMPARE(ProgramSettings::sourceName(s.programsFolder.source), QStringLiteral("default"));
        // The settings the checks are handed are the same.
        QTEST(CheckServiceSettings::load().token, "token");
        // Covers the token from the environment as well: using it must not write it to the file.
        QVERIFY(!settingsFileBytes().contains(TOKEN.toUtf8()));
        QVERIFY(!settingsFileBytes().contains(OLD_TOKEN.toUtf8()));
    }

    // A token an earlier version left in the settings file goes to the
    // keyring and leaves the file; a token already in the keyring was set
    // later and stays.
    void fileTokenMovesToKeyring_data() {
        QTest::addColumn<QString>("keyringToken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("keyring empty") << "" << OLD_TOKEN;
        // The file's token is dropped in this case, not moved: the keyring keeps its own, and the
        // file must still end up without one.
        QTest::newRow("keyring holds a newer one") << TOKEN << TOKEN;
    }
    void fileTokenMovesToKeyring() {
        QFETCH(QString, keyringToken);
        QFETCH(QString, expected);
        if (!keyringToken.isEmpty())
            QVERIFY(ProgramSettings::store(CheckServiceSettings::TOKEN_KEY, keyringToken).isEmpty());
        {
            // Written directly, because store() would put the token into the keyring. The block
            // ends the object's life, which flushes the values to the file before the next check
            // reads it.
            QSettings s = settingsStore();
            s.setValue(CheckServiceSettings::URL_KEY, URL);
            s.setValue(CheckServiceSettings::TOKEN_KEY, OLD_TOKEN);
        }
        // Shows that the token really was in the file; otherwise its absence later would prove
        // nothing.
        QVERIFY(settingsFileBytes().contains(OLD_TOKEN.toUtf8()));

        // Reading the settings is what triggers the move, and this same read already reports the
        // keyring as the source.
        const ProgramSettings s = ProgramSettings::read();
        QCOMPARE(s.token.value, expected);
        QCOMPARE(s.token.source, SettingSource::Keyring);
        QCOMPARE(s.url.value, URL);
        QVERIFY(!settingsFileBytes().contains(OLD_TOKEN.toUtf8()));
        // The move takes out the token and leaves the other settings in the file.
        QVERIFY(settingsFileBytes().contains(URL.toUtf8()));
        QCOMPARE(Keyring::read(ProgramSettings::TOKEN_ENTRY).value, expected);
        // Nothing is left to move the next time.
        QVERIFY(ProgramSettings::moveFileTokenToKeyring().isEmpty());
    }

    // TEXTFILE and DIR stand for paths in a temporary folder that exists only while a row runs. An
    // empty refusal means that the value must be accepted.
    void store_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("HTTPS URL") << CheckServiceSettings::URL_KEY << URL << "";
        QTest::newRow("plain HTTP service")
            << CheckServiceSettings::URL_KEY << "http://service.example/prod/iot/checkRoad"
            << "The check service URL must be an HTTPS URL";
        // Plain HTTP is accepted for the probe, although the row above has it refused for the
        // check service.
        QTest::newRow("probe over HTTP") << CheckServiceSettings::PROBE_URL_KEY << "http://probe.example/"
                                         << "";
        QTest::newRow("probe not a URL") << CheckServiceSettings::PROBE_URL_KEY << "ftp://probe.example/"
                                         << "The internet probe URL must be an HTTP or HTTPS URL";
        QTest::newRow("token with a blank")
            << CheckServiceSettings::TOKEN_KEY << "abc def"
            << "The check service token must be made of letters and digits only";
        QTest::newRow("unknown key")
            << "checkService/tokn"
            << "x"
            << "checkService/tokn is not a setting; the settings are checkService/url, "
               "checkService/token, checkService/probeUrl, checkService/caFile, "
               "firmware/programsFolder";
        QTest::newRow("CA file without a certificate") << CheckServiceSettings::CA_FILE_KEY << "TEXTFILE"
                                                       << "No certificate could be read from TEXTFILE";
        QTest::newRow("programs folder that is a file") << ProgramSettings::PROGRAMS_FOLDER_KEY << "TEXTFILE"
                                                        << "TEXTFILE is not a folder";
        // A folder that does not exist is accepted; only a path that exists as something else is
        // refused.
        QTest::newRow("programs folder not made yet") << ProgramSettings::PROGRAMS_FOLDER_KEY << "DIR/images"
                                                      << "";
    }
    void store() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString textFile = dir.filePath(QStringLiteral("notes.txt"));
        QFile f(textFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a certificate\n");
        // Closed before store() is called, so the text is on disk when the file is examined as a
        // certificate.
        f.close();
        value.replace(QLatin1String("TEXTFILE"), textFile).replace(QLatin1String("DIR"), dir.path());
        refusal.replace(QLatin1String("TEXTFILE"), QDir::toNativeSeparators(textFile));

        QCOMPARE(ProgramSettings::store(key, value), refusal);
        const ProgramSettings s = ProgramSettings::read();
        // Lets one slot check any key. The unknown key is not in the map, which is why the refusal
        // branch asks contains() first.
        const QMap<QString, SettingValue> byKey{{CheckServiceSettings::URL_KEY, s.url},
                                                {CheckServiceSettings::TOKEN_KEY, s.token},
                                                {CheckServiceSettings::PROBE_URL_KEY, s.probeUrl},
                                                {CheckServiceSettings::CA_FILE_KEY, s.caFile},
                                                {ProgramSettings::PROGRAMS_FOLDER_KEY, s.programsFolder}};
        if (!refusal.isEmpty()) {
            // Nothing changed.
            if (byKey.contains(key))
                QVERIFY(byKey.value(key).source == SettingSource::Unset ||
                        byKey.value(key).source == SettingSource::Default);
            return;
        }
        QCOMPARE(byKey.value(key).value, value);
        // An empty value removes it again.
        QVERIFY(ProgramSettings::store(key, QString()).isEmpty());
        QVERIFY(ProgramSettings::read().url.value.isEmpty());
    }

    void programsFolders_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("expected");
        // Cleaned so that it compares equal as text to the entry in the list, whatever form the
        // raw path has.
        const QString bundled = QDir::cleanPath(ProgramSettings::bundledProgramsFolder());
        QTest::newRow("default") << "" << QStringList{ProgramSettings::defaultProgramsFolder(), bundled};
        QTest::newRow("a folder of the user's") << "/srv/images" << QStringList{"/srv/images", bundled};
        // Choosing the bundled folder itself must give one entry, not the same folder twice.
        QTest::newRow("the bundled one") << bundled << QStringList{bundled};
    }
    void programsFolders() {
        QFETCH(QString, setting);
        if (!setting.isEmpty())
            QVERIFY(ProgramSettings::store(ProgramSettings::PROGRAMS_FOLDER_KEY, setting).isEmpty());
        // The order counts: the chosen or default folder comes first and the bundled one last.
        QTEST(ProgramSettings::read().programsFolders(), "expected");
    }
};

QTEST_GUILESS_MAIN(TstProgramSettings)
#include "tst_programSettings.moc"
