#pragma once
// The commissioning of a batch of boards, all at once: every board on a
// thread of its own with a link of its own (its own Model and SerialCom), so a
// slow or failing board holds up no other. Each board goes through the
// pages' own steps in turn: identity; the firmware check and, when asked, the
// update; the configuration file of its kind written as Send Config writes it
// and read back; the device check. A failed step ends that board's line only.
//
// Firmware updates take turns: bootloader ports cannot be told apart, so one
// board at a time may be in its bootloader, and the Update program page's
// rule (the connected board's port gone, one bootloader listed) holds inside
// the turn.
//
// stop() may be called from any thread (a Ctrl-C): every link is shut down at
// once, running checks and waits end within a few tenths of a second, an
// upload script is left to finish on its own, and each record keeps what was
// done.

#include "model/SerialComModel.h"
#include "model/checkService/CheckServiceSettings.h"
#include "viewModel/commission/CommissionRecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct CommissionPlan {
    // Fixed at the start: a board attached later is not taken.
    QList<PortEntry> boards;
    // By board kind, upper case.
    QMap<QString, CommissionConfigFile> configs;
    // The firmware check runs when a folder is given.
    QString programFolder;
    bool update = false;
    bool check = false;
    CheckServiceSettings settings;
    // How long a board may take to come back on its port after an update.
    int returnAfterUpdateMs = 60000;

    bool firmware() const { return !programFolder.isEmpty(); }
};

class CommissionBatch {
public:
    // A step of one board ended (passed, failed, skipped or stopped); called
    // on that board's thread with a copy of its record.
    using StepEnded = std::function<void(const BoardCommissionRecord& record, CommissionStep step)>;
    // The board at `port` must be put into its bootloader (the reset button
    // pressed twice): returns once that is done, false when the batch stops
    // meanwhile. Called on the board's thread, one board at a time.
    using PressReset =
        std::function<bool(const QString& port, const QString& text, const std::atomic<bool>& stop)>;

    explicit CommissionBatch(CommissionPlan plan);
    ~CommissionBatch();
    CommissionBatch(const CommissionBatch&) = delete;
    CommissionBatch& operator=(const CommissionBatch&) = delete;

    void setStepEnded(StepEnded stepEnded) { stepEnded_ = std::move(stepEnded); }
    void setPressReset(PressReset pressReset) { pressReset_ = std::move(pressReset); }

    const CommissionPlan& plan() const { return plan_; }
    void start();
    // Waits at most timeoutMs (-1: without limit) for every board; true when all ended.
    bool wait(int timeoutMs);
    void stop();
    bool stopRequested() const { return stop_.load(); }
    // Each board's record as it stands, in the order of the plan.
    QList<BoardCommissionRecord> records() const;

    struct Board;

private:
    class UpdateTurn;

    CommissionPlan plan_;
    StepEnded stepEnded_;
    PressReset pressReset_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<UpdateTurn> turn_;
    std::vector<std::unique_ptr<Board>> boards_;
};
