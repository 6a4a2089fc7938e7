/*
 * Gathers the program's settings from environment variables, the desktop keyring and a settings
 * file, remembering for each value where it came from. The environment wins over the stored value;
 * the token is stored in the keyring, the other settings in the file. read() first tries to move a
 * token found in the file to the keyring, then collects the values. store() runs checkValue()
 * before it writes, so both accept the same values. Methods that return a message use an empty
 * string for nothing to report.
 */
#include "model/settings/ProgramSettings.h"

#include "config/configFileUi.h"
#include "model/settings/Keyring.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QUrl>

// Information messages and above are on by default, so the notice of a moved token is logged.
Q_LOGGING_CATEGORY(lcSettings, "ostrell.settings", QtInfoMsg)

const QString ProgramSettings::PROGRAMS_FOLDER_KEY = QStringLiteral("firmware/programsFolder");
// The keyring entry has the same name as the key in the settings file.
const QString ProgramSettings::TOKEN_ENTRY = CheckServiceSettings::TOKEN_KEY;

namespace {

// Built directly in the caller's variable: QSettings cannot be copied, and C++17 does not need it
// to be.
QSettings openStore() {
    return QSettings(CheckServiceSettings::SETTINGS_ORGANISATION, CheckServiceSettings::SETTINGS_APPLICATION);
}

// A variable that is set but empty still counts as coming from the environment, with an empty
// value. A key without a variable comes back unset.
SettingValue fromEnvironment(const QString& key) {
    const QByteArray variable = ProgramSettings::variableOf(key).toLatin1();
    if (variable.isEmpty() || !qEnvironmentVariableIsSet(variable.constData()))
        return {};
    return {qEnvironmentVariable(variable.constData()).trimmed(), SettingSource::Environment};
}

// A blank entry counts as unset, unlike a blank variable.
SettingValue fromFile(const QSettings& store, const QString& key) {
    const QString value = store.value(key).toString().trimmed();
    if (value.isEmpty())
        return {};
    return {value, SettingSource::File};
}

SettingValue environmentOrFile(const QSettings& store, const QString& key) {
    const SettingValue env = fromEnvironment(key);
    // Decides by source, not by value, so an empty variable hides what the file holds.
    return env.source == SettingSource::Environment ? env : fromFile(store, key);
}

// Strict parsing refuses malformed text instead of repairing it, and the host test refuses URLs
// such as "https:" that name no server.
bool isHttpUrl(const QString& text, bool httpsOnly) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https") || (!httpsOnly && url.scheme() == QLatin1String("http"));
}

} // namespace

QStringList ProgramSettings::keys() {
    return {CheckServiceSettings::URL_KEY, CheckServiceSettings::TOKEN_KEY,
            CheckServiceSettings::PROBE_URL_KEY, CheckServiceSettings::CA_FILE_KEY, PROGRAMS_FOLDER_KEY};
}

QString ProgramSettings::variableOf(const QString& key) {
    if (key == CheckServiceSettings::URL_KEY)
        return QLatin1String(CheckServiceSettings::URL_VARIABLE);
    if (key == CheckServiceSettings::TOKEN_KEY)
        return QLatin1String(CheckServiceSettings::TOKEN_VARIABLE);
    if (key == CheckServiceSettings::PROBE_URL_KEY)
        return QLatin1String(CheckServiceSettings::PROBE_URL_VARIABLE);
    if (key == CheckServiceSettings::CA_FILE_KEY)
        return QLatin1String(CheckServiceSettings::CA_FILE_VARIABLE);
    // The programs folder ends here: it has no variable.
    return {};
}

QString ProgramSettings::sourceName(SettingSource source) {
    switch (source) {
    case SettingSource::Environment:
        return QStringLiteral("environment");
    case SettingSource::Keyring:
        return QStringLiteral("keyring");
    case SettingSource::File:
        return QStringLiteral("file");
    case SettingSource::Default:
        return QStringLiteral("default");
    case SettingSource::Unset:
        break;
    }
    return QStringLiteral("unset");
}

QString ProgramSettings::settingsFilePath() {
    return QDir::toNativeSeparators(openStore().fileName());
}

QString ProgramSettings::defaultProgramsFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("programs"));
}

QString ProgramSettings::bundledProgramsFolder() {
    return QDir(CURRENT_DIRECTORY()).filePath(QStringLiteral("addOns/programs"));
}

// The configured folder comes first and the bundled one last. Both paths are cleaned before they
// are compared, so "/a/programs/" and "/a/programs" are listed once.
QStringList ProgramSettings::programsFolders() const {
    QStringList folders;
    if (!programsFolder.value.isEmpty())
        folders.append(QDir::cleanPath(programsFolder.value));
    const QString bundled = QDir::cleanPath(bundledProgramsFolder());
    if (!folders.contains(bundled))
        folders.append(bundled);
    return folders;
}

namespace {
// Without a usable entry in the file the default folder is given, marked as such, so a caller can
// tell it from a chosen one.
SettingValue programsFolderSetting(const QSettings& store) {
    const SettingValue v = fromFile(store, ProgramSettings::PROGRAMS_FOLDER_KEY);
    return v.source == SettingSource::Unset
               ? SettingValue{ProgramSettings::defaultProgramsFolder(), SettingSource::Default}
               : v;
}
} // namespace

// Fills in only the folder and does not go through read(), so it neither waits for the keyring nor
// moves a token.
QStringList ProgramSettings::firmwareFolders() {
    ProgramSettings s;
    s.programsFolder = programsFolderSetting(openStore());
    return s.programsFolders();
}

// May block while the keyring answers, and can change the settings file and the keyring through
// the move at its start.
ProgramSettings ProgramSettings::read() {
    // Three outcomes: moved, with a message to log; not moved, with a warning that says why; or an
    // empty text when the file held no token.
    bool movedOk = false;
    const QString moved = moveFileTokenToKeyring(&movedOk);
    if (movedOk)
        qCInfo(lcSettings).noquote() << moved;
    else if (!moved.isEmpty())
        qCWarning(lcSettings).noquote() << moved;

    // Opened after the move, so a token that has gone to the keyring is no longer found in the
    // file.
    const QSettings store = openStore();
    ProgramSettings s;
    s.url = environmentOrFile(store, CheckServiceSettings::URL_KEY);
    s.probeUrl = environmentOrFile(store, CheckServiceSettings::PROBE_URL_KEY);
    s.caFile = environmentOrFile(store, CheckServiceSettings::CA_FILE_KEY);
    s.programsFolder = programsFolderSetting(store);

    s.token = fromEnvironment(CheckServiceSettings::TOKEN_KEY);
    // Returns before the keyring is read for its value, so keyringProblem stays empty here even if
    // the move above met a problem.
    if (s.token.source == SettingSource::Environment)
        return s;
    const Keyring::Answer answer = Keyring::read(TOKEN_ENTRY);
    // An entry that is missing or blank matches neither branch, and the token stays unset.
    if (answer.status == Keyring::Status::Ok && !answer.value.trimmed().isEmpty()) {
        s.token = {answer.value.trimmed(), SettingSource::Keyring};
    } else if (answer.status == Keyring::Status::Unavailable) {
        // Kept as well as logged, so that a caller can show the reason.
        s.keyringProblem = answer.problem;
        qCWarning(lcSettings).noquote()
            << QStringLiteral("No keyring answers (%1): the check service token is taken from %2")
                   .arg(answer.problem, QLatin1String(CheckServiceSettings::TOKEN_VARIABLE));
        // Left by an earlier version and not movable while no keyring answers.
        s.token = fromFile(store, CheckServiceSettings::TOKEN_KEY);
    }
    return s;
}

// Reads the certificate file anew on each call. A file that gives no certificate leaves the list
// empty, without an error here.
CheckServiceSettings ProgramSettings::checkService() const {
    CheckServiceSettings s;
    s.url = url.value;
    s.token = token.value;
    s.probeUrl = probeUrl.value;
    s.caFile = caFile.value;
    if (!s.caFile.isEmpty())
        s.extraCertificates = QSslCertificate::fromPath(s.caFile, QSsl::Pem);
    return s;
}

QString ProgramSettings::checkValue(const QString& key, const QString& value) {
    if (!keys().contains(key))
        return QStringLiteral("%1 is not a setting; the settings are %2")
            .arg(key, keys().join(QStringLiteral(", ")));
    // Empty passes for each known key, because store() takes it as a request to clear the setting.
    if (value.isEmpty())
        return {};
    if (key == CheckServiceSettings::URL_KEY && !isHttpUrl(value, true))
        return QStringLiteral("The check service URL must be an HTTPS URL");
    if (key == CheckServiceSettings::PROBE_URL_KEY && !isHttpUrl(value, false))
        return QStringLiteral("The internet probe URL must be an HTTP or HTTPS URL");
    if (key == CheckServiceSettings::TOKEN_KEY) {
        for (const QChar c : value)
            if (c.unicode() >= 128 || !c.isLetterOrNumber())
                return QStringLiteral("The check service token must be made of letters and digits only");
    }
    if (key == CheckServiceSettings::CA_FILE_KEY && QSslCertificate::fromPath(value, QSsl::Pem).isEmpty())
        return QStringLiteral("No certificate could be read from %1").arg(QDir::toNativeSeparators(value));
    // A path that does not exist yet is accepted; only something present that is not a folder is
    // refused.
    if (key == PROGRAMS_FOLDER_KEY && QFileInfo(value).exists() && !QFileInfo(value).isDir())
        return QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(value));
    return {};
}

// Returns an empty text on success, otherwise the reason for the user. The value is trimmed before
// the check, so blanks alone clear the setting.
QString ProgramSettings::store(const QString& key, const QString& rawValue) {
    const QString value = rawValue.trimmed();
    const QString refused = checkValue(key, value);
    if (!refused.isEmpty())
        return refused;
    // The token goes to the keyring and returns from this block, so it is not written to the
    // settings file.
    if (key == CheckServiceSettings::TOKEN_KEY) {
        const Keyring::Answer answer =
            value.isEmpty() ? Keyring::remove(TOKEN_ENTRY) : Keyring::write(TOKEN_ENTRY, value);
        // Keyring::remove reports a missing entry as Ok, so clearing a token that was not set
        // succeeds.
        if (answer.status == Keyring::Status::Unavailable)
            return QStringLiteral("No keyring answers (%1): the token was not stored; set %2 instead")
                .arg(answer.problem, QLatin1String(CheckServiceSettings::TOKEN_VARIABLE));
        return {};
    }
    QSettings store = openStore();
    if (value.isEmpty()) {
        store.remove(key);
    } else {
        const bool isPath = key == CheckServiceSettings::CA_FILE_KEY || key == PROGRAMS_FOLDER_KEY;
        // A relative path is fixed to the current folder now, so it means the same after a start
        // from elsewhere: "certs/../ca.pem" entered in /work is kept as /work/ca.pem.
        store.setValue(key, isPath ? QDir::cleanPath(QFileInfo(value).absoluteFilePath()) : value);
    }
    // QSettings delays its writes, so status() can tell of a failed one only after sync().
    store.sync();
    if (store.status() != QSettings::NoError)
        return QStringLiteral("The settings file %1 could not be written").arg(settingsFilePath());
    return {};
}

// Can be repeated: once the key is gone from the file, later calls return an empty text at the
// first test. The pointer may be null.
QString ProgramSettings::moveFileTokenToKeyring(bool* moved) {
    if (moved)
        *moved = false;
    QSettings store = openStore();
    const QString token = store.value(CheckServiceSettings::TOKEN_KEY).toString().trimmed();
    // Tests for the key and not the value: a key with a blank value skips the keyring and is
    // simply removed.
    if (!store.contains(CheckServiceSettings::TOKEN_KEY))
        return {};
    if (!token.isEmpty()) {
        const Keyring::Answer held = Keyring::read(TOKEN_ENTRY);
        if (held.status == Keyring::Status::Unavailable)
            return QStringLiteral(
                       "No keyring answers (%1): the check service token stays in the settings file "
                       "%2, in the clear, until one does; %3 overrides it")
                .arg(held.problem, settingsFilePath(), QLatin1String(CheckServiceSettings::TOKEN_VARIABLE));
        // A token already in the keyring was set after the file's.
        if (held.status == Keyring::Status::NotFound || held.value.trimmed().isEmpty()) {
            // The file's copy is removed only after this write succeeds, so a refusal leaves the
            // token where it was.
            const Keyring::Answer written = Keyring::write(TOKEN_ENTRY, token);
            if (written.status != Keyring::Status::Ok)
                return QStringLiteral("The keyring refused the check service token (%1): it stays in the "
                                      "settings file %2")
                    .arg(written.problem, settingsFilePath());
        }
    }
    // When the keyring already held a token, that one stays and the file's is dropped.
    store.remove(CheckServiceSettings::TOKEN_KEY);
    store.sync();
    if (moved)
        *moved = true;
    return QStringLiteral("The check service token was moved from the settings file %1 to the keyring")
        .arg(settingsFilePath());
}
