/*
 * Sends one text to the board as a single command line and prints the reply followed by its result
 * code. The text and options are checked before the port is opened, and the reply passes through
 * withAppKeyMasked unless --show-secrets is given, so a key does not end up in a terminal log by
 * default.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/SerialComModel.h"
#include "text/SecretText.h"

namespace {

const QString CONTROL_CHARACTER_TEXT =
    QStringLiteral("TEXT holds a control character (U+%1): it would not go out as one board line");

// Covers U+0000 to U+001F and U+007F, so a tab is refused too and reported as U+0009.
bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// The value of every "AppKEY:" line masked as `sending` masks it; the rest of
// the line (its key, the blanks, a carriage return) stays as the board sent it.
QByteArray withAppKeyMasked(const QByteArray& reply) {
    // Splitting and joining on the same byte keeps the line count and a final line feed unchanged.
    QList<QByteArray> lines = reply.split('\n');
    for (QByteArray& line : lines) {
        // Only the first colon counts, and the key is compared without case or outer blanks, so "
        // appkey :" is masked as well.
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "appkey")
            continue;
        // For "AppKEY: ABCD\r" the colon is at 6, start moves from 7 to 8 and end from 13 to 12,
        // so just "ABCD" is replaced. The cast to uchar keeps bytes above 0x7f from turning
        // negative.
        int start = colon + 1;
        int end = line.size();
        while (start < end && QChar::isSpace(static_cast<uchar>(line.at(start))))
            ++start;
        while (end > start && QChar::isSpace(static_cast<uchar>(line.at(end - 1))))
            --end;
        const QString value = QString::fromUtf8(line.mid(start, end - start));
        line = line.left(start) + maskedSecret(value).toUtf8() + line.mid(end);
    }
    return lines.join('\n');
}

int runRaw(const CliArguments& args) {
    // value(0) gives an empty string when TEXT is left out, which sends an empty line.
    const QString text = args.positional().value(0);
    // The line feed ends a board line: "a\nb" would reach the board as two commands.
    for (const QChar c : text)
        if (isControl(c))
            throw UsageError{CONTROL_CHARACTER_TEXT.arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')))};
    const double timeout = args.seconds(QStringLiteral("timeout"), 5.0);
    const bool fast = args.isSet(QStringLiteral("fast"));
    SerialCom serial;
    openBoard(serial, args);
    const ExchangeResult r = serial.sendAndWaitForAnswer(text.toUtf8(), timeout, fast);
    writeEndedLine(args.isSet(QStringLiteral("show-secrets")) ? r.text : withAppKeyMasked(r.text));
    writeOut("result: " + QByteArray::number(r.code) + '\n');
    // The fast mode's code is not the board's answer.
    return fast ? CliExit::OK : exitForBoardCode(r.code);
}

} // namespace

CliCommand rawCommand() {
    return {QStringLiteral("raw"),
            QStringLiteral("one exchange of TEXT, reply then \"result: N\" (AppKey masked)"),
            {CliOptions::port(),
             valueOption("timeout", "S",
                         "give up after S seconds without a byte from the board (default 5, at most 86400)"),
             flagOption("fast", "take the reply as ended after 0.1 s without a byte, not at its errorCode "
                                "line; the exit status is then 0"),
             flagOption("show-secrets", "print the AppKey of a reply in clear")},
            {{QStringLiteral("TEXT"),
              QStringLiteral("the command line sent, without its CRC (quote it; no line feed or other "
                             "control character); none sends an empty line"),
              true}},
            runRaw};
}
