/*
 * Builds the command line for an upload script, runs the script as a child process and decides
 * from its output and exit status how the attempt ended. run cuts standard output and standard
 * error into lines with one splitter each, so that their pieces never mix, and hands every line to
 * the watcher. Only standard output also goes to the progress reader and to the search for the
 * success text. Without that text, even exit status 0 is no success.
 */
#include "model/FirmwareUpload.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

namespace FirmwareUpload {

namespace {
// Also bounds how late a cancel or the time limit is noticed while the script prints nothing.
constexpr int POLL_MS = 100;
constexpr int KILL_WAIT_MS = 5000;

// Inside double quotes cmd.exe still expands %VAR%, and a quote would end
// the quoting.
QString quotedForCmd(const QString& argument) {
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('%') || c.unicode() < 0x20)
            throw std::invalid_argument("cannot be passed to cmd.exe safely: " + argument.toStdString());
    }
    return QLatin1Char('"') + argument + QLatin1Char('"');
}
// cmd.exe can take a forward slash as the start of a switch, so paths are given with backslashes.
QString windowsPath(QString path) {
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}
} // namespace

Platform currentPlatform() {
#ifdef Q_OS_WIN
    return Platform::Windows;
#else
    return Platform::Posix;
#endif
}

QString scriptName(Platform platform) {
    return platform == Platform::Windows ? QStringLiteral("UploadProgram.bat")
                                         : QStringLiteral("UploadProgram.sh");
}

Command command(Platform platform, const QString& script, const QString& port, const QString& image) {
    if (platform == Platform::Posix)
        return {script, {port, image}, {}};
    // /s: cmd.exe takes what is between the first and the last quote as is.
    // /d: no AutoRun commands; /v:off: "!" is plain text.
    const QString line = quotedForCmd(windowsPath(script)) + QLatin1Char(' ') + quotedForCmd(port) +
                         QLatin1Char(' ') + quotedForCmd(windowsPath(image));
    const QString comSpec = qEnvironmentVariable("ComSpec");
    return {comSpec.isEmpty() ? QStringLiteral("cmd.exe") : comSpec,
            {},
            QStringLiteral("/d /v:off /s /c \"") + line + QLatin1Char('"')};
}

std::optional<Progress> ProgressReader::feed(const QString& line) {
    // Such a line gives no progress itself: its phase is remembered for the percentages that
    // follow.
    static const QRegularExpression phaseLine(QStringLiteral("^\\s*(Write|Verify) \\d+ bytes"));
    // The digits must follow the line's start, a space or "]": "] 45%" gives 45, "x45%" gives
    // nothing.
    static const QRegularExpression percentage(QStringLiteral("(?:^|[\\s\\]])(\\d{1,3})%"));
    if (const QRegularExpressionMatch m = phaseLine.match(line); m.hasMatch()) {
        phase_ = m.captured(1) == QLatin1String("Write") ? Phase::Writing : Phase::Verifying;
        return std::nullopt;
    }
    const QRegularExpressionMatch m = percentage.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const int percent = m.captured(1).toInt();
    // Three digits allow up to 999, which is no percentage.
    if (percent > 100)
        return std::nullopt;
    return Progress{phase_, percent};
}

QStringList LineSplitter::feed(const QByteArray& bytes) {
    pending_ += bytes;
    QStringList lines;
    int start = 0;
    // A cut at the cap drops no byte: the next line starts at i itself, whereas a line end is
    // skipped with i + 1. Below the cap, text is decoded only when its line is complete, so a
    // UTF-8 character split between two reads stays whole.
    for (int i = 0; i < pending_.size(); ++i) {
        const char c = pending_[i];
        if (c == '\n' || c == '\r' || i - start >= MAX_LINE) {
            lines.append(QString::fromUtf8(pending_.mid(start, i - start)));
            start = (c == '\n' || c == '\r') ? i + 1 : i;
        }
    }
    pending_.remove(0, start);
    if (pending_.size() >= MAX_LINE)
        lines.append(QString::fromUtf8(std::exchange(pending_, {})));
    // "\r\n" and redraws give empty pieces: nothing to show.
    lines.removeAll(QString());
    return lines;
}

// Gives the last line when the output ended without a line end; to be called after the last feed.
QStringList LineSplitter::finish() {
    QStringList lines;
    if (!pending_.isEmpty())
        lines.append(QString::fromUtf8(std::exchange(pending_, {})));
    return lines;
}

Outcome run(const Command& command, int timeLimitMs, const Watchers& watchers) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setProgram(command.program);
    process.setArguments(command.arguments);
#ifdef Q_OS_WIN
    process.setNativeArguments(command.nativeArguments);
#endif
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return {Outcome::StartFailed, process.errorString()};

    LineSplitter out;
    LineSplitter err;
    ProgressReader reader;
    std::optional<Progress> shown;
    bool verified = false;
    // Progress is compared with its phase, so a repeated percentage is reported once, but again
    // when the phase has changed.
    auto take = [&](const QStringList& lines, bool fromOutput) {
        for (const QString& line : lines) {
            if (watchers.line)
                watchers.line(line);
            if (!fromOutput)
                continue;
            if (line.contains(VERIFY_SUCCESSFUL))
                verified = true;
            const std::optional<Progress> progress = reader.feed(line);
            if (progress && progress != shown) {
                shown = progress;
                if (watchers.progress)
                    watchers.progress(*progress);
            }
        }
    };
    auto drain = [&] {
        take(out.feed(process.readAllStandardOutput()), true);
        take(err.feed(process.readAllStandardError()), false);
    };
    // Waits for the killed process before the last drain, so that lines it had already written
    // still reach the watcher.
    auto stop = [&](Outcome::Kind kind, const QString& why) {
        process.kill();
        process.waitForFinished(KILL_WAIT_MS);
        drain();
        return Outcome{kind, why};
    };

    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        if (watchers.cancel && watchers.cancel->load())
            return stop(Outcome::Cancelled, QStringLiteral("stopped: the program is closing"));
        if (clock.elapsed() >= timeLimitMs)
            return stop(
                Outcome::TimedOut,
                QStringLiteral("no end after %1 s: the script was stopped").arg(timeLimitMs / 1000.0));
        // Returns early when output arrives. It also lets QProcess notice the end of the process,
        // as no event loop runs here.
        process.waitForReadyRead(POLL_MS);
        drain();
    }
    // Picks up what came between the last pass and the end, before the splitters give up their
    // unfinished lines.
    drain();
    take(out.finish(), true);
    take(err.finish(), false);
    // Tested before the exit code, which means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        return {Outcome::ExitFailed, QStringLiteral("the script crashed: ") + process.errorString()};
    if (process.exitCode() != 0)
        return {Outcome::ExitFailed,
                QStringLiteral("the script ended with exit status %1").arg(process.exitCode())};
    if (!verified)
        return {Outcome::NotVerified,
                QStringLiteral("the script's output holds no \"") + VERIFY_SUCCESSFUL + QStringLiteral("\"")};
    return {Outcome::Success, {}};
}

} // namespace FirmwareUpload
