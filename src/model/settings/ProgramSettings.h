#pragma once
// The program's settings as they take effect, each with where it came from:
// its environment variable, the keyring (the token only), the settings file,
// or its default. The token never goes into the settings file; one that an
// earlier version left there is moved to the keyring when the settings are
// first read. Without a keyring the token comes from the environment (or,
// until a keyring answers, from where an earlier version left it).

#include "model/checkService/CheckServiceSettings.h"

#include <QString>
#include <QStringList>

enum class SettingSource { Environment, Keyring, File, Default, Unset };

struct SettingValue {
    QString value;
    SettingSource source = SettingSource::Unset;
};

struct ProgramSettings {
    // The folder of firmware images and upload script chosen by the user.
    static const QString PROGRAMS_FOLDER_KEY;
    // The token's entry in the keyring.
    static const QString TOKEN_ENTRY;

    SettingValue url;
    SettingValue token;
    SettingValue probeUrl;
    SettingValue caFile;
    SettingValue programsFolder;
    // Why the keyring could not be used; empty when it answered or was not asked.
    QString keyringProblem;

    // Reads the environment, the settings file and, unless the environment
    // gives the token, the keyring.
    static ProgramSettings read();

    // The keys a user sets, in the order they are shown.
    static QStringList keys();
    // The environment variable that overrides a key; none for the programs folder.
    static QString variableOf(const QString& key);
    static QString sourceName(SettingSource source);
    static QString settingsFilePath();

    // The per-user programs folder: the application-data folder's "programs".
    static QString defaultProgramsFolder();
    // The one next to the program, where the package puts the upload script.
    static QString bundledProgramsFolder();
    // Where firmware images are looked for: the programs folder setting,
    // then the one next to the program.
    QStringList programsFolders() const;
    // The same, from the settings file alone (no keyring asked).
    static QStringList firmwareFolders();

    // Why the value cannot be stored under the key; empty when it can. An
    // empty value is always fine: it removes the setting.
    static QString checkValue(const QString& key, const QString& value);
    // Stores a value (the token in the keyring only; an empty value removes
    // the setting, so its default applies again). Returns why it was
    // refused, or nothing.
    static QString store(const QString& key, const QString& value);
    // Moves a token left in the settings file into the keyring and removes
    // it from the file. Returns what happened as one console line, or
    // nothing when the file holds no token; moved tells whether it left the file.
    static QString moveFileTokenToKeyring(bool* moved = nullptr);

    CheckServiceSettings checkService() const;
};
