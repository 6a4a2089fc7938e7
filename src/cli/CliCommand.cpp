/*
 * Holds what the command handlers share: typed reading of option values, builders for option
 * declarations, and the steps from --port to an open board and from its result code to an exit
 * status. Bad values are thrown as UsageError, so a handler can use what it gets back without
 * checking it again.
 */
#include "cli/CliCommand.h"

#include "config/BoardKinds.h"
#include "config/BoardSendingProtocol.h"
#include "config/configFileUi.h"
#include "model/SerialComModel.h"
#include "text/StrictNumbers.h"

// The minimum applies to a given value only; the fallback is returned unchecked.
int CliArguments::integer(const QString& name, int fallback, int minimum) const {
    if (!isSet(name))
        return fallback;
    const auto v = StrictNumbers::toInt(value(name).trimmed());
    if (!v || *v < minimum)
        throw UsageError{QStringLiteral("--%1 needs a whole number of at least %2").arg(name).arg(minimum)};
    return *v;
}

double CliArguments::seconds(const QString& name, double fallback) const {
    // A day is far beyond any board's answer and keeps the link's wait in milliseconds within an int.
    constexpr double maximum = 86400;
    if (!isSet(name))
        return fallback;
    const auto v = StrictNumbers::toReal(value(name).trimmed());
    // Written as !(v > 0) so that a NaN is refused as well as zero and negative numbers.
    if (!v || !(*v > 0) || *v > maximum)
        throw UsageError{
            QStringLiteral("--%1 needs a positive number of seconds, at most %2").arg(name).arg(maximum)};
    return *v;
}

CliOption valueOption(const char* name, const char* valueName, const char* description) {
    return {QCommandLineOption(QString::fromUtf8(name), QString::fromUtf8(description),
                               QString::fromUtf8(valueName))};
}

CliOption requiredOption(const char* name, const char* valueName, const char* description) {
    CliOption o = valueOption(name, valueName, description);
    o.required = true;
    return o;
}

// With no value name QCommandLineOption expects no value, and the help shows the bare option.
CliOption flagOption(const char* name, const char* description) {
    return {QCommandLineOption(QString::fromUtf8(name), QString::fromUtf8(description))};
}

namespace CliOptions {

CliOption port() {
    return requiredOption("port", "P",
                          "the board's serial port (/dev/ttyACM0, COM3, a simulator's terminal)");
}

CliOption kind(bool required) {
    // Kept in a local because the builders take a plain char pointer; they copy the text into a
    // QString before it goes out of scope.
    const QByteArray description = QStringLiteral("the board kind: %1")
                                       .arg(kindListText(boardKindNames(), QStringLiteral(" or ")))
                                       .toUtf8();
    return required ? requiredOption("kind", "K", description.constData())
                    : valueOption("kind", "K", description.constData());
}

// An absent --kind reads as an empty text, so a command where it is optional has to test isSet()
// first.
QString boardKind(const CliArguments& args) {
    const QString kind = args.value(QStringLiteral("kind")).toUpper();
    const QStringList kinds = boardKindNames();
    if (!kinds.contains(kind))
        throw UsageError{QStringLiteral("--kind must be one of %1").arg(kinds.join(QStringLiteral(", ")))};
    return kind;
}

} // namespace CliOptions

void openBoard(SerialCom& serial, const CliArguments& args) {
    serial.openPort(args.value(QStringLiteral("port")), BAUD_RATE);
}

int exitForBoardCode(int code) {
    // Every code other than SUCCESS gives the same status, so the board's own number does not
    // reach the shell.
    return code == errorCodeReturnMessagesEnum::SUCCESS ? CliExit::OK : CliExit::BOARD_CODE;
}
