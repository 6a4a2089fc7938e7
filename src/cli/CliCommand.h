#pragma once
// One ostrell-cli command: its options, its positional arguments and the
// function that runs it. Every command is a row of the table in
// CliCommands.cpp; the parser, the help texts and the usage errors come from
// these declarations, so a new command is a new handler, not a new branch.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class SerialCom;

namespace CliExit {
enum : int {
    OK = 0,
    BOARD_CODE = 1, // the board answered a non-zero code
    USAGE = 2,
    FAILURE = 3,       // serial, protocol or file failure
    INTERRUPTED = 130, // Ctrl-C
};
}

// A command line the command cannot run with; why is one line.
struct UsageError {
    QString why;
};

struct CliOption {
    QCommandLineOption option;
    bool required = false;
};

// An option with a value, shown as "--name VALUE"; a required one absent or
// empty is a usage error.
CliOption valueOption(const char* name, const char* valueName, const char* description);
CliOption requiredOption(const char* name, const char* valueName, const char* description);
CliOption flagOption(const char* name, const char* description);

struct CliArgument {
    QString name; // as the usage line shows it: TEXT, DUMP_FILE
    QString description;
    bool optional = false;
};

class CliArguments;

struct CliCommand {
    QString name;    // one word, or several for a family: "firmware upload"
    QString summary; // one line in the list of commands
    QList<CliOption> options;
    QList<CliArgument> arguments;
    std::function<int(const CliArguments&)> run; // returns the exit status
};

// The parsed command line as a command reads it. Numbers go through the
// strict readers: a value that is not one is a usage error.
class CliArguments {
public:
    explicit CliArguments(const QCommandLineParser& parser) : parser_(parser) {}

    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QString& name) const { return parser_.value(name); }
    // Every value of an option given more than once, in order.
    QStringList values(const QString& name) const { return parser_.values(name); }
    QStringList positional() const { return parser_.positionalArguments(); }
    // The option's whole number, fallback when absent.
    int integer(const QString& name, int fallback, int minimum) const;
    // The option's positive number of seconds, fallback when absent.
    double seconds(const QString& name, double fallback) const;

private:
    const QCommandLineParser& parser_;
};

// Options several commands share, with one help text each.
namespace CliOptions {
CliOption port();
// The board kind (PELORN, CARVET, ...), any case.
CliOption kind(bool required);
// The --kind value upper-cased; not a known kind is a usage error.
QString boardKind(const CliArguments& args);
} // namespace CliOptions

// Opens the board named by --port.
void openBoard(SerialCom& serial, const CliArguments& args);
// The exit status for the result code that ended a board's reply.
int exitForBoardCode(int code);
