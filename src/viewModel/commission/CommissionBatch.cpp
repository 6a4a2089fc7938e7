/*
 * Takes several boards through identity, firmware, configuration and check side by side, with one
 * thread and one Model for each board. Board::run chains the steps, and the first that returns
 * false ends that board's line while the others go on. Steps report through ended or failed, which
 * change the record under the board's mutex and then call the batch's callback. The threads share
 * the plan, the stop flag and UpdateTurn, which lets one board at a time through its update. A
 * stop raises the flag, which the waits poll, and shuts down the links.
 */
#include "viewModel/commission/CommissionBatch.h"

#include "config/configFileUi.h"
#include "model/Model.h"
#include "viewModel/CheckDeviceViewModel.h"
#include "viewModel/UpdateProgramViewModel.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>

Q_LOGGING_CATEGORY(lcCommission, "ostrell.commission")

namespace {
// How often a board's waits look at the stop request.
constexpr int STOP_LOOK_MS = 50;
// A worker of a stopped check is waited for this long at most.
constexpr int CHECK_WORKER_WAIT_MS = 250;

// Runs `loop` until `done` says so or the batch stops; false when stopped.
bool runUntil(QEventLoop& loop, const std::atomic<bool>& stop) {
    // A running event loop does not notice a change of the atomic flag, so a timer looks at it
    // every 50 ms from inside the loop.
    QTimer look;
    look.setInterval(STOP_LOOK_MS);
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop, &stop] {
        if (stop.load())
            loop.quit();
    });
    look.start();
    loop.exec();
    // The flag decides, not what quit the loop: work that ended just as the stop came gives false
    // too, so callers also look at the work's own state.
    return !stop.load();
}
} // namespace

// One board at a time in its bootloader.
class CommissionBatch::UpdateTurn {
public:
    // False when the batch stopped before the turn came.
    bool take(const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (taken_) {
            if (stop.load())
                return false;
            // The wait is bounded because stop does not notify this variable: a waiting board sees
            // the flag after about 50 ms even if the turn is not given back.
            free_.wait_for(lock, std::chrono::milliseconds(STOP_LOOK_MS));
        }
        taken_ = true;
        return true;
    }
    void give() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            taken_ = false;
        }
        // Notified after the lock is released, so the woken thread can take the mutex at once.
        // Waking one is enough, since one board can have the turn.
        free_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool taken_ = false;
};

// One board's record, thread and link. The steps run on the board's own thread and read record
// there without the lock, but changes made while it runs need the mutex, because snapshot may copy
// the record from another thread.
struct CommissionBatch::Board {
    Board(CommissionBatch& batch, const PortEntry& entry) : batch(batch) {
        record.port = entry.port;
        record.kind = entry.name;
    }

    void run();
    BoardCommissionRecord snapshot() const {
        const std::lock_guard<std::mutex> lock(mutex);
        return record;
    }
    // Changes the record under the lock, then tells the step's end.
    template <class F> void ended(CommissionStep step, F&& change) {
        // The callback gets a copy and is called with the lock released: if it asked for records()
        // while this mutex was held, the thread would block on itself. It runs on the board's
        // thread, so callbacks of different boards can overlap.
        BoardCommissionRecord copy;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            change(record);
            copy = record;
        }
        if (batch.stepEnded_)
            batch.stepEnded_(copy, step);
    }
    void shutDownLink() {
        // The lock keeps the link alive during the call: run clears serial under the same mutex
        // before its Model is destroyed.
        const std::lock_guard<std::mutex> lock(mutex);
        if (serial)
            serial->shutDown();
    }

    // Steps: each returns false when the board's line ends there.
    bool identity(Model& model, SendingParameters& sending);
    bool firmware(Model& model);
    bool update(Model& model, UpdateProgramViewModel& vm, const QString& image);
    bool configuration(Model& model);
    bool deviceCheck(Model& model, const SendingParameters& sending);
    // The outcome of a step that threw: stopped when the batch is stopping.
    void failed(CommissionStep step, const std::exception& e);

    CommissionBatch& batch;
    mutable std::mutex mutex;
    BoardCommissionRecord record;
    SerialCom* serial = nullptr;
    std::unique_ptr<QThread> thread;
};

void CommissionBatch::Board::failed(CommissionStep step, const std::exception& e) {
    // A stop shuts the link down, which can itself make a step throw, so an exception during a
    // stop is not counted as the board's failure.
    const bool stopping = batch.stop_.load();
    const QString why = QString::fromUtf8(e.what());
    ended(step, [&](BoardCommissionRecord& r) {
        StepRecord& s = r.step(step);
        s.outcome = stopping ? StepOutcome::STOPPED : StepOutcome::FAILED;
        // A detail already told (the board left erased) stays first.
        s.detail = s.detail.isEmpty() ? why : s.detail + QStringLiteral("; ") + why;
    });
}

void CommissionBatch::Board::run() {
    const CommissionPlan& plan = batch.plan_;
    // Local to this thread, so no connection state is shared between boards. It is gone when run
    // returns, which is why serial has to be cleared first.
    Model model;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        serial = &model.serial;
        record.startedAt = QDateTime::currentDateTimeUtc();
        // Planned steps are marked up front, so those not reached after an early end still read
        // NOT_RUN.
        record.identityStep.outcome = StepOutcome::NOT_RUN;
        if (plan.firmware())
            record.firmwareStep.outcome = StepOutcome::NOT_RUN;
        if (!plan.configs.isEmpty())
            record.configStep.outcome = StepOutcome::NOT_RUN;
        if (plan.check)
            record.checkStep.outcome = StepOutcome::NOT_RUN;
    }
    // A stop that came before the link was known here.
    if (batch.stop_.load())
        model.serial.shutDown();
    model.BOARD_NAME = record.kind;
    model.COM_PORT_SELECTED = record.port;
    ++model.connectionNumber;

    SendingParameters sending;
    // The order matters: identity opens the port and fills sending, which deviceCheck needs. A
    // step that is not planned counts as passed, so a plan with just the check runs identity and
    // then deviceCheck.
    const bool whole =
        !batch.stop_.load() && identity(model, sending) && (!plan.firmware() || firmware(model)) &&
        (plan.configs.isEmpty() || configuration(model)) && (!plan.check || deviceCheck(model, sending));
    qCInfo(lcCommission).noquote() << record.port << (whole ? "commissioned" : "ended early");
    model.serial.ClosePort();
    // From here a stop finds no link to shut down. The lock is declared after model and so is
    // released before model is destroyed.
    const std::lock_guard<std::mutex> lock(mutex);
    serial = nullptr;
    record.endedAt = QDateTime::currentDateTimeUtc();
}

bool CommissionBatch::Board::identity(Model& model, SendingParameters& sending) {
    try {
        model.serial.openPort(record.port, BAUD_RATE);
        model.connectedBoardName = model.BOARD_NAME;
        model.connectedPort = record.port;
        const DefaultParameters read = model.serial.readDefaultParameters();
        // Later steps take the board's identity from Model; configuration compares this PCB
        // revision with the file's.
        model.lastDefaultParameters = read;
        sending = model.serial.readSendingParameters();
        ended(CommissionStep::IDENTITY, [&](BoardCommissionRecord& r) {
            r.identity = read;
            r.devEui = read.DevEUI;
            r.firmwareBefore = read.Software_revision;
            // Both revisions start out equal, so a board that is not updated shows no change;
            // update replaces the second one after reading the board again.
            r.firmwareAfter = read.Software_revision;
            r.identityStep = {StepOutcome::PASSED,
                              QStringLiteral("%1, PCB %2, firmware %3, DevEUI %4")
                                  .arg(r.kind, read.PCB_revision, read.Software_revision, read.DevEUI)};
        });
        return true;
    } catch (const std::exception& e) {
        failed(CommissionStep::IDENTITY, e);
        return false;
    }
}

bool CommissionBatch::Board::firmware(Model& model) {
    try {
        UpdateProgramViewModel vm(model);
        vm.setProgramFolder(batch.plan_.programFolder);
        vm.checkForUpdate();
        const std::optional<QString> image = vm.fileForUpdate();
        if (!image) {
            ended(CommissionStep::FIRMWARE, [](BoardCommissionRecord& r) {
                r.firmwareStep = {StepOutcome::PASSED, UpdateProgramViewModel::UP_TO_DATE_TEXT};
            });
            return true;
        }
        {
            // Stored before it is decided whether to upload, so the record names the image also
            // when the plan only looks for updates or the batch stops before the turn comes.
            const std::lock_guard<std::mutex> lock(mutex);
            record.imageChosen = *image;
        }
        if (!batch.plan_.update) {
            ended(CommissionStep::FIRMWARE, [&](BoardCommissionRecord& r) {
                r.firmwareStep = {StepOutcome::PASSED, UpdateProgramViewModel::UPDATE_AVAILABLE_TEXT +
                                                           QStringLiteral(": ") + *image};
            });
            return true;
        }
        // The view model uploads nothing while several bootloaders are listed, so boards updating
        // together would block each other. The turn is held for the whole of update, until the
        // board is back and has been read again or the step has ended otherwise.
        if (!batch.turn_->take(batch.stop_)) {
            ended(CommissionStep::FIRMWARE, [](BoardCommissionRecord& r) {
                r.firmwareStep = {StepOutcome::STOPPED,
                                  QStringLiteral("stopped while waiting for the update turn")};
            });
            return false;
        }
        bool done = false;
        try {
            done = update(model, vm, *image);
        } catch (...) {
            // Without this an exception would keep the turn taken and the other boards would wait
            // until the batch stops. The outer catch then records the failure.
            batch.turn_->give();
            throw;
        }
        batch.turn_->give();
        return done;
    } catch (const std::exception& e) {
        failed(CommissionStep::FIRMWARE, e);
        return false;
    }
}

bool CommissionBatch::Board::update(Model& model, UpdateProgramViewModel& vm, const QString& image) {
    // The board leaves its port for the bootloader; the page leaves the port alone too.
    model.serial.ClosePort();
    // Holds the last status text the view model sent. It decides the outcome below: the success
    // text lets the step go on, other text becomes the failure's detail, and empty means that
    // nothing was reported.
    QString status;
    QObject::connect(&vm, &UpdateProgramViewModel::signal_setLastSoftwareRevision,
                     [&status](const QString& text) { status = text; });
    const QString port = record.port;
    // Connected without a context object, so it runs directly inside the emit and holds up the
    // view model until pressReset_ returns. The stop flag is passed along so that the callback can
    // end its own wait.
    QObject::connect(&vm, &UpdateProgramViewModel::signal_displayPopUp, [this, port](const QString& text) {
        if (batch.pressReset_)
            batch.pressReset_(port, text, batch.stop_);
    });
    QEventLoop loop;
    QObject::connect(&vm, &UpdateProgramViewModel::signal_running, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    vm.updateStart();
    // updateStart may already be over when it returns; the loop would then wait for a quit that
    // has gone by. The second look at running lets an upload that ended together with the stop be
    // judged by its status instead.
    if (vm.running() && !runUntil(loop, batch.stop_) && vm.running()) {
        vm.leaveUploadRunning();
        ended(CommissionStep::FIRMWARE, [&](BoardCommissionRecord& r) {
            r.firmwareStep = {StepOutcome::STOPPED,
                              QStringLiteral("stopped during the update to %1: the upload script is left to "
                                             "finish; the board may need the update again")
                                  .arg(image)};
        });
        return false;
    }
    if (status != UpdateProgramViewModel::UPLOAD_SUCCESS_TEXT) {
        ended(CommissionStep::FIRMWARE, [&](BoardCommissionRecord& r) {
            r.firmwareStep = {batch.stop_.load() ? StepOutcome::STOPPED : StepOutcome::FAILED,
                              status.isEmpty() ? QStringLiteral("the update did not start") : status};
        });
        return false;
    }

    // Back from the bootloader on its own port, with the new firmware.
    QEventLoop wait;
    QTimer look;
    // The port list is read every 4 * 50 = 200 ms, less often than the stop flag.
    look.setInterval(STOP_LOOK_MS * 4);
    bool back = false;
    QObject::connect(&look, &QTimer::timeout, &wait, [&] {
        for (const PortEntry& e : model.serial.findKeldraBoardPorts())
            if (e.port == port) {
                back = true;
                wait.quit();
            }
    });
    QTimer::singleShot(batch.plan_.returnAfterUpdateMs, &wait, &QEventLoop::quit);
    look.start();
    // runUntil gives true both when the port has returned and when returnAfterUpdateMs has run
    // out; back tells the two apart.
    if (!runUntil(wait, batch.stop_) || !back) {
        ended(CommissionStep::FIRMWARE, [&](BoardCommissionRecord& r) {
            // Set although the step does not pass, because the upload itself succeeded.
            // firmwareAfter keeps the revision read before the update, as the new one could not be
            // read.
            r.updated = true;
            r.firmwareStep = {batch.stop_.load() ? StepOutcome::STOPPED : StepOutcome::FAILED,
                              QStringLiteral("%1 (%2), but the board did not come back on %3")
                                  .arg(UpdateProgramViewModel::UPLOAD_SUCCESS_TEXT, image, port)};
        });
        return false;
    }
    // The port was closed for the update, and the configuration and check steps need it open
    // again. The parameters are read anew so that Model describes the board as it is now.
    model.serial.openPort(port, BAUD_RATE);
    const DefaultParameters after = model.serial.readDefaultParameters();
    model.lastDefaultParameters = after;
    ended(CommissionStep::FIRMWARE, [&](BoardCommissionRecord& r) {
        r.updated = true;
        r.firmwareAfter = after.Software_revision;
        r.firmwareStep = {StepOutcome::PASSED, QStringLiteral("%1: %2, firmware %3 before, %4 after")
                                                   .arg(UpdateProgramViewModel::UPLOAD_SUCCESS_TEXT, image,
                                                        r.firmwareBefore, after.Software_revision)};
    });
    return true;
}

bool CommissionBatch::Board::configuration(Model& model) {
    // The kind is looked up in upper case, so the plan's keys must be upper case: a board listed
    // as "Pelorn" finds the entry "PELORN". A kind without an entry is skipped and its line goes
    // on to the check.
    const auto file = batch.plan_.configs.constFind(record.kind.toUpper());
    if (file == batch.plan_.configs.constEnd()) {
        ended(CommissionStep::CONFIG, [](BoardCommissionRecord& r) {
            r.configStep = {StepOutcome::SKIPPED,
                            QStringLiteral("no configuration file for %1 boards: left as it is").arg(r.kind)};
        });
        return true;
    }
    {
        // Stored before the file is compared with the board, so the record also shows which file
        // was refused.
        const std::lock_guard<std::mutex> lock(mutex);
        record.config = *file;
    }
    // Compared before anything is written: a file that does not fit leaves the board's
    // configuration as it was, and the line ends without the check.
    const QString refused =
        SavedConfigurationFile::mismatch(file->config, record.kind, model.lastDefaultParameters.PCB_revision);
    if (!refused.isEmpty()) {
        ended(CommissionStep::CONFIG, [&](BoardCommissionRecord& r) {
            r.configRefused = true;
            r.configStep = {StepOutcome::FAILED, QStringLiteral("config file not applied: %1").arg(refused)};
        });
        return false;
    }
    try {
        ConfigWriteSteps steps;
        const int records = file->config.channels.size();
        // Sets the detail and leaves the outcome alone. If applyConfigFile then throws, failed
        // adds the exception's text behind it: with 3 of 8 records written, the line first says
        // that the board holds the first 3 of the 8.
        steps.linkFailedAfterErase = [this, records](int written) {
            const std::lock_guard<std::mutex> lock(mutex);
            record.configStep.detail =
                QStringLiteral(
                    "the board was erased and holds only the first %1 of the %2 records of the file")
                    .arg(written)
                    .arg(records);
        };
        const ConfigApplyOutcome outcome = applyConfigFile(model.serial, file->config, steps);
        const bool verified = outcome.verified();
        ended(CommissionStep::CONFIG, [&](BoardCommissionRecord& r) {
            r.configOutcome = outcome;
            // Write failures come first, then the differences found, joined into one line such as
            // "a; b".
            QStringList problems = ConfigApplyTexts::failures(outcome.write) + outcome.differences;
            r.configStep = {verified ? StepOutcome::PASSED : StepOutcome::FAILED,
                            verified ? QStringLiteral("Board config matches the file")
                                     : problems.join(QStringLiteral("; "))};
        });
        return verified;
    } catch (const std::exception& e) {
        failed(CommissionStep::CONFIG, e);
        return false;
    }
}

bool CommissionBatch::Board::deviceCheck(Model& model, const SendingParameters& sending) {
    try {
        CheckDeviceViewModel check(model, batch.plan_.settings);
        check.setup(sending.devEui);
        QString notStarted;
        // Connected before the start, because a refusal may be signalled while
        // checkConnectionStart is still running.
        QObject::connect(&check, &CheckDeviceViewModel::signal_CheckNotStarted,
                         [&notStarted](const QString& why) { notStarted = why; });
        QEventLoop loop;
        QObject::connect(&check, &CheckDeviceViewModel::signal_EndCheckConnection, &loop, &QEventLoop::quit);
        check.checkConnectionStart();
        // True when the check was already over after the start, or when the loop ended without a
        // stop. As in update, the loop is not entered once its quit signal may have passed.
        const bool whole = !check.running() || runUntil(loop, batch.stop_);
        // A check still running after a stop is shut down; otherwise its worker is just waited
        // for. Both get the 250 ms limit, so a slow worker does not hold this step here for long.
        if (!whole && check.running())
            check.shutdown(CHECK_WORKER_WAIT_MS);
        else
            check.waitForWorker(CHECK_WORKER_WAIT_MS);
        const std::optional<DeviceCheckResult> result = check.lastResult();
        const bool stopping = batch.stop_.load();
        ended(CommissionStep::CHECK, [&](BoardCommissionRecord& r) {
            r.check = result;
            // The order of the cases matters. A refused start comes first, as it leaves no verdict
            // to judge. A stop that arrives after a complete check (whole true, result not
            // stopped) keeps the check's own verdict. A result that was stopped without a batch
            // stop is a failure, explained by the lost link where there was one.
            if (!notStarted.isEmpty())
                r.checkStep = {StepOutcome::FAILED, notStarted};
            else if (!whole || (stopping && (!result || result->stopped())))
                r.checkStep = {StepOutcome::STOPPED,
                               QStringLiteral("the batch was stopped during the check")};
            else if (!result)
                r.checkStep = {StepOutcome::FAILED, QStringLiteral("the check gave no result")};
            else if (result->stopped())
                r.checkStep = {StepOutcome::FAILED,
                               model.serial.isLinkLost()
                                   ? QStringLiteral("the board's link was lost during the check")
                                   : DeviceCheckReport::VERDICT_STOPPED};
            else
                r.checkStep = {result->status == StatusTextEnum::SUCCESS ? StepOutcome::PASSED
                                                                         : StepOutcome::FAILED,
                               statusTextName(result->status)};
        });
        return record.checkStep.outcome == StepOutcome::PASSED;
    } catch (const std::exception& e) {
        failed(CommissionStep::CHECK, e);
        return false;
    }
}

CommissionBatch::CommissionBatch(CommissionPlan plan)
    : plan_(std::move(plan)), turn_(std::make_unique<UpdateTurn>()) {
    // The list is not changed after this, so start, wait, stop and records go through it without a
    // lock. Each Board is on the heap and keeps its address, which its thread relies on.
    for (const PortEntry& entry : plan_.boards)
        boards_.push_back(std::make_unique<Board>(*this, entry));
}

CommissionBatch::~CommissionBatch() {
    // The threads use the plan, the turn and the boards of this object, so they must have ended
    // before the members are destroyed; hence the wait without a limit.
    stop();
    wait(-1);
}

void CommissionBatch::start() {
    for (const std::unique_ptr<Board>& board : boards_) {
        // The thread gets a copy of the plain pointer; boards_ keeps ownership until the
        // destructor has waited for the thread.
        Board* b = board.get();
        b->thread.reset(QThread::create([b] { b->run(); }));
        // Named before the start, since Qt passes the object name to the system thread as it
        // starts.
        b->thread->setObjectName(QStringLiteral("commission ") + b->record.port);
        b->thread->start();
    }
}

bool CommissionBatch::wait(int timeoutMs) {
    // One deadline for all boards, not a time for each: with 1000 ms, if the first takes 700, the
    // second has 300 left. A negative time waits without limit, and a board without a thread
    // counts as ended.
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    bool all = true;
    for (const std::unique_ptr<Board>& board : boards_)
        if (board->thread && !board->thread->wait(deadline))
            all = false;
    return all;
}

void CommissionBatch::stop() {
    // The flag goes up before the links are shut down. A board that has not yet set serial is
    // passed over below, but then sees the flag in run and shuts its own link down. A repeated
    // call returns at once.
    if (stop_.exchange(true))
        return;
    for (const std::unique_ptr<Board>& board : boards_)
        board->shutDownLink();
}

QList<BoardCommissionRecord> CommissionBatch::records() const {
    QList<BoardCommissionRecord> list;
    // In the plan's order. Each board is copied under its own lock, so while the batch runs the
    // records may come from slightly different moments.
    for (const std::unique_ptr<Board>& board : boards_)
        list.append(board->snapshot());
    return list;
}
