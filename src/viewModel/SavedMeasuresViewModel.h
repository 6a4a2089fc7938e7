#pragma once
// The Saved measures page's view model: the flash dump written to a text
// file, and the flash erase. Both run as worker tasks on the page's own pool;
// the dump is decoded and written on the GUI thread when it has arrived.
//
// Each task holds the board link while it runs: a second Read data or Erase
// data, or any other page's board action, is refused with a "Board busy"
// message until it has ended. The buttons stay usable. A dump can be
// cancelled; nothing is written then.

#include "model/measures/DumpProgress.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <QVariantList>

class Model;
class SerialCom;
struct TaskResult;

class SavedMeasuresViewModel : public QObject {
    Q_OBJECT
public:
    explicit SavedMeasuresViewModel(Model& model, QObject* parent = nullptr);
    ~SavedMeasuresViewModel() override;

    static const QString DATA_SAVED_TEXT;
    static const QString NO_DATA_TEXT;
    static const QString FLASH_ERASED_TEXT;
    static const QString ERASE_FAILED_TEXT; // followed by the board's code
    static const QString READ_CANCELLED_TEXT;
    // What holds the link during each task.
    static const QString READ_JOB_NAME;
    static const QString ERASE_JOB_NAME;
    // Nothing at all came back for the dump.
    static const QString NO_ANSWER_TEXT;
    // After the failure of a save: where the dump read was kept (%1), or
    // that it could not be kept.
    static const QString RAW_DUMP_KEPT_TEXT;
    static const QString RAW_DUMP_LOST_TEXT;
    // A dump that did not end with the board's end line: the first sentence,
    // then what was saved and kept, then READ_AGAIN_TEXT.
    static const QString DUMP_INCOMPLETE_TEXT;
    static const QString READ_AGAIN_TEXT;
    // Both tasks run their function once.
    static constexpr int RETRY_COUNT = 1;

    // The user's Downloads folder.
    static QString defaultFolder();
    QString currentFolder() const { return currentFolder_; }
    void setCurrentFolder(const QString& folder) { currentFolder_ = folder; }

    bool taskRunning() const { return taskRunning_; }
    bool reading() const { return reading_; }

    void readDataStart();
    // Stops a running dump: the link is free again at once, no file is made.
    void cancelRead();
    // Waits (at most timeoutMs) for the running task to end, after a cancel.
    bool waitForTask(int timeoutMs);
    // Decodes the dump and writes the file, making the folder when missing. A
    // malformed frame line or a file that cannot be written fails to the
    // process-wide handler, leaving no file; the dump read is kept first, and
    // where it went follows the failure's report.
    void readDataEnd(bool isError, const QVariant& data);
    void eraseDataStart();
    void eraseDataEnd(bool isError, const QVariant& data);

signals:
    void signal_enableWaitingSpinner(bool isEnabled);
    // The worker task's last result, from its pool thread.
    void signal_threadResult(bool isError, const QVariant& data);
    void signal_threadRetryCounter(int failures);
    void signal_DebugText(const QString& text);
    void signal_FailToAction();
    // A dump started (true) or ended (false): what Cancel acts on.
    void signal_readRunning(bool isRunning);
    // Bytes of the dump received so far, while a dump arrives.
    void signal_dumpReceived(qint64 bytes);
    // How far the dump has come against the memory the board said it uses,
    // and the time left when it can be judged (DumpProgress::text).
    void signal_dumpProgressText(const QString& text);
    // A Read data that saved a file: its path.
    void signal_fileSaved(const QString& path);

private:
    using LinkOperation = TaskResult (SerialCom::*)(const QVariantList&);
    using TaskEnd = void (SavedMeasuresViewModel::*)(bool, const QVariant&);
    // Refused as SerialCom::takeLink refuses when the link is held already.
    void startTask(const QString& jobName, LinkOperation operation, TaskEnd end);
    void taskEnded();

    Model& model_;
    QString currentFolder_;
    bool taskRunning_ = false;
    bool reading_ = false;
    DumpProgress dumpProgress_{QString(), QString()};
    QElapsedTimer dumpClock_;
    QMetaObject::Connection resultConnection_;
    // Last: on destruction the pool is joined while the rest still exists.
    QThreadPool pool_;
};
