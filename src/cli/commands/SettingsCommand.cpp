// settings show / set / test: the settings the programs use, where each comes
// from, changed without the desktop program. The token is read from standard
// input only, so it never sits in a shell's history or a process list.
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/settings/ConnectionTest.h"
#include "model/settings/ProgramSettings.h"

#include <QDir>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Builds one line such as "KEY: VALUE (SOURCE)". The token's value never enters the line: it is
// reduced to set or unset here, so every caller that prints through this function keeps it hidden.
QString shown(const QString& key, const SettingValue& v) {
    QString value;
    if (key == CheckServiceSettings::TOKEN_KEY)
        value = v.value.isEmpty() ? QStringLiteral("unset") : QStringLiteral("set");
    else
        value = v.value.isEmpty() ? QStringLiteral("unset") : v.value;
    QString line = key + QStringLiteral(": ") + value;
    // A setting with no source gets no brackets. One from the environment also names its variable,
    // so the user knows what to change.
    if (v.source != SettingSource::Unset) {
        line += QStringLiteral(" (") + ProgramSettings::sourceName(v.source);
        if (v.source == SettingSource::Environment)
            line += QLatin1Char(' ') + ProgramSettings::variableOf(key);
        line += QLatin1Char(')');
    }
    return line;
}

int runShow(const CliArguments&) {
    // Read once, so all the lines describe the same moment.
    const ProgramSettings s = ProgramSettings::read();
    writeLine(shown(CheckServiceSettings::URL_KEY, s.url));
    writeLine(shown(CheckServiceSettings::TOKEN_KEY, s.token));
    writeLine(shown(CheckServiceSettings::PROBE_URL_KEY, s.probeUrl));
    writeLine(shown(CheckServiceSettings::CA_FILE_KEY, s.caFile));
    writeLine(shown(ProgramSettings::PROGRAMS_FOLDER_KEY, s.programsFolder));
    // The folders searched are a list worked out from the settings, which can differ from the
    // single stored folder shown above.
    QStringList folders;
    for (const QString& f : s.programsFolders())
        folders.append(QDir::toNativeSeparators(f));
    writeLine(QStringLiteral("firmware images are looked for in: ") + folders.join(QStringLiteral(", ")));
    writeLine(QStringLiteral("settings file: ") + ProgramSettings::settingsFilePath());
    if (!s.keyringProblem.isEmpty())
        writeLine(QStringLiteral("keyring: none answers (%1); the token is taken from %2")
                      .arg(s.keyringProblem, QLatin1String(CheckServiceSettings::TOKEN_VARIABLE)));
    return CliExit::OK;
}

int runSet(const CliArguments& args) {
    const QStringList words = args.positional();
    // A missing KEY becomes an empty string and is refused below as an unknown setting.
    const QString key = words.value(0);
    if (!ProgramSettings::keys().contains(key))
        throw UsageError{QStringLiteral("%1 is not a setting; the settings are %2")
                             .arg(key, ProgramSettings::keys().join(QStringLiteral(", ")))};
    QString value;
    if (key == CheckServiceSettings::TOKEN_KEY) {
        // Refused even though the value is at hand: accepting it would teach users to leave tokens
        // in their shell history.
        if (words.size() > 1)
            throw UsageError{
                QStringLiteral("the token is read from standard input, never from the command line")};
        std::string line;
        // Takes one line only. Trimming removes a carriage return or blanks picked up when
        // pasting; end of input gives the same empty value as an empty line.
        std::getline(std::cin, line);
        value = QString::fromStdString(line).trimmed();
    } else {
        // VALUE is declared optional because the token takes none, so its presence has to be
        // checked here for the other keys. An empty string still counts as a word and passes.
        if (words.size() != 2)
            throw UsageError{QStringLiteral("settings set takes KEY and VALUE (an empty VALUE removes it)")};
        value = words.at(1);
    }
    // The returned text is the reason for a refusal; empty means that the value was stored.
    const QString refused = ProgramSettings::store(key, value);
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "ostrell-cli: %s\n", qUtf8Printable(refused));
        return CliExit::BOARD_CODE;
    }
    const QString variable = ProgramSettings::variableOf(key);
    // The value is stored but will not take effect while the variable exists, hence a note and
    // still exit 0. A variable set to an empty string counts as set here.
    if (!variable.isEmpty() && qEnvironmentVariableIsSet(variable.toLatin1().constData()))
        std::fprintf(stderr, "ostrell-cli: stored; %s is set and overrides it\n", qUtf8Printable(variable));
    return CliExit::OK;
}

int runTest(const CliArguments&) {
    // Tests the settings in effect, whatever their source, and not only the stored ones. All
    // result lines are printed before the status is chosen, so a failed test still shows how far
    // it got.
    const ConnectionTest::Result result = ConnectionTest::run(ProgramSettings::read().checkService());
    for (const QString& line : result.lines())
        writeLine(line);
    return result.ok() ? CliExit::OK : CliExit::BOARD_CODE;
}

} // namespace

CliCommand settingsShowCommand() {
    return {
        QStringLiteral("settings show"),
        QStringLiteral("the settings in effect and where each comes from (the token only as set or unset)"),
        {},
        {},
        runShow};
}

// The key names in this help are written out by hand, while runSet checks against
// ProgramSettings::keys(); a new setting needs adding here as well.
CliCommand settingsSetCommand() {
    return {QStringLiteral("settings set"),
            QStringLiteral("stores a setting; the token goes to the keyring, read from standard input"),
            {},
            {{QStringLiteral("KEY"),
              QStringLiteral("checkService/url, checkService/token, checkService/probeUrl, "
                             "checkService/caFile or firmware/programsFolder")},
             {QStringLiteral("VALUE"),
              QStringLiteral("the value (none for the token; empty removes the setting)"), true}},
            runSet};
}

CliCommand settingsTestCommand() {
    return {QStringLiteral("settings test"),
            QStringLiteral("tries the internet probe and one authenticated query to the check service"),
            {},
            {},
            runTest};
}
