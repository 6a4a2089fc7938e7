/*
 * Erases a board's external flash, dumps it into a saved-measures file, or decodes a dump text
 * kept earlier. Dump and decode meet in finishSave, which turns the save's result into messages
 * and an exit status. When saving a board's dump fails, the raw text is kept if possible and
 * finishSave prints the decode command that takes it up again. During the read a global atomic
 * pointer lets the Ctrl-C handler reach the link, and progress goes to standard error, apart from
 * the saved file's path.
 */
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/configFileUi.h"
#include "model/SavedMeasuresModel.h"
#include "model/SerialComModel.h"
#include "model/link/SerialErrors.h"
#include "model/measures/DumpProgress.h"
#include "model/measures/SavedMeasuresFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <limits>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

int runEraseFlash(const CliArguments& args) {
    SerialCom serial;
    openBoard(serial, args);
    // The board's reply is passed on as text and does not influence the exit status; a link error
    // leaves as an exception instead.
    writeEndedLine(serial.eraseFlash({}).data.toByteArray());
    return CliExit::OK;
}

// The counts once, then the file, or the failure and, for a dump read from
// the board, where it was kept.
int finishSave(const SavedMeasuresModel::SaveResult& result, const QString& kind, const QString& devEui,
               bool dumpFromBoard) {
    const QString summary = result.decodingSummary();
    if (!summary.isEmpty())
        std::fprintf(stderr, "ostrell-cli: %s\n", qPrintable(summary));
    // A failed save returns from this block, so result.path is never printed for it and a script
    // does not take an unfinished file for a good one.
    if (result.failure) {
        try {
            std::rethrow_exception(result.failure);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ostrell-cli: %s: %s\n", failureKindName(e), e.what());
        } catch (...) {
            std::fputs("ostrell-cli: the save failed\n", stderr);
        }
        // Without a kept dump, only a dump from the board gets the second message: after decode
        // the input file is still where the user had it.
        if (!result.rawDumpPath.isEmpty())
            std::fprintf(stderr,
                         "ostrell-cli: the dump read is kept unchanged in %s\n"
                         "ostrell-cli: save it again with: ostrell-cli decode --kind %s --dev-eui %s \"%s\" "
                         "OUT_FILE\n",
                         qPrintable(result.rawDumpPath), qPrintable(kind), qPrintable(devEui),
                         qPrintable(result.rawDumpPath));
        else if (dumpFromBoard)
            std::fputs("ostrell-cli: the dump read could not be kept either\n", stderr);
        return CliExit::FAILURE;
    }
    // An empty path without a failure means that there was nothing to write. That alone is not an
    // error and ends with exit 0.
    if (result.path.isEmpty())
        std::fputs("There is no data to save\n", stderr);
    else
        writeLine(result.path);
    // An incomplete dump is still decoded, saved and its path printed above, but the status is
    // FAILURE. A script that chains "dump && erase-flash" therefore stops before it erases data
    // that was not read.
    if (result.incomplete) {
        std::fputs(
            "ostrell-cli: the dump is incomplete: the board stopped sending before the end of its data\n",
            stderr);
        if (!result.rawDumpPath.isEmpty())
            std::fprintf(stderr, "ostrell-cli: the data as received are kept in %s\n",
                         qPrintable(result.rawDumpPath));
        std::fputs("ostrell-cli: read the flash again before erasing it\n", stderr);
        return CliExit::FAILURE;
    }
    return CliExit::OK;
}

// The link whose dump Ctrl-C cancels. Cancelling only sets an atomic flag,
// which is safe from a signal handler.
std::atomic<SerialCom*> interruptibleLink{nullptr};

extern "C" void cancelDumpOnInterrupt(int) {
    // Loaded once into a local, so the pointer tested is the one used even if the global is
    // cleared in between.
    if (SerialCom* serial = interruptibleLink.load())
        serial->cancelLongJob();
}

// Ctrl-C cancels the dump while this lives; the default action comes back after.
class InterruptCancelsDump {
public:
    explicit InterruptCancelsDump(SerialCom& serial) {
        // The link is stored before the handler is installed, and the destructor undoes the two in
        // reverse, so the handler finds a link for as long as it is in place. There is one global
        // slot, so only one such object may live at a time.
        interruptibleLink.store(&serial);
        previous_ = std::signal(SIGINT, cancelDumpOnInterrupt);
    }
    ~InterruptCancelsDump() {
        std::signal(SIGINT, previous_);
        interruptibleLink.store(nullptr);
    }
    InterruptCancelsDump(const InterruptCancelsDump&) = delete;
    InterruptCancelsDump& operator=(const InterruptCancelsDump&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

// The dump's progress on standard error: one line rewritten in place on a
// terminal, else a line when the dump starts and at each tenth, so a log
// stays short.
class DumpProgressLine {
public:
    // The flash size and occupied space come from the identity, which therefore has to be read
    // first. The clock starts here, so build this just before the dump or the elapsed time given
    // to DumpProgress will include other work.
    explicit DumpProgressLine(const DefaultParameters& board)
        : progress_(board.ExternalFlashSize, board.ExternalFlashOccupiedSpace),
          terminal_(stderrIsTerminal()) {
        clock_.start();
    }
    DumpProgressLine(const DumpProgressLine&) = delete;
    DumpProgressLine& operator=(const DumpProgressLine&) = delete;

    void update(qint64 bytes) {
        progress_.update(bytes, clock_.elapsed());
        show(false);
    }
    // Shows the final text even when its step was already reported; update alone would drop it
    // from a log.
    void finish(qint64 bytes) {
        progress_.update(bytes, clock_.elapsed());
        progress_.finish();
        show(true);
    }
    // Leaves the terminal's line for what follows.
    void endLine() {
        // The line on a terminal has no line feed of its own, so the next message would be written
        // onto its end. Resetting the width makes a second call print nothing.
        if (terminal_ && shownWidth_ > 0)
            std::fputc('\n', stderr);
        shownWidth_ = 0;
    }

private:
    static bool stderrIsTerminal() {
#ifdef Q_OS_WIN
        return _isatty(_fileno(stderr)) != 0;
#else
        return isatty(fileno(stderr)) != 0;
#endif
    }

    void show(bool last) {
        const QByteArray text = progress_.text().toUtf8();
        if (terminal_) {
            // Blanks over the rest of a longer previous text.
            const int pad = std::max(0, shownWidth_ - static_cast<int>(text.size()));
            // The carriage return goes back to the start of the line without leaving it, so the
            // text is drawn over the old one.
            std::fprintf(stderr, "\r%s%*s", text.constData(), pad, "");
            std::fflush(stderr);
            shownWidth_ = static_cast<int>(text.size());
            return;
        }
        const qint64 step = progress_.reportStep();
        // Starting from -1, a first step of 0 is printed, and further updates within step 0 are
        // dropped. The final text is let through once with an unchanged step; repeating it at that
        // step prints nothing.
        if (step == lastStep_ && !(last && !lastWasFinal_))
            return;
        lastStep_ = step;
        lastWasFinal_ = last;
        std::fprintf(stderr, "%s\n", text.constData());
    }

    DumpProgress progress_;
    QElapsedTimer clock_;
    bool terminal_;
    int shownWidth_ = 0;
    qint64 lastStep_ = -1;
    bool lastWasFinal_ = false;
};

int runDump(const CliArguments& args) {
    const QString port = args.value(QStringLiteral("port"));
    const QString folder = args.value(QStringLiteral("out"));
    // Checked before the board is opened: a dump can take long, and a missing folder should not
    // come to light at its end.
    if (!QDir(folder).exists())
        throw UsageError{QStringLiteral("no such folder: %1").arg(folder)};
    SerialCom serial;
    QString kind;
    // An explicit --kind skips the port list, so a board that the list does not recognise can
    // still be dumped.
    if (args.isSet(QStringLiteral("kind"))) {
        kind = CliOptions::boardKind(args);
    } else {
        for (const PortEntry& e : serial.findKeldraBoardPorts())
            if (e.port == port)
                kind = e.name;
        if (kind.isEmpty())
            throw UsageError{QStringLiteral("%1 is not a known board: give its --kind").arg(port)};
    }
    serial.openPort(port, BAUD_RATE);
    // Read ahead of the flash because the DevEUI is needed for the saved file, and the flash sizes
    // for the progress.
    const DefaultParameters identity = serial.readDefaultParameters();
    const QString devEui = identity.DevEUI;
    DumpProgressLine progressLine(identity);
    QObject::connect(&serial, &SerialCom::signal_dumpProgress,
                     [&progressLine](qint64 bytes) { progressLine.update(bytes); });
    QByteArray dump;
    try {
        // The hold and the Ctrl-C guard are both local to the try block. They are destroyed before
        // a catch body runs or the file is saved, so from then on Ctrl-C has its previous action
        // again.
        const LinkHold hold = serial.takeLink(QStringLiteral("reading the flash"));
        const InterruptCancelsDump interrupt(serial);
        dump = hold.run([&] { return serial.readFlash({}); }).data.toByteArray();
        // An empty dump gets no final progress text, as it is reported below as a board that did
        // not answer.
        if (!dump.isEmpty())
            progressLine.finish(dump.size());
        progressLine.endLine();
    } catch (const OperationCancelledError&) {
        progressLine.endLine();
        std::fputs("ostrell-cli: dump cancelled: nothing written, the flash is untouched\n", stderr);
        return CliExit::INTERRUPTED;
    } catch (const ReplyCutShortError& e) {
        progressLine.endLine();
        // The port failed mid-dump: what arrived is not lost.
        if (e.received().isEmpty())
            throw;
        // At least one byte arrived if this is reached; with none, the error has already been
        // thrown on to the caller.
        std::fprintf(stderr, "ostrell-cli: %s: %s\n", failureKindName(e), e.what());
        // The part is kept raw and not decoded. Its name is built from the current time and the
        // DevEUI through the same fileName call, so it can be matched to its board.
        const QString kept =
            SavedMeasuresFile::keepRawDump(e.received(), folder,
                                           SavedMeasuresFile::rawDumpFileName(SavedMeasuresFile::fileName(
                                               QDateTime::currentDateTime(), devEui)));
        if (kept.isEmpty())
            std::fputs("ostrell-cli: the part of the dump read could not be kept\n", stderr);
        else
            std::fprintf(stderr,
                         "ostrell-cli: the part of the dump read is kept in %s\n"
                         "ostrell-cli: read the flash again before erasing it\n",
                         qPrintable(kept));
        return CliExit::FAILURE;
    }
    // Nothing is handed to the save here, so no empty file appears in the folder.
    if (dump.isEmpty()) {
        std::fputs("The board did not answer: nothing was read, the flash is untouched\n", stderr);
        return CliExit::BOARD_CODE;
    }
    // The time is taken after the read, so the file carries the moment the dump ended, not when it
    // began.
    return finishSave(
        SavedMeasuresModel::saveBoardDump(dump, kind, devEui, folder, QDateTime::currentDateTime()), kind,
        devEui, true);
}

int runDecode(const CliArguments& args) {
    const QString kind = CliOptions::boardKind(args);
    const QString devEui = args.value(QStringLiteral("dev-eui"));
    const QStringList files = args.positional();
    // The two indexes are not checked here: decodeCommand declares both files without the optional
    // mark.
    QFile in(files.at(0));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + in.fileName().toStdString() + ": " +
                                 in.errorString().toStdString());
    // Mapped rather than read: a dump of many megabytes is not copied first.
    const qint64 size = in.size();
    // An empty file cannot be mapped, and the QByteArray length is passed as an int, so sizes from
    // 1 to 2147483647 are tried. Anything else, or a mapping that fails, falls back to readAll.
    const uchar* mapped = size > 0 && size <= std::numeric_limits<int>::max() ? in.map(0, size) : nullptr;
    // fromRawData does not copy: the bytes belong to the mapping, which ends with the QFile. Keep
    // "in" declared before dump, and make a deep copy of anything that has to outlive this
    // function.
    const QByteArray dump =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), static_cast<int>(size))
               : in.readAll();
    return finishSave(SavedMeasuresModel::saveDumpToFile(dump, kind, devEui, files.at(1)), kind, devEui,
                      false);
}

} // namespace

CliCommand eraseFlashCommand() {
    return {QStringLiteral("erase-flash"),
            QStringLiteral("erase the board's external flash"),
            {CliOptions::port()},
            {},
            runEraseFlash};
}

CliCommand dumpCommand() {
    // Optional here because runDump can find the kind from the port; decode has no port to ask and
    // makes it required.
    CliOption kind = CliOptions::kind(false);
    kind.option.setDescription(kind.option.description() +
                               QStringLiteral(" (default: the kind of the board found on --port)"));
    return {
        QStringLiteral("dump"),
        QStringLiteral("dump, decode and save the flash; prints the file"),
        {CliOptions::port(),
         requiredOption("out", "DIR",
                        "the folder of the saved-measures file (and of the dump kept when the save fails)"),
         kind},
        {},
        runDump};
}

CliCommand decodeCommand() {
    return {
        QStringLiteral("decode"),
        QStringLiteral("decode a dump text saved earlier"),
        {CliOptions::kind(true), requiredOption("dev-eui", "X", "the board's DevEUI, written on every line")},
        {{QStringLiteral("DUMP_FILE"), QStringLiteral("the dump text, as the board sent it")},
         {QStringLiteral("OUT_FILE"), QStringLiteral("the saved-measures file to write")}},
        runDecode};
}
