#pragma once
// The Update program page's view model: finds an image in the programs
// folder that fits the connected board and is newer than its firmware, then
// waits for the board's bootloader and runs the upload script on it.
//
// The bootloader is looked for on the GUI thread, one look a second, with
// timers so the window keeps answering. A bootloader port counts only once
// the connected board's own port has gone from the list, and only when it is
// the only one: with several boards on the PC, another board's bootloader
// must never get this board's image. The script runs in the page's worker
// task. From the pop-up to the end of the upload the page holds the board
// link: the other pages' board actions are refused meanwhile, and the board's
// normal port is left alone (the board has left it for its bootloader).
//
// A choice belongs to the connection it was made in: after a new Connect, or
// once the connected board's identity differs, Update looks again.

#include "model/SerialComModel.h"
#include "model/firmware/FirmwareUpload.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>
#include <atomic>
#include <optional>

class Model;

class UpdateProgramViewModel : public QObject {
    Q_OBJECT
public:
    explicit UpdateProgramViewModel(Model& model, QObject* parent = nullptr);
    ~UpdateProgramViewModel() override;

    static const QString UPDATE_AVAILABLE_TEXT;
    static const QString UP_TO_DATE_TEXT;
    static const QString POPUP_TEXT;
    static const QString BOOTLOADER_NOT_FOUND_TEXT;
    static const QString BOOTLOADER_FOUND_TEXT;
    static const QString UPLOAD_ERROR_TEXT;
    static const QString UPLOAD_SUCCESS_TEXT;
    // More than one bootloader listed: which one is the connected board's
    // cannot be told, so nothing is uploaded.
    static const QString SEVERAL_BOOTLOADERS_TEXT;
    // The debug line after an upload stopped midway (time limit, runaway output).
    static const QString UPDATE_AGAIN_TEXT;
    // The failure text that ends the connection after a successful upload.
    static const QString BACK_TO_MAIN_PAGE_TEXT;
    // What holds the board link from the pop-up to the end of the upload.
    static const QString JOB_NAME;
    static constexpr int BOOTLOADER_LOOKS = 3;
    static constexpr int LOOK_INTERVAL_MS = 1000;
    static constexpr int UPLOAD_TIME_LIMIT_MS = 10 * 60 * 1000;
    static constexpr int RETRY_COUNT = 0;

    // CURRENT_DIRECTORY() + "/addOns/programs".
    static QString defaultProgramFolder();
    // The folder of the last image chosen, else the first one searched.
    QString programFolder() const;
    // Only this folder is searched from now on (ostrell-cli --programs, tests);
    // otherwise the programs folder setting and the folder next to the
    // program are, read at each check.
    void setProgramFolder(const QString& folder) { programFolders_ = QStringList{folder}; }
    QStringList searchedFolders() const;
    // The line that says where no image file at all was found.
    static QString noImageText(const QStringList& folders);
    // Only tests shorten it.
    void setUploadTimeLimit(int milliseconds) { uploadTimeLimitMs_ = milliseconds; }

    // The remembered image, when it was chosen for the board connected now.
    std::optional<QString> fileForUpdate();
    // From the pop-up's end to the end of the upload.
    bool running() const { return running_; }

    // The program is closing: a running upload script and the flash tool it
    // started are left to end on their own (a write cut midway is worse for
    // the board than one left to finish); returns at once. The destructor
    // does the same.
    void leaveUploadRunning();
    // Connect to a board (another one, or the same again): what the status
    // field said belongs to the previous connection.
    void connectionChanged();

    void checkForUpdate();
    void updateStart();
    void updateEnd(bool isError);
    // Worker task body: (script path, port, image path); true for failure.
    TaskResult updateThread(const QVariantList& parameters);

    // Regular files directly inside the folder, by name without regard to
    // case (as Windows lists them). A missing folder throws.
    static QStringList getFilesInFolder(const QString& folder_path);
    static bool _is_version_greater(const QString& version1, const QString& version2);
    // "Write", "Verify" or nothing, for a progress phase.
    static QString phaseName(FirmwareUpload::Phase phase);

signals:
    void signal_enableWaitingSpinner(bool isEnabled);
    void signal_setLastSoftwareRevision(const QString& text);
    void signal_threadResult(bool isError);
    void signal_threadRetryCounter(int failures);
    // Returns once the technician has closed it.
    void signal_displayPopUp(const QString& text);
    // The flash tool's progress while the script runs (phase as phaseName).
    void signal_uploadProgress(const QString& phase, int percent);
    // The page's buttons are off while true.
    void signal_running(bool isRunning);
    // The failure pulse of the progress bar.
    void signal_failToAction();
    // One line for the debug line.
    void signal_debugText(const QString& text);

private:
    struct Owner {
        quint64 connectionNumber = 0;
        QString connectedBoardName;
        QString pcb;
        QString devEui;
        bool operator==(const Owner& o) const {
            return connectionNumber == o.connectionNumber && connectedBoardName == o.connectedBoardName &&
                   pcb == o.pcb && devEui == o.devEui;
        }
    };
    Owner currentOwner() const;
    void look(int number);
    void bootloaderNotFound();
    void severalBootloaders(const QList<PortEntry>& bootloaders);
    // Whether the connected board's own port has left the port list (as it
    // does when the board enters its bootloader).
    bool boardPortGone() const;
    void startUpload(const QString& port);
    void setRunning(bool isRunning);

    Model& model_;
    // Empty: the folders come from the settings.
    QStringList programFolders_;
    // Where the remembered image is.
    QString imageFolder_;
    int uploadTimeLimitMs_ = UPLOAD_TIME_LIMIT_MS;
    std::optional<QString> _fileForUpdate;
    Owner chosenFor_;
    bool running_ = false;
    LinkHold hold_;
    std::atomic<bool> leave_{false};
    QMetaObject::Connection resultConnection_;
    // Last: on destruction the pool is joined while the rest still exists.
    QThreadPool pool_;
};
