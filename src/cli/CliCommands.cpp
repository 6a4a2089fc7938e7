/*
 * Turns the program's argument list into an exit status. runCli answers help and version requests
 * itself, otherwise looks the command up in one static table and gives it to runCommand, which
 * builds a parser from the command's declared options, checks what is present and calls the
 * handler. Usage lines and help texts come from the same declarations. A UsageError ends in
 * runCommand with the command's help, while a std::exception travels on to runCli and becomes a
 * failure status.
 */
#include "cli/CliCommands.h"

#include "addOns/GetGitSha/gitSha.h"
#include "cli/CliCommand.h"
#include "cli/commands/Commands.h"
#include "config/BoardSendingProtocol.h"
#include "model/link/SerialErrors.h"

#include <QLoggingCategory>
#include <cstdio>

namespace {

// Help order. A new command is one more row.
const QList<CliCommand>& commands() {
    // Built once, on first use, and kept until exit, so the pointer findCommand returns into it
    // stays valid.
    static const QList<CliCommand> table = {
        portsCommand(),
        identityCommand(),
        configCommand(),
        sendingCommand(),
        measureCommand(),
        rawCommand(),
        eraseFlashCommand(),
        dumpCommand(),
        decodeCommand(),
#ifdef OSTRELL_CLI_PLOT
        plotCommand(),
#endif
        checkDeviceCommand(),
        checkGatewayCommand(),
        firmwareCheckCommand(),
        firmwareUpdateCommand(),
        applyConfigCommand(),
        saveConfigCommand(),
        calibrationTemplateCommand(),
        calibrationRecordsCommand(),
#ifdef OSTRELL_CLI_COMMISSION
        commissionCommand(),
#endif
        settingsShowCommand(),
        settingsSetCommand(),
        settingsTestCommand(),
        udevRuleCommand(),
    };
    return table;
}

// The command named by the words after the program's name. A name may have
// several words ("firmware upload"), so a family of commands is rows too.
const CliCommand* findCommand(const QStringList& arguments) {
    for (const CliCommand& c : commands()) {
        const QStringList words = c.name.split(QLatin1Char(' '));
        // mid() gives fewer words when the command line is too short, and the comparison then
        // fails. The first match wins, so a name that begins with another row's whole name must
        // stand before that row.
        if (arguments.mid(1, words.size()) == words)
            return &c;
    }
    return nullptr;
}

// Accepted by every command.
const QList<CliOption>& commonOptions() {
    static const QList<CliOption> options = {
        flagOption("verbose", "trace the serial link on standard error"),
        {QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("list the command's options and exit"))},
    };
    return options;
}

// Counts the whole line, indent and label column included.
constexpr int kHelpWidth = 100;
// Where the help texts start in the list of commands and in a list of options.
constexpr int kCommandColumn = 45;
constexpr int kOptionColumn = 16;

QString optionLabel(const QCommandLineOption& option) {
    QStringList names;
    // One-letter names get one dash and longer ones two, giving "-h, --help" or "--port P".
    for (const QString& n : option.names())
        names.append((n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n);
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        label += QLatin1Char(' ') + option.valueName();
    return label;
}

// "measure --port P --position N [--count K]"
QString synopsis(const CliCommand& command) {
    QStringList parts{command.name};
    for (const CliOption& o : command.options) {
        const QString label = optionLabel(o.option);
        // Square brackets mark what may be left out.
        parts.append(o.required ? label : QLatin1Char('[') + label + QLatin1Char(']'));
    }
    for (const CliArgument& a : command.arguments)
        parts.append(a.optional ? QLatin1Char('[') + a.name + QLatin1Char(']') : a.name);
    return parts.join(QLatin1Char(' '));
}

// "  label   text", the text wrapped at the help width and aligned after the
// labels; a label too long for its column has its text on the next line.
QString helpRows(const QList<QPair<QString, QString>>& rows, int column) {
    const QString indent(column, QLatin1Char(' '));
    QString text;
    for (const auto& [label, description] : rows) {
        QString line = QStringLiteral("  ") + label;
        // The line already holds its two leading spaces, and two more must separate it from the
        // text: at column 16 a label of up to 12 characters stays on the line.
        if (line.size() + 2 > column) {
            text += line + QLatin1Char('\n');
            line = indent;
        } else {
            line = line.leftJustified(column);
        }
        // True while the current line has no word of the description yet. It suppresses the
        // joining space and lets a word wider than the room stand alone instead of leaving an
        // empty line before it.
        bool first = true;
        for (const QString& word : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the joining space: a line of 95 characters takes a word of 4, making 100,
            // but a word of 5 wraps.
            if (!first && line.size() + 1 + word.size() > kHelpWidth) {
                text += line + QLatin1Char('\n');
                line = indent;
                first = true;
            }
            if (!first)
                line += QLatin1Char(' ');
            line += word;
            first = false;
        }
        // Ends the last line of the row; a row with an empty description still prints its label.
        text += line + QLatin1Char('\n');
    }
    return text;
}

QString overview() {
    QList<QPair<QString, QString>> rows;
    for (const CliCommand& c : commands())
        rows.append({synopsis(c), c.summary});
    QList<QPair<QString, QString>> common;
    for (const CliOption& o : commonOptions())
        common.append({optionLabel(o.option), o.option.description()});
    return QStringLiteral("usage: ostrell-cli COMMAND [options]\n"
                          "       ostrell-cli COMMAND --help    the options of COMMAND\n"
                          "       ostrell-cli --version         the program's version\n"
                          "commands:\n") +
           helpRows(rows, kCommandColumn) + QStringLiteral("options of every command:\n") +
           helpRows(common, kOptionColumn);
}

QString commandHelp(const CliCommand& command) {
    QList<QPair<QString, QString>> options;
    // The command's own options come first, then the common ones, in the order runCommand
    // registers them.
    for (const CliOption& o : command.options + commonOptions())
        options.append({optionLabel(o.option), o.option.description()});
    QList<QPair<QString, QString>> arguments;
    for (const CliArgument& a : command.arguments)
        arguments.append({a.name, a.description});
    QString text = QStringLiteral("usage: ostrell-cli ") + synopsis(command) + QLatin1Char('\n') +
                   command.summary + QStringLiteral("\noptions:\n") + helpRows(options, kOptionColumn);
    if (!arguments.isEmpty())
        text += QStringLiteral("arguments:\n") + helpRows(arguments, kOptionColumn);
    return text;
}

// What the parser cannot check: required options and the count of
// positional arguments.
void checkPresent(const CliCommand& command, const QCommandLineParser& parser) {
    for (const CliOption& o : command.options) {
        const QString name = o.option.names().constLast();
        // An empty value counts as missing, so --port "" is refused just like no --port at all.
        if (o.required && parser.value(name).isEmpty())
            throw UsageError{QStringLiteral("missing --%1").arg(name)};
    }
    QStringList names;
    int needed = 0;
    for (const CliArgument& a : command.arguments) {
        names.append(a.name);
        // Only the required arguments raise the lower bound, while names holds them all and gives
        // the upper one: with one required and one optional, one or two are accepted.
        needed += a.optional ? 0 : 1;
    }
    const int given = parser.positionalArguments().size();
    const QString list = names.join(QStringLiteral(" and "));
    if (given < needed)
        throw UsageError{QStringLiteral("%1 needs %2").arg(command.name, list)};
    if (given > names.size()) {
        if (names.isEmpty())
            throw UsageError{QStringLiteral("%1 takes no arguments, only options").arg(command.name)};
        // Most often a text with spaces left unquoted.
        throw UsageError{names.size() == 1
                             ? QStringLiteral("%1 takes one %2 (quote it)").arg(command.name, list)
                             : QStringLiteral("%1 takes only %2").arg(command.name, list)};
    }
}

// Goes to standard error, so a script reading standard output does not take the usage text for a
// result. Help that was asked for goes to standard output instead.
void usageError(const QString& why, const QString& usage) {
    std::fprintf(stderr, "ostrell-cli: %s\n%s", qPrintable(why), qPrintable(usage));
}

int runCommand(const CliCommand& command, const QStringList& arguments) {
    QCommandLineParser parser;
    // "-foo" reads as "--foo": a stray single dash is reported by its name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const CliOption& o : command.options + commonOptions())
        parser.addOption(o.option);
    try {
        // parse() only reports failure, where process() would print and exit by itself; the
        // message and status thus stay in this function's hands.
        if (!parser.parse(arguments))
            throw UsageError{
                parser.unknownOptionNames().isEmpty()
                    ? parser.errorText()
                    : QStringLiteral("unknown option --%1").arg(parser.unknownOptionNames().constFirst())};
        // Handled before checkPresent, so --help works without the required options. An unknown
        // option is still reported first.
        if (parser.isSet(QStringLiteral("help"))) {
            std::fputs(qPrintable(commandHelp(command)), stdout);
            return CliExit::OK;
        }
        checkPresent(command, parser);
        // Set before the handler runs, so its first messages are already filtered. Without
        // --verbose only the info level is silenced; warnings still show.
        QLoggingCategory::setFilterRules(parser.isSet(QStringLiteral("verbose"))
                                             ? QStringLiteral("ostrell.*=true")
                                             : QStringLiteral("ostrell.*.info=false"));
        // CliArguments keeps a reference to the parser, so a handler must not hold on to it after
        // returning. A UsageError thrown by the handler is caught below like those of the checks
        // above.
        return command.run(CliArguments(parser));
    } catch (const UsageError& e) {
        usageError(e.why, commandHelp(command));
        return CliExit::USAGE;
    }
}

} // namespace

int runCli(const QStringList& arguments) {
    registerBoardRecordTypes();
    // The first item is the program's own name, so a command needs at least two.
    if (arguments.size() < 2) {
        usageError(QStringLiteral("no command given"), overview());
        return CliExit::USAGE;
    }
    const QString name = arguments.at(1);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        std::fputs(qPrintable(overview()), stdout);
        return CliExit::OK;
    }
    if (name == QLatin1String("--version")) {
        std::printf("ostrell-cli %s\n", qPrintable(GIT_SOFTWARE_REVISION()));
        return CliExit::OK;
    }
    const CliCommand* command = findCommand(arguments);
    if (!command) {
        usageError(QStringLiteral("unknown command \"%1\"").arg(name), overview());
        return CliExit::USAGE;
    }
    // For a two-word name such as "firmware upload" one space is counted and two items are
    // dropped, leaving "upload" and what follows it. UsageError is not a std::exception and has
    // been dealt with by runCommand.
    try {
        // The parser takes the first item for the program's name: here the
        // command's last word.
        return runCommand(*command, arguments.mid(command->name.count(QLatin1Char(' ')) + 1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrell-cli: %s: %s\n", failureKindName(e), e.what());
        return CliExit::FAILURE;
    }
}
