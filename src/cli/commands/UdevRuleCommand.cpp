/*
 * Prints the udev rule or writes it to the file named by the first argument, with the outcome in
 * the exit code. udevRuleCommand only describes the command and hands over runUdevRule as its
 * handler, so nothing is written until that handler runs.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/link/SerialAccess.h"

#include <QSaveFile>
#include <cstdio>

namespace {

int runUdevRule(const CliArguments& args) {
    const QByteArray rule = SerialAccess::udevRuleText().toUtf8();
    if (args.positional().isEmpty()) {
        writeOut(rule);
        return CliExit::OK;
    }
    const QString path = args.positional().constFirst();
    // QSaveFile writes to a temporary file that takes the place of path only at commit, so the
    // permissions must be set before it, and a failed step leaves an existing file as it was.
    QSaveFile file(path);
    // Readable by udev and by everyone, whatever the caller's umask.
    if (!file.open(QIODevice::WriteOnly) || file.write(rule) != rule.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther) ||
        !file.commit()) {
        std::fprintf(stderr, "ostrell-cli: the rule was not written to %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return CliExit::FAILURE;
    }
    return CliExit::OK;
}

} // namespace

CliCommand udevRuleCommand() {
    return {QStringLiteral("udev-rule"),
            QStringLiteral("the Linux udev rule that lets the logged-in user open the boards' ports, "
                           "printed or written to FILE (then: sudo udevadm control --reload-rules)"),
            {},
            {{QStringLiteral("FILE"),
              QStringLiteral("where to write it, e.g. ") + SerialAccess::UDEV_RULE_PATH, true}},
            runUdevRule};
}
