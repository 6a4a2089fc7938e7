// commission: every board attached (or named) commissioned at once, each on
// its own link: identity, firmware, configuration file of its kind, device
// check. One JSON line per step as it ends, then a summary per board; with
// --report, a text and a PDF report per board and for the batch.
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/configFileUi.h"
#include "model/SerialComModel.h"
#include "model/checkService/CheckServiceSettings.h"
#include "viewModel/commission/CommissionBatch.h"
#include "viewModel/commission/CommissionPdf.h"
#include "viewModel/commission/CommissionReport.h"
#include "viewModel/shell/FailureGuard.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

// Stands outside the unnamed namespace on purpose: inside it, the macro would declare a different
// function, local to this file, instead of the program's category.
Q_DECLARE_LOGGING_CATEGORY(lcCommission)

namespace {

// After Ctrl-C, how long the boards get to stop before the reports are
// written with what was done.
constexpr int STOP_WAIT_MS = 1500;
// Used both as the slice of the main wait and as the slice of the wait for Enter, so a stop is
// noticed within about 50 ms in either place.
constexpr int INTERRUPT_LOOK_MS = 50;

// The signal handler does nothing but set this flag, because very little is allowed inside a
// handler. The main loop polls it and does the real stopping.
std::atomic<bool> interrupted{false};
extern "C" void stopCommissionOnInterrupt(int) {
    interrupted.store(true);
}

// Holds the Ctrl-C handler for the length of a batch and puts the previous one back on every way
// out, exceptions included.
class InterruptStopsBatch {
public:
    InterruptStopsBatch() {
        // Cleared before the handler is installed, so a Ctrl-C left from an earlier batch cannot
        // stop this one.
        interrupted.store(false);
        previous_ = std::signal(SIGINT, stopCommissionOnInterrupt);
    }
    ~InterruptStopsBatch() { std::signal(SIGINT, previous_); }
    // A copy would put the previous handler back a second time, possibly while the batch still
    // runs.
    InterruptStopsBatch(const InterruptStopsBatch&) = delete;
    InterruptStopsBatch& operator=(const InterruptStopsBatch&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

// Lines typed on standard input, read on a thread of its own so a board
// waiting for Enter still stops at once with the batch.
class TypedLines {
public:
    // Takes one typed line and returns true, or returns false once stop is set. Lines are counted,
    // so one Enter releases one board: with two boards waiting, one line makes lines_ 1, the first
    // to get the lock brings it to 0 and goes on, and the other keeps waiting.
    bool waitForLine(const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The reader starts on the first wait and only once. A batch that never asks for Enter
        // therefore leaves standard input unread.
        if (!reader_) {
            reader_ = true;
            std::thread([this] {
                std::string line;
                while (std::getline(std::cin, line)) {
                    // Locked only after a line has arrived. Holding the mutex during the blocking
                    // read would keep the waiting boards from seeing stop.
                    const std::lock_guard<std::mutex> l(mutex_);
                    ++lines_;
                    typed_.notify_all();
                }
            }).detach();
        }
        // A line already counted is taken before stop is looked at.
        while (lines_ == 0) {
            if (stop.load())
                return false;
            // Setting stop does not notify typed_, so the wait has to be cut into slices for the
            // flag to be seen. The lock is released while waiting, which lets the reader add its
            // line.
            typed_.wait_for(lock, std::chrono::milliseconds(INTERRUPT_LOOK_MS));
        }
        --lines_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable typed_;
    bool reader_ = false;
    // Lines typed and not yet taken by a board; guarded by mutex_, as is reader_.
    int lines_ = 0;
};

// The reader thread outlives the command (a read of the terminal cannot be
// cut short), so what it uses lives as long as the program.
TypedLines& typedLines() {
    // Allocated and never deleted: a static object would be destroyed at exit while the detached
    // reader could still use its mutex.
    static auto* const lines = new TypedLines;
    return *lines;
}

// Boards work at the same time, so each JSON line is printed whole under this lock. Output of the
// batch should go through emitLine() for that reason.
std::mutex outputMutex;
void emitLine(const QJsonObject& object) {
    const std::lock_guard<std::mutex> lock(outputMutex);
    printJson(object, QJsonDocument::Compact);
}

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// Builds the line from five fields common to every step, then adds those of the step that ended. A
// new CommissionStep needs a case here, or its line carries the common fields only.
QJsonObject stepLine(const BoardCommissionRecord& r, CommissionStep step) {
    const StepRecord& s = r.step(step);
    QJsonObject line{{QStringLiteral("port"), QDir::toNativeSeparators(r.port)},
                     {QStringLiteral("devEui"), textOrNull(r.devEui)},
                     {QStringLiteral("step"), commissionStepName(step)},
                     {QStringLiteral("outcome"), stepOutcomeName(s.outcome)},
                     {QStringLiteral("detail"), textOrNull(s.detail)}};
    switch (step) {
    case CommissionStep::IDENTITY:
        line.insert(QStringLiteral("kind"), r.kind);
        // Without an identity the two revision keys are left out, not set to null.
        if (r.identity) {
            line.insert(QStringLiteral("pcbRevision"), r.identity->PCB_revision);
            line.insert(QStringLiteral("softwareRevision"), r.identity->Software_revision);
        }
        break;
    case CommissionStep::FIRMWARE:
        line.insert(QStringLiteral("image"), textOrNull(r.imageChosen));
        line.insert(QStringLiteral("firmwareBefore"), textOrNull(r.firmwareBefore));
        line.insert(QStringLiteral("firmwareAfter"), textOrNull(r.firmwareAfter));
        break;
    case CommissionStep::CONFIG:
        // The file and its hash appear only when the record has a configuration, and the
        // differences only when there is an outcome to tell.
        if (r.config) {
            line.insert(QStringLiteral("file"), r.config->fileName());
            line.insert(QStringLiteral("sha256"), r.config->sha256);
        }
        if (r.configOutcome)
            line.insert(QStringLiteral("differences"),
                        QJsonArray::fromStringList(r.configOutcome->differences));
        break;
    case CommissionStep::CHECK:
        line.insert(QStringLiteral("verdict"), r.roadVerdictText());
        line.insert(QStringLiteral("rssi"), textOrNull(r.rssiText()));
        line.insert(QStringLiteral("snr"), textOrNull(r.snrText()));
        break;
    }
    return line;
}

// One object per board with the outcome of every step. Report paths are added to it later by
// writeReports().
QJsonObject summaryLine(const BoardCommissionRecord& r) {
    QJsonObject steps;
    // Walks the shared list of steps, so a step added to that list shows up here without a change.
    for (CommissionStep s : ALL_COMMISSION_STEPS)
        steps.insert(commissionStepName(s), stepOutcomeName(r.step(s).outcome));
    return {{QStringLiteral("port"), QDir::toNativeSeparators(r.port)},
            {QStringLiteral("devEui"), textOrNull(r.devEui)},
            {QStringLiteral("kind"), r.kind},
            {QStringLiteral("result"), CommissionReport::boardResultText(r).toLower()},
            {QStringLiteral("steps"), steps},
            {QStringLiteral("firmwareBefore"), textOrNull(r.firmwareBefore)},
            {QStringLiteral("firmwareAfter"), textOrNull(r.firmwareAfter)},
            {QStringLiteral("configVerified"), r.configVerifiedText()},
            {QStringLiteral("roadVerdict"), r.roadVerdictText()},
            {QStringLiteral("rssi"), textOrNull(r.rssiText())},
            {QStringLiteral("snr"), textOrNull(r.snrText())}};
}

// The boards of the batch, fixed now: --ports, else every board attached.
QList<PortEntry> boardsOf(const CliArguments& args) {
    // The ports are listed once and every name in --ports is matched against that same list, so
    // the kind of each board comes from its entry and not from the user.
    const QList<PortEntry> attached = SerialCom().findKeldraBoardPorts();
    if (!args.isSet(QStringLiteral("ports")))
        return attached;
    QList<PortEntry> boards;
    QSet<QString> seen;
    // Spaces around a name are dropped, so "COM3, COM4" works. An empty item is refused, as in
    // "COM3,,COM4" or an empty list.
    for (const QString& item : args.value(QStringLiteral("ports")).split(QLatin1Char(','))) {
        const QString port = item.trimmed();
        if (port.isEmpty())
            throw UsageError{QStringLiteral("--ports needs a list of ports, e.g. COM3,COM4")};
        // Two entries for one port would have two workers of the batch on the same link.
        if (seen.contains(port))
            throw UsageError{QStringLiteral("--ports names %1 twice").arg(port)};
        seen.insert(port);
        // The comparison is exact, letter case included. Boards keep the order in which they were
        // typed.
        bool found = false;
        for (const PortEntry& e : attached)
            if (e.port == port) {
                boards.append(e);
                found = true;
            }
        if (!found)
            throw UsageError{QStringLiteral("%1 is not a known board").arg(port)};
    }
    return boards;
}

// Works in two passes: all the arguments are parsed first and the files are loaded afterwards, so
// a mistyped option is told before any file is opened.
QMap<QString, CommissionConfigFile> configsOf(const CliArguments& args) {
    QMap<QString, CommissionConfigFile> configs;
    static const QStringList kinds = {BoardName::SUMBRA, BoardName::PELORN, BoardName::DWERIN,
                                      BoardName::CARVET};
    QList<QPair<QString, QString>> given;
    for (const QString& item : args.values(QStringLiteral("config"))) {
        // Only the first equals sign splits, so a path may contain one: in "KIND=a=b.json" eq is 4
        // and the path is "a=b.json". Without a sign eq is -1, and left(-1) and mid(0) both give
        // the whole text, so a bare kind name would pass the other two tests; eq < 0 is what
        // refuses it.
        const int eq = item.indexOf(QLatin1Char('='));
        const QString kind = item.left(eq).trimmed().toUpper();
        const QString path = item.mid(eq + 1);
        if (eq < 0 || path.isEmpty() || !kinds.contains(kind))
            throw UsageError{QStringLiteral("--config needs KIND=FILE with KIND one of %1")
                                 .arg(kinds.join(QStringLiteral(", ")))};
        // Compared after the change to upper case, so the same kind typed in two letter cases
        // counts as given twice.
        for (const auto& g : given)
            if (g.first == kind)
                throw UsageError{QStringLiteral("--config gives two files for %1 boards").arg(kind)};
        given.append({kind, path});
    }
    for (const auto& [kind, path] : given) {
        try {
            // The kind goes to load() with the path. A refused file becomes a usage error that
            // names it, before any board is worked on.
            configs.insert(kind, CommissionConfigFile::load(kind, path));
        } catch (const SavedConfigurationError& e) {
            throw UsageError{
                QStringLiteral("config file %1 refused: %2").arg(path, QString::fromUtf8(e.what()))};
        }
    }
    return configs;
}

// Two boards of one batch never share a report name.
QString uniqueName(QSet<QString>& used, const QString& base) {
    // For a base "x" asked for three times the names are x, x_2 and x_3: the loop counts up from 2
    // until a name is free, and the result is recorded for the next call.
    QString name = base;
    for (int n = 2; used.contains(name); ++n)
        name = base + QStringLiteral("_%1").arg(n);
    used.insert(name);
    return name;
}

// The reports; what cannot be written is said and makes the batch fail.
bool writeReports(const QString& folder, const CommissionSummary& summary, QJsonObject* batchLine,
                  QList<QJsonObject>& boardLines) {
    // Turns false at the first report that fails, but the remaining reports are still attempted.
    bool all = true;
    QSet<QString> used;
    // Writes the text and the PDF of one report under one shared name and notes each path in the
    // JSON line once that file is written. If the PDF fails after the text, the line keeps
    // "report" and has no "pdf".
    const auto both = [&](const QString& base, const QString& text, auto pdf, QJsonObject& line) {
        try {
            const QString name = uniqueName(used, base);
            line.insert(QStringLiteral("report"), QDir::toNativeSeparators(CommissionReport::writeFile(
                                                      folder, name + ".txt", text.toUtf8())));
            const QString pdfPath = QDir(folder).filePath(name + QStringLiteral(".pdf"));
            pdf(pdfPath);
            line.insert(QStringLiteral("pdf"), QDir::toNativeSeparators(pdfPath));
        } catch (const CommissionReportError& e) {
            std::fprintf(stderr, "ostrell-cli: a report was not written: %s\n", e.what());
            all = false;
        }
    };
    // Boards and lines are paired by index, so boardLines must hold one line per board in the same
    // order.
    for (int i = 0; i < summary.boards.size(); ++i) {
        const BoardCommissionRecord& b = summary.boards.at(i);
        both(
            CommissionReport::boardBaseName(b), CommissionReport::boardText(b),
            [&b](const QString& path) { CommissionPdf::writeBoard(b, path); }, boardLines[i]);
    }
    // Goes through the same set of used names, so the summary cannot overwrite a board's report.
    both(
        CommissionReport::summaryBaseName(summary), CommissionReport::summaryText(summary),
        [&summary](const QString& path) { CommissionPdf::writeSummary(summary, path); }, *batchLine);
    return all;
}

// Runs in three phases: arguments are checked and the plan is filled, the batch runs while this
// thread watches for Ctrl-C, then reports and summary lines are made from one copy of the records.
// Usage errors are thrown in the first phase, before the handlers are installed, so those exits
// have nothing to undo.
int runCommission(const CliArguments& args) {
    const QString reportFolder = args.value(QStringLiteral("report"));
    if (args.isSet(QStringLiteral("report")) && reportFolder.isEmpty())
        throw UsageError{QStringLiteral("--report needs a folder")};
    if (args.isSet(QStringLiteral("update")) && !args.isSet(QStringLiteral("programs")))
        throw UsageError{QStringLiteral("--update needs --programs")};
    // With --programs absent the folder stays empty in the plan, and this test is skipped.
    if (args.isSet(QStringLiteral("programs")) && !QDir(args.value(QStringLiteral("programs"))).exists())
        throw UsageError{QStringLiteral("--programs needs an existing folder")};

    CommissionPlan plan;
    plan.configs = configsOf(args);
    plan.programFolder = args.value(QStringLiteral("programs"));
    plan.update = args.isSet(QStringLiteral("update"));
    plan.check = args.isSet(QStringLiteral("check"));
    plan.settings = CheckServiceSettings::current();
    // The settings are copied into the plan in any case, but gaps in them matter only when the
    // device check was asked for.
    if (plan.check) {
        const QStringList problems = plan.settings.problems(true);
        if (!problems.isEmpty())
            throw UsageError{problems.join(QLatin1Char(' '))};
    }
    plan.boards = boardsOf(args);

    QJsonArray list;
    for (const PortEntry& e : plan.boards)
        list.append(QJsonObject{{QStringLiteral("port"), QDir::toNativeSeparators(e.port)},
                                {QStringLiteral("kind"), e.name}});
    // The first line of output names the boards taken, even when the list is empty, so a reader
    // knows how many to expect.
    emitLine({{QStringLiteral("boards"), list}});
    if (plan.boards.isEmpty()) {
        std::fputs("ostrell-cli: no board to commission\n", stderr);
        return CliExit::BOARD_CODE;
    }

    // Failures of workers (a board unplugged during its check) and the
    // update's end of connection reach the process-wide path; each board's
    // record tells them.
    installFailureHandler([](std::exception_ptr failure) {
        // Rethrowing is the way to get at the exception behind the pointer. Both catch branches
        // only log, so nothing escapes from the handler.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            qCInfo(lcCommission).noquote() << "failure:" << e.what();
        } catch (...) {
            qCInfo(lcCommission) << "unknown failure";
        }
    });
    // Needs a name: an unnamed temporary would put the old handler back at the end of this
    // statement. It lives until the function returns, so a Ctrl-C while the reports are written
    // only sets the flag.
    const InterruptStopsBatch interrupt;
    CommissionSummary summary;
    // Copied before the plan is moved into the batch below; after the move its contents can no
    // longer be relied on.
    summary.configs = plan.configs.values();
    summary.programFolder = plan.programFolder;
    summary.update = plan.update;
    summary.check = plan.check;
    summary.startedAt = QDateTime::currentDateTimeUtc();

    CommissionBatch batch(std::move(plan));
    // Both callbacks are set before start(), so the first step to end already finds them.
    batch.setStepEnded(
        [](const BoardCommissionRecord& record, CommissionStep step) { emitLine(stepLine(record, step)); });
    const bool ask = !args.isSet(QStringLiteral("yes"));
    // Prints the request, then answers true at once with --yes, without touching standard input.
    // Otherwise it answers true after a typed line, and false when stop is set during the wait.
    batch.setPressReset([ask](const QString& port, const QString& text, const std::atomic<bool>& stop) {
        emitLine({{QStringLiteral("port"), QDir::toNativeSeparators(port)},
                  {QStringLiteral("step"), commissionStepName(CommissionStep::FIRMWARE)},
                  {QStringLiteral("outcome"), QStringLiteral("press-reset")},
                  {QStringLiteral("detail"), ask ? text + QStringLiteral(", then press Enter") : text}});
        return !ask || typedLines().waitForLine(stop);
    });
    batch.start();
    // wait() is called in short slices instead of once, so the flag set by Ctrl-C is looked at
    // between them.
    while (!batch.wait(INTERRUPT_LOOK_MS)) {
        if (interrupted.load()) {
            batch.stop();
            // The boards get one further wait of STOP_WAIT_MS. When it runs out, the message is
            // printed and the reports are still made from the records as they stand.
            if (!batch.wait(STOP_WAIT_MS))
                std::fputs("ostrell-cli: a board did not stop in time; its report holds what was done\n",
                           stderr);
            break;
        }
    }
    // Read from the flag and not from the loop, so a Ctrl-C that came just as the batch ended
    // counts as well.
    summary.interrupted = interrupted.load();
    summary.endedAt = QDateTime::currentDateTimeUtc();
    // Taken once, so that the reports, the summary lines and the exit code all speak of the same
    // state.
    summary.boards = batch.records();

    QList<QJsonObject> boardLines;
    for (const BoardCommissionRecord& r : summary.boards)
        boardLines.append(summaryLine(r));
    QJsonObject batchLine{{QStringLiteral("boards"), summary.boards.size()},
                          {QStringLiteral("passed"), summary.passedCount()},
                          {QStringLiteral("interrupted"), summary.interrupted}};
    // Stays true without --report, so the exit code then depends on the boards alone.
    bool reportsWritten = true;
    if (!reportFolder.isEmpty())
        reportsWritten = writeReports(reportFolder, summary, &batchLine, boardLines);
    // Printed after the reports, because writeReports() adds the file paths to these lines.
    for (const QJsonObject& line : boardLines)
        emitLine(line);
    emitLine({{QStringLiteral("batch"), batchLine}});
    installFailureHandler({});
    // Comes before the count of passed boards: an interrupted batch reports INTERRUPTED even if
    // every board had passed.
    if (summary.interrupted)
        return CliExit::INTERRUPTED;
    // Both conditions must hold: 2 of 3 boards passed gives BOARD_CODE, and so does 3 of 3 with a
    // report that could not be written.
    return summary.passedCount() == summary.boards.size() && reportsWritten ? CliExit::OK
                                                                            : CliExit::BOARD_CODE;
}

} // namespace

// The option names are read again as literals in runCommission(), boardsOf() and configsOf(), so a
// renamed option must change there too. Only --config is read as a list, which is why it alone can
// be repeated.
CliCommand commissionCommand() {
    return {QStringLiteral("commission"),
            QStringLiteral(
                "commissions every board attached (or --ports) at once, each on its own link: identity, "
                "firmware check (--programs) and update (--update, one board at a time), the "
                "configuration file of its kind written and read back (--config), the device check "
                "(--check); one JSON line per step, then a summary per board; exit 0 when every board "
                "passed every step asked for, 1 otherwise, 130 on Ctrl-C (reports still written)"),
            {valueOption("ports", "P1,P2", "only these boards (default: every board attached at the start)"),
             valueOption("programs", "DIR", "check each board's firmware against the images in DIR"),
             flagOption("update", "update a board when a newer image fits (one board at a time)"),
             valueOption("config", "KIND=FILE",
                         "write FILE (saved by Ostrell) to every board of KIND and read it back; repeat for "
                         "other kinds, a board whose kind has no file is left as it is"),
             flagOption("check", "run the device check (join, test uplink, check service) on every board"),
             valueOption("report", "DIR",
                         "write a report per board and a summary of the batch into DIR, as text and PDF"),
             flagOption("yes", "do not wait for Enter after asking for a board's reset button")},
            {},
            runCommission};
}
