/*
 * Reads the board's flash into a file and erases it, each as a task in the pool that holds the
 * serial link. startTask connects the matching end handler, starts the task and returns; the
 * result then comes back by signal to readDataEnd or eraseDataEnd, and taskEnded follows to reset
 * the page. A task without a result reaches taskEnded alone. reading_ marks a flash read from its
 * start until its result or end is handled, and both the progress display and cancelRead depend on
 * it.
 */
#include "viewModel/SavedMeasuresViewModel.h"

#include "model/Model.h"
#include "model/SavedMeasuresModel.h"
#include "model/link/BoardReplyParser.h"
#include "model/link/SerialErrors.h"
#include "model/measures/SavedMeasuresFile.h"
#include "viewModel/SavedMeasuresThread.h"
#include "viewModel/shell/FailureGuard.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>

// Debug messages are off by default, so the complete dump that readDataEnd logs shows only when
// this category is turned up.
Q_LOGGING_CATEGORY(lcSavedMeasuresPage, "ostrell.savedmeasures.page", QtInfoMsg)

const QString SavedMeasuresViewModel::DATA_SAVED_TEXT = QStringLiteral("Data saved correctly");
const QString SavedMeasuresViewModel::NO_DATA_TEXT = QStringLiteral("There is no data to save");
const QString SavedMeasuresViewModel::FLASH_ERASED_TEXT = QStringLiteral("Erased flash correctly");
const QString SavedMeasuresViewModel::ERASE_FAILED_TEXT =
    QStringLiteral("Error during erase flash, error code: ");
const QString SavedMeasuresViewModel::READ_CANCELLED_TEXT =
    QStringLiteral("Read data cancelled: nothing was saved, the flash is untouched");

const QString SavedMeasuresViewModel::READ_JOB_NAME = QStringLiteral("reading the flash");
const QString SavedMeasuresViewModel::ERASE_JOB_NAME = QStringLiteral("erasing the flash");
const QString SavedMeasuresViewModel::NO_ANSWER_TEXT =
    QStringLiteral("The board did not answer: nothing was read, the flash is untouched");
const QString SavedMeasuresViewModel::RAW_DUMP_KEPT_TEXT =
    QStringLiteral("Nothing read is lost: the flash data are kept as received in %1 (save them again with "
                   "\"ostrell-cli decode\")");
const QString SavedMeasuresViewModel::RAW_DUMP_LOST_TEXT =
    QStringLiteral("The flash data read could not be kept either: read the flash again, it is untouched");

const QString SavedMeasuresViewModel::DUMP_INCOMPLETE_TEXT =
    QStringLiteral("The flash read is incomplete: the board stopped sending before the end of its data.");
const QString SavedMeasuresViewModel::READ_AGAIN_TEXT =
    QStringLiteral("Read the flash again before erasing it.");

namespace {
// Where the part that arrived of an incomplete dump went.
QString incompleteDumpText(const SavedMeasuresModel::SaveResult& saved) {
    // With 12 frames saved and a raw file kept, the text has four sentences; with neither, only
    // the first and the advice to read again remain.
    QStringList parts{SavedMeasuresViewModel::DUMP_INCOMPLETE_TEXT};
    if (saved.linesWritten > 0)
        parts << QStringLiteral("%1 frame(s) saved in %2.").arg(saved.linesWritten).arg(saved.path);
    if (!saved.rawDumpPath.isEmpty())
        parts << QStringLiteral("The data as received are kept in %1.").arg(saved.rawDumpPath);
    parts << SavedMeasuresViewModel::READ_AGAIN_TEXT;
    return parts.join(QLatin1Char(' '));
}
} // namespace

SavedMeasuresViewModel::SavedMeasuresViewModel(Model& model, QObject* parent)
    : QObject(parent), model_(model), currentFolder_(defaultFolder()) {
    // Emitted on the link thread during the dump; queued here.
    connect(&model_.serial, &SerialCom::signal_dumpProgress, this, [this](qint64 bytes) {
        // Progress queued from the link thread can arrive after the result was handled; it would
        // overwrite the final progress text.
        if (!reading_)
            return;
        emit signal_dumpReceived(bytes);
        dumpProgress_.update(bytes, dumpClock_.elapsed());
        emit signal_dumpProgressText(dumpProgress_.text());
    });
}

SavedMeasuresViewModel::~SavedMeasuresViewModel() {
    // A running dump gives up at once.
    cancelRead();
    // The task's callbacks use this object, so the wait has no limit. cancelRead leaves an erase
    // alone, so a running erase is waited for to its end.
    pool_.waitForDone();
}

QString SavedMeasuresViewModel::defaultFolder() {
    return QDir(QDir::homePath()).filePath(QStringLiteral("Downloads"));
}

void SavedMeasuresViewModel::startTask(const QString& jobName, LinkOperation operation, TaskEnd end) {
    SerialCom& serial = model_.serial;
    // Taken before any member changes: if this throws, no task counts as running and no handler
    // stays connected.
    LinkHold hold = serial.takeLink(jobName);
    taskRunning_ = true;
    resultConnection_ = connect(this, &SavedMeasuresViewModel::signal_threadResult, this, guarded(this, end));
    // A port failing in the middle of the dump costs nothing already read:
    // the part that arrived is kept as received, and said where after the
    // failure itself is told.
    const QString folder = currentFolder_;
    // Folder and EUI are copied here because the call runs on the pool thread, where reading the
    // members could meet a change made by the page.
    const QString devEui = model_.lastDefaultParameters.DevEUI;
    auto call = [this, &serial, operation, folder, devEui](const QVariantList& parameters) {
        try {
            return (serial.*operation)(parameters);
        } catch (const ReplyCutShortError& e) {
            // Only a flash read that already delivered bytes has something to keep; other failures
            // go on to the task's caller.
            if (operation != &SerialCom::readFlash || e.received().isEmpty())
                throw;
            const QString name = SavedMeasuresFile::rawDumpFileName(
                SavedMeasuresFile::fileName(QDateTime::currentDateTime(), devEui));
            // An empty path means the bytes could not be written, and the text chosen next says
            // so.
            const QString path = SavedMeasuresFile::keepRawDump(e.received(), folder, name);
            const QString kept = path.isEmpty() ? RAW_DUMP_LOST_TEXT : RAW_DUMP_KEPT_TEXT.arg(path);
            qCWarning(lcSavedMeasuresPage).noquote() << kept;
            reportFailure(std::current_exception());
            emit signal_DebugText(kept);
            // The failure and the place of the data are told by now, so readDataEnd only switches
            // the spinner off for this result.
            return TaskResult{true, QVariant()};
        }
    };
    auto* task = new SavedMeasuresThread(
        call, {}, RETRY_COUNT,
        [this](bool isError, const QVariant& data) { emit signal_threadResult(isError, data); },
        [this](int failures) { emit signal_threadRetryCounter(failures); },
        [this] {
            // Queued after the result signal from the same thread, so the result handler runs
            // before taskEnded.
            QMetaObject::invokeMethod(
                this, [this] { taskEnded(); }, Qt::QueuedConnection);
        });
    // Moved into the task, as a hold left in this method would end when it returns, with the task
    // still to run.
    task->setLinkHold(std::move(hold));
    task->setOnCancelled([this] { emit signal_DebugText(READ_CANCELLED_TEXT); });
    // Comes after the hold and the cancel callback are set, since the pool may run the task at
    // once.
    pool_.start(task);
    emit signal_enableWaitingSpinner(true);
}

void SavedMeasuresViewModel::readDataStart() {
    startTask(READ_JOB_NAME, &SerialCom::readFlash, &SavedMeasuresViewModel::readDataEnd);
    // Set after startTask, so a start that throws leaves it false. No progress is lost, because
    // queued progress is handled only after this method has returned.
    reading_ = true;
    const DefaultParameters& board = model_.lastDefaultParameters;
    dumpProgress_ = DumpProgress(board.ExternalFlashSize, board.ExternalFlashOccupiedSpace);
    dumpClock_.start();
    emit signal_dumpProgressText(dumpProgress_.text());
    emit signal_readRunning(true);
}

void SavedMeasuresViewModel::eraseDataStart() {
    // reading_ stays false for an erase, so it shows no dump progress and cannot be cancelled
    // through cancelRead.
    startTask(ERASE_JOB_NAME, &SerialCom::eraseFlash, &SavedMeasuresViewModel::eraseDataEnd);
}

void SavedMeasuresViewModel::cancelRead() {
    // The link may be held by another job while reading_ is still set; comparing the name keeps
    // that job from being cancelled.
    if (reading_ && model_.serial.busyJob() == READ_JOB_NAME)
        model_.serial.cancelLongJob();
}

bool SavedMeasuresViewModel::waitForTask(int timeoutMs) {
    // True means the pool is idle; the queued result handler and taskEnded may still have to run
    // on this thread.
    return pool_.waitForDone(timeoutMs);
}

void SavedMeasuresViewModel::taskEnded() {
    // After the result handler, or alone when the task failed or was cancelled.
    disconnect(resultConnection_);
    taskRunning_ = false;
    reading_ = false;
    // Also emitted after an erase, because both kinds of task end here.
    emit signal_readRunning(false);
    emit signal_enableWaitingSpinner(false);
}

void SavedMeasuresViewModel::readDataEnd(bool isError, const QVariant& data) {
    disconnect(resultConnection_);
    reading_ = false;
    // The link failed under the dump; that and where the part read went
    // are told already.
    if (isError) {
        emit signal_enableWaitingSpinner(false);
        return;
    }
    const QByteArray dump = data.toByteArray();
    qCInfo(lcSavedMeasuresPage) << "Flash dump received:" << dump.size() << "bytes";
    // Updated with the full size first, as the last progress signal may have been sent before the
    // final bytes or still be queued.
    dumpProgress_.update(dump.size(), dumpClock_.elapsed());
    dumpProgress_.finish();
    emit signal_dumpProgressText(dumpProgress_.text());
    qCDebug(lcSavedMeasuresPage).noquote() << dump;
    if (dump.isEmpty()) {
        // A board that stays silent is not an empty flash.
        emit signal_DebugText(NO_ANSWER_TEXT);
        emit signal_enableWaitingSpinner(false);
        return;
    }

    const SavedMeasuresModel::SaveResult saved = SavedMeasuresModel::saveBoardDump(
        dump, model_.connectedBoardName, model_.lastDefaultParameters.DevEUI, currentFolder_,
        QDateTime::currentDateTime());
    const QString summary = saved.decodingSummary();
    if (!summary.isEmpty())
        qCWarning(lcSavedMeasuresPage).noquote() << summary;
    if (saved.failure) {
        // The handler reports the failure as this slot ends; where the dump
        // went is queued to come after that report.
        const QString kept =
            saved.rawDumpPath.isEmpty() ? RAW_DUMP_LOST_TEXT : RAW_DUMP_KEPT_TEXT.arg(saved.rawDumpPath);
        qCWarning(lcSavedMeasuresPage).noquote() << kept;
        QMetaObject::invokeMethod(
            this, [this, kept] { emit signal_DebugText(kept); }, Qt::QueuedConnection);
        // Leaves the slot before the spinner is switched off below; the queued taskEnded does
        // that.
        std::rethrow_exception(saved.failure);
    }
    // Tested before the frame count: a cut dump with 12 frames written is told as incomplete, and
    // signal_fileSaved is not sent for it.
    if (saved.incomplete) {
        const QString told = incompleteDumpText(saved);
        qCWarning(lcSavedMeasuresPage).noquote() << told;
        emit signal_DebugText(told);
        emit signal_FailToAction();
    } else if (saved.linesWritten > 0) {
        qCInfo(lcSavedMeasuresPage).noquote() << "Saved" << saved.linesWritten << "frame(s) to" << saved.path;
        emit signal_DebugText(DATA_SAVED_TEXT);
        emit signal_fileSaved(saved.path);
    } else {
        emit signal_DebugText(NO_DATA_TEXT);
    }
    emit signal_enableWaitingSpinner(false);
}

void SavedMeasuresViewModel::eraseDataEnd(bool, const QVariant& data) {
    disconnect(resultConnection_);
    // The test is whether a code is present, not its value, so a code of 0 would be told as a
    // failure too.
    if (const std::optional<int> code = BoardReply::eraseFlashFailureCode(data.toByteArray())) {
        emit signal_DebugText(ERASE_FAILED_TEXT + QString::number(*code));
        emit signal_FailToAction();
    } else {
        emit signal_DebugText(FLASH_ERASED_TEXT);
    }
    // taskEnded sends this once more; the repeat covers tasks that end without reaching a handler.
    emit signal_enableWaitingSpinner(false);
}
