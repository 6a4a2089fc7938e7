/*
 * Runs the upload script for a firmware image and judges the result. command builds the call for
 * the platform; run starts it with both outputs sent to files, polls those files, and passes new
 * lines and progress to the watchers. Bytes go from FileTail into OutputReader, which splits them
 * into lines, finds percentages and looks for the success phrase. The readers keep state between
 * chunks, so they must get the bytes in order, with finish called once after the last. Success
 * needs a normal end, exit status 0 and the phrase.
 */
#include "model/firmware/FirmwareUpload.h"

#include "model/firmware/FirmwareImages.h"
#include "model/firmware/ScriptProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <utility>

namespace FirmwareUpload {

namespace {
constexpr int POLL_MS = 100;
constexpr int KILL_WAIT_MS = 5000;

// Inside double quotes cmd.exe still expands %VAR%, and a quote would end
// the quoting.
QString quotedForCmd(const QString& argument) {
    // A character that cannot pass is refused with an exception, not escaped, so command throws
    // before a process exists.
    for (const QChar c : argument) {
        if (!FirmwareImages::passesQuoted(c))
            throw std::invalid_argument("cannot be passed to cmd.exe safely: " + argument.toStdString());
    }
    return QLatin1Char('"') + argument + QLatin1Char('"');
}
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
    // Here the arguments stay separate and no quoting is needed. On Windows they are joined into
    // one line for cmd.exe, and the argument list stays empty.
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

// A phase line changes the remembered phase and reports nothing; a later percentage is reported
// with that phase. After "Write 1024 bytes", a line "[====] 40%" gives Writing at 40.
std::optional<Progress> ProgressReader::feed(const QString& line) {
    static const QRegularExpression phaseLine(QStringLiteral("^\\s*(Write|Verify) \\d+ bytes"));
    // The digits must follow the line start, a space or a closing bracket, so "1234%" does not
    // match as 234. A match such as "150%" is dropped by the range test below.
    static const QRegularExpression percentage(QStringLiteral("(?:^|[\\s\\]])(\\d{1,3})%"));
    if (const QRegularExpressionMatch m = phaseLine.match(line); m.hasMatch()) {
        phase_ = m.captured(1) == QLatin1String("Write") ? Phase::Writing : Phase::Verifying;
        return std::nullopt;
    }
    const QRegularExpressionMatch m = percentage.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const int percent = m.captured(1).toInt();
    if (percent > 100)
        return std::nullopt;
    return Progress{phase_, percent};
}

QStringList LineSplitter::feed(const QByteArray& bytes) {
    pending_ += bytes;
    QStringList lines;
    int start = 0;
    for (int i = 0; i < pending_.size(); ++i) {
        const char c = pending_[i];
        // A carriage return also ends a line, so progress redrawn in place arrives piece by piece.
        // A piece that reaches MAX_LINE is cut without losing a byte: start is then set to i, not
        // past it.
        if (c == '\n' || c == '\r' || i - start >= MAX_LINE) {
            lines.append(QString::fromUtf8(pending_.mid(start, i - start)));
            start = (c == '\n' || c == '\r') ? i + 1 : i;
        }
    }
    pending_.remove(0, start);
    // The loop cuts a long piece only when a further byte follows it. A rest of exactly MAX_LINE
    // is flushed here, so pending_ stays below that size between calls.
    if (pending_.size() >= MAX_LINE)
        lines.append(QString::fromUtf8(std::exchange(pending_, {})));
    // "\r\n" and redraws give empty pieces: nothing to show.
    lines.removeAll(QString());
    return lines;
}

// Gives the last line when it had no line end, and empties pending_, so a second call gives
// nothing.
QStringList LineSplitter::finish() {
    QStringList lines;
    // Text from a NUL byte on is dropped by the decoding; nothing left, no line.
    const QString rest = QString::fromUtf8(std::exchange(pending_, {}));
    if (!rest.isEmpty())
        lines.append(rest);
    return lines;
}

void OutputReader::takeOutputLines(const QStringList& lines, Read& read) {
    for (const QString& line : lines) {
        read.lines.append(line);
        const std::optional<Progress> progress = progress_.feed(line);
        // A redraw with unchanged progress adds its line but no second progress report.
        if (progress && progress != shown_) {
            shown_ = progress;
            read.progress.append(*progress);
        }
    }
}

OutputReader::Read OutputReader::feedOutput(const QByteArray& bytes) {
    static const QByteArray phrase = VERIFY_SUCCESSFUL.toUtf8();
    if (!verified_) {
        // The phrase may be split between two chunks, so the end of the earlier bytes is put in
        // front. One byte less than the phrase is enough: for a phrase of 10 bytes, 9 are kept.
        // The raw bytes are searched because a cut at MAX_LINE could divide the phrase.
        const QByteArray window = tail_ + bytes;
        verified_ = window.contains(phrase);
        tail_ = window.right(phrase.size() - 1);
    }
    Read read;
    takeOutputLines(out_.feed(bytes), read);
    return read;
}

OutputReader::Read OutputReader::feedError(const QByteArray& bytes) {
    // Error output gives lines but is searched neither for progress nor for the success phrase.
    return {err_.feed(bytes), {}};
}

OutputReader::Read OutputReader::finish() {
    Read read;
    takeOutputLines(out_.finish(), read);
    read.lines += err_.finish();
    return read;
}

namespace {

constexpr int READ_CHUNK = 64 * 1024;

// New bytes of a file another process writes, from where the last read ended.
class FileTail {
public:
    explicit FileTail(const QString& path) : file_(path) {}
    QByteArray read() {
        // Opening is tried again at the next read if it fails, so a file that cannot be opened yet
        // just gives no bytes.
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return {};
        QByteArray out;
        for (;;) {
            // From where the last read ended: the file grows under us, and a
            // read at its former end would find nothing.
            file_.seek(total_);
            const QByteArray chunk = file_.read(READ_CHUNK);
            if (chunk.isEmpty())
                break;
            out += chunk;
            total_ += chunk.size();
            // Bounds what one call holds in memory to the limit plus one chunk. run sees the total
            // above the limit and stops the script.
            if (total_ > OUTPUT_LIMIT_BYTES)
                break;
        }
        return out;
    }
    qint64 total() const { return total_; }

private:
    QFile file_;
    qint64 total_ = 0;
};

void sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Gently, then by force: the flash tool gets a chance to let the port go.
// Waits for the script itself to be reaped in any case. A program closing
// meanwhile does not wait for the grace: the group has had its request.
void stopGroup(ScriptProcess& process, const std::atomic<bool>* leave) {
    process.terminateGroup();
    QElapsedTimer grace;
    grace.start();
    while (grace.elapsed() < STOP_GRACE_MS) {
        // Called for its effect and not its result: an ended script has to be noticed before the
        // group is asked about.
        process.finished();
        if (!process.groupRunning())
            return;
        if (leave && leave->load()) {
            process.leave();
            return;
        }
        sleepMs(POLL_MS);
    }
    // Reached only when the grace has run out with the group still running. The wait that follows
    // is bounded too, so a script that cannot be ended does not block the caller for good.
    process.killGroup();
    QElapsedTimer wait;
    wait.start();
    while (!process.finished() && wait.elapsed() < KILL_WAIT_MS)
        sleepMs(POLL_MS / 10);
}

} // namespace

// The program is quoted because its path may hold spaces. The native arguments are added as they
// are, since command has already quoted them.
QString windowsCommandLine(const Command& command) {
    return QLatin1Char('"') + command.program + QStringLiteral("\" ") + command.nativeArguments;
}

Outcome run(const Command& command, int timeLimitMs, const Watchers& watchers) {
    // Declared before the process and the file readers, so it is destroyed after them: their files
    // are closed by the time the folder is removed, which Windows requires.
    auto outputDir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ostrell-upload-XXXXXX"));
    if (!outputDir->isValid())
        return {Outcome::StartFailed,
                QStringLiteral("no folder for the script's output: ") + outputDir->errorString()};
    const QString outputPath = outputDir->filePath(QStringLiteral("output.txt"));
    const QString errorPath = outputDir->filePath(QStringLiteral("errors.txt"));

    ScriptProcess::Launch launch;
    launch.program = QFile::encodeName(command.program).toStdString();
    for (const QString& a : command.arguments)
        launch.arguments.push_back(QFile::encodeName(a).toStdString());
    launch.commandLine = windowsCommandLine(command).toStdString();
    launch.outputPath = QFile::encodeName(outputPath).toStdString();
    launch.errorPath = QFile::encodeName(errorPath).toStdString();
#ifdef Q_OS_WIN
    launch.outputPath = outputPath.toStdString();
    launch.errorPath = errorPath.toStdString();
#endif
    ScriptProcess process;
    std::string startError;
    if (!process.start(launch, startError))
        return {Outcome::StartFailed, QString::fromStdString(startError)};

    FileTail out(outputPath);
    FileTail err(errorPath);
    OutputReader reader;
    auto take = [&](const OutputReader::Read& read) {
        for (const QString& line : read.lines)
            if (watchers.line)
                watchers.line(line);
        for (const Progress& progress : read.progress)
            if (watchers.progress)
                watchers.progress(progress);
    };
    auto drain = [&] {
        take(reader.feedOutput(out.read()));
        take(reader.feedError(err.read()));
    };
    // The order matters: the group is stopped first, then its last output is read, then the
    // unfinished lines are flushed. Reading earlier would miss what is written during the stop.
    auto stop = [&](Outcome::Kind kind, const QString& why) {
        stopGroup(process, watchers.leave);
        drain();
        take(reader.finish());
        return Outcome{kind, why};
    };

    QElapsedTimer clock;
    clock.start();
    while (!process.finished()) {
        // Tested before the limits, so a closing program leaves the script running even when its
        // time is up.
        if (watchers.leave && watchers.leave->load()) {
            process.leave();
            // The script still writes into the folder, so it must outlive this function.
            outputDir->setAutoRemove(false);
            return {Outcome::LeftRunning,
                    QStringLiteral("the upload script (process %1) and the programs it started are left to "
                                   "end on their own; their output goes on in %2")
                        .arg(process.pid())
                        .arg(QDir::toNativeSeparators(outputDir->path()))};
        }
        if (clock.elapsed() >= timeLimitMs)
            return stop(Outcome::TimedOut,
                        QStringLiteral("no end after %1 s: the script and the programs it started were "
                                       "stopped; the board needs the update again")
                            .arg(timeLimitMs / 1000.0));
        // The limit covers both files together, not each alone.
        if (out.total() + err.total() > OUTPUT_LIMIT_BYTES)
            return stop(Outcome::TooMuchOutput,
                        QStringLiteral("the script wrote more than %1 MB: it was stopped; the board needs "
                                       "the update again")
                            .arg(OUTPUT_LIMIT_BYTES / (1024 * 1024)));
        sleepMs(POLL_MS);
        drain();
    }
    // The script's own end does not end what it started. Those programs are stopped before the
    // last read, as they could still be writing.
    if (process.groupRunning()) {
        if (watchers.line)
            watchers.line(QStringLiteral("the script has ended, programs it started still run: they are "
                                         "stopped"));
        stopGroup(process, watchers.leave);
    }
    // Picks up what was written between the last poll and the end of the script; without it the
    // success phrase, which comes late, could be missed.
    drain();
    take(reader.finish());
    // Tested before the exit code, which tells nothing useful after a forced end.
    if (process.crashed())
        return {Outcome::ExitFailed,
                QStringLiteral("the script did not end normally (a signal or a forced end)")};
    if (process.exitCode() != 0)
        return {Outcome::ExitFailed,
                QStringLiteral("the script ended with exit status %1").arg(process.exitCode())};
    // Exit status 0 is not enough: without the phrase in the standard output the upload counts as
    // not verified.
    if (!reader.verified())
        return {Outcome::NotVerified,
                QStringLiteral("the script's output holds no \"") + VERIFY_SUCCESSFUL + QStringLiteral("\"")};
    return {Outcome::Success, {}};
}

} // namespace FirmwareUpload
