/*
 * Finds a firmware image that suits the connected board and uploads it once the board's bootloader
 * shows up. updateStart takes the link and sets running_; look then searches the serial ports on a
 * timer until one bootloader can be taken, and startUpload hands the script and the link to a task
 * on a one-thread pool. The task answers by signals, so updateEnd runs on the GUI thread. While
 * running_ is set, no second update starts and a changed connection does not drop the chosen
 * image.
 */
#include "viewModel/UpdateProgramViewModel.h"

#include "config/configFileUi.h"
#include "model/Model.h"
#include "model/firmware/FirmwareImages.h"
#include "model/link/PortDiscovery.h"
#include "model/link/SerialErrors.h"
#include "model/settings/ProgramSettings.h"
#include "viewModel/shell/FailureGuard.h"
#include "viewModel/shell/WorkerTask.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <exception>
#include <stdexcept>
#include <string>

Q_LOGGING_CATEGORY(lcUpdatePage, "ostrell.update.page", QtInfoMsg)

const QString UpdateProgramViewModel::UPDATE_AVAILABLE_TEXT = QStringLiteral("Update is available");
const QString UpdateProgramViewModel::UP_TO_DATE_TEXT = QStringLiteral("Up to date");
const QString UpdateProgramViewModel::POPUP_TEXT =
    QStringLiteral("Please double click on reset button, a red light should turn on");
const QString UpdateProgramViewModel::BOOTLOADER_NOT_FOUND_TEXT =
    QStringLiteral("Bootloader not found, please retry");
const QString UpdateProgramViewModel::BOOTLOADER_FOUND_TEXT =
    QStringLiteral("Bootloader found, upload program");
const QString UpdateProgramViewModel::UPLOAD_ERROR_TEXT = QStringLiteral("Error during upload, please retry");
const QString UpdateProgramViewModel::UPLOAD_SUCCESS_TEXT = QStringLiteral("Upload success");
const QString UpdateProgramViewModel::SEVERAL_BOOTLOADERS_TEXT =
    QStringLiteral("Several boards are in bootloader mode: unplug all but the one to update");
const QString UpdateProgramViewModel::UPDATE_AGAIN_TEXT =
    QStringLiteral("The upload was stopped before its end: the board needs the update again");
const QString UpdateProgramViewModel::BACK_TO_MAIN_PAGE_TEXT =
    QStringLiteral("Upload success. Go back to main page");
const QString UpdateProgramViewModel::JOB_NAME = QStringLiteral("updating the firmware");

namespace {
const QString EXECUTION_ERROR_TEXT = QStringLiteral("Error during execution : ");

// Not a fault: the way a successful upload ends the connection, through the
// one failure path that hides the working area.
class ConnectionEndedNotice : public std::exception {
public:
    explicit ConnectionEndedNotice(const QString& text) : text_(text.toStdString()) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
} // namespace

UpdateProgramViewModel::UpdateProgramViewModel(Model& model, QObject* parent)
    : QObject(parent), model_(model) {
    pool_.setMaxThreadCount(1);
}

UpdateProgramViewModel::~UpdateProgramViewModel() {
    // Must come before the wait: without the flag, waitForDone would last as long as the upload
    // does. The pool is emptied here because the task uses this object's members and signals until
    // it ends.
    leaveUploadRunning();
    // The task sees the request at its next look (a tenth of a second).
    pool_.waitForDone();
}

void UpdateProgramViewModel::leaveUploadRunning() {
    if (leave_.exchange(true) || !running_)
        return;
    qCWarning(lcUpdatePage) << "Closing during the firmware update: the upload script and the flash tool "
                               "are left to end on their own; the board may need the update again";
}

void UpdateProgramViewModel::connectionChanged() {
    // The upload in progress says how it ends itself.
    if (running_)
        return;
    _fileForUpdate.reset();
    emit signal_setLastSoftwareRevision(QString());
}

QString UpdateProgramViewModel::defaultProgramFolder() {
    return CURRENT_DIRECTORY() + QStringLiteral("/addOns/programs");
}

QStringList UpdateProgramViewModel::searchedFolders() const {
    return programFolders_.isEmpty() ? ProgramSettings::firmwareFolders() : programFolders_;
}

QString UpdateProgramViewModel::programFolder() const {
    return imageFolder_.isEmpty() ? searchedFolders().value(0) : imageFolder_;
}

QString UpdateProgramViewModel::noImageText(const QStringList& folders) {
    QStringList shown;
    for (const QString& f : folders)
        shown.append(QDir::toNativeSeparators(f));
    return QStringLiteral("No firmware image (.bin) was found; folders searched: ") +
           shown.join(QStringLiteral(", "));
}

bool UpdateProgramViewModel::_is_version_greater(const QString& version1, const QString& version2) {
    return FirmwareImages::isVersionGreater(version1, version2);
}

QString UpdateProgramViewModel::phaseName(FirmwareUpload::Phase phase) {
    switch (phase) {
    case FirmwareUpload::Phase::Writing:
        return QStringLiteral("Write");
    case FirmwareUpload::Phase::Verifying:
        return QStringLiteral("Verify");
    case FirmwareUpload::Phase::Unknown:
        break;
    }
    return {};
}

QStringList UpdateProgramViewModel::getFilesInFolder(const QString& folder_path) {
    const QDir folder(folder_path);
    // entryList gives an empty list for a missing folder as well as for an empty one; the throw
    // keeps the two apart.
    if (!folder.exists())
        throw std::runtime_error("No such firmware folder: " +
                                 QDir::toNativeSeparators(folder_path).toStdString());
    return folder.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

UpdateProgramViewModel::Owner UpdateProgramViewModel::currentOwner() const {
    const DefaultParameters& identity = model_.lastDefaultParameters;
    return {model_.connectionNumber, model_.connectedBoardName, identity.PCB_revision, identity.DevEUI};
}

std::optional<QString> UpdateProgramViewModel::fileForUpdate() {
    // The owner is compared when the choice is asked for, so code that may run after a change of
    // board should go through this method and not read _fileForUpdate directly.
    if (_fileForUpdate && !(chosenFor_ == currentOwner())) {
        qCInfo(lcUpdatePage).noquote()
            << "Firmware choice" << *_fileForUpdate << "was made for another connection: forgotten";
        _fileForUpdate.reset();
    }
    return _fileForUpdate;
}

void UpdateProgramViewModel::checkForUpdate() {
    // The per-user folder is made at the first check, so the technician
    // finds where to put images; a folder that is missing is passed over,
    // and only when none is there does the check fail.
    const QStringList folders = searchedFolders();
    const QString usersDefault = QDir::cleanPath(ProgramSettings::defaultProgramsFolder());
    if (programFolders_.isEmpty() && folders.contains(usersDefault))
        QDir().mkpath(usersDefault);
    QList<QPair<QString, QStringList>> listings;
    for (const QString& folder : folders)
        if (QDir(folder).exists())
            listings.append({folder, getFilesInFolder(folder)});
    if (listings.isEmpty()) {
        QStringList shown;
        for (const QString& f : folders)
            shown.append(QDir::toNativeSeparators(f));
        throw std::runtime_error("No such firmware folder: " +
                                 shown.join(QStringLiteral(", ")).toStdString());
    }
    const FirmwareImages::Board board{model_.connectedBoardName, model_.lastDefaultParameters.PCB_revision,
                                      model_.lastDefaultParameters.Software_revision};
    qCInfo(lcUpdatePage).noquote() << "Current board info:" << board.kind << board.pcbRevision
                                   << board.version;
    // Cleared before the search, so an exception from chooseImage cannot leave an old image paired
    // with a new owner.
    _fileForUpdate.reset();
    imageFolder_.clear();
    chosenFor_ = currentOwner();
    bool anyImage = false;
    // The first folder with a suitable image ends the search, even if a later one holds a newer
    // version. With folders A, B and C and suitable images in B and C, the one in B is taken and
    // imageFolder_ becomes B.
    for (const auto& listing : listings) {
        for (const QString& name : listing.second)
            anyImage = anyImage || name.contains(QLatin1String(".bin"));
        _fileForUpdate = FirmwareImages::chooseImage(
            listing.second, board, [](const QString& line) { qCInfo(lcUpdatePage).noquote() << line; });
        if (_fileForUpdate) {
            imageFolder_ = listing.first;
            break;
        }
    }
    if (!anyImage)
        qCWarning(lcUpdatePage).noquote() << noImageText(folders);
    // Without a choice UP_TO_DATE_TEXT is shown, also when no folder held an image; the warning
    // logged above is what tells the two cases apart.
    const QString status = _fileForUpdate ? UPDATE_AVAILABLE_TEXT : UP_TO_DATE_TEXT;
    qCInfo(lcUpdatePage).noquote() << status << _fileForUpdate.value_or(QString());
    emit signal_setLastSoftwareRevision(status);
}

void UpdateProgramViewModel::updateStart() {
    if (running_)
        return;
    // The call drops a choice made for another connection, which sends the update through a fresh
    // check. After that check _fileForUpdate can be read directly, as it was just chosen for the
    // current owner.
    if (!fileForUpdate()) {
        checkForUpdate();
        if (!_fileForUpdate)
            return;
    }
    SerialCom& serial = model_.serial;
    // Asked before the pop-up, so the user is not told to reset the board for an update that is
    // then refused. takeLink must precede setRunning, since an exception from it would otherwise
    // leave running_ set.
    serial.refuseIfBusy();
    emit signal_displayPopUp(POPUP_TEXT);
    hold_ = serial.takeLink(JOB_NAME);
    setRunning(true);
    emit signal_enableWaitingSpinner(true);
    look(1);
}

void UpdateProgramViewModel::setRunning(bool isRunning) {
    running_ = isRunning;
    emit signal_running(isRunning);
}

bool UpdateProgramViewModel::boardPortGone() const {
    // A board that enters its bootloader gives up its own port, so that port's absence is taken as
    // the sign that the bootloader found is this board's. Without a connected port there is
    // nothing to compare, and a single bootloader is accepted.
    const QString own = model_.connectedPort;
    if (own.isEmpty())
        return true;
    for (const SerialPortDescription& port : systemSerialPorts())
        if (port.name == own)
            return false;
    return true;
}

void UpdateProgramViewModel::look(int number) {
    const QList<PortEntry> bootloaders = model_.serial.findKeldraBootoloaderPorts();
    qCInfo(lcUpdatePage) << "Bootloader look" << number << "found" << bootloaders.size() << "port(s)";
    // More than one bootloader ends the update at once, as nothing here tells which of them is the
    // connected board.
    if (bootloaders.size() > 1) {
        severalBootloaders(bootloaders);
        return;
    }
    if (!bootloaders.isEmpty()) {
        if (boardPortGone()) {
            startUpload(bootloaders.front().port);
            return;
        }
        qCInfo(lcUpdatePage).noquote()
            << "Bootloader" << bootloaders.front().port << "not taken: the connected board is still on"
            << model_.connectedPort << "(another board's bootloader)";
    }
    // A timer rather than a loop keeps the GUI responding between looks. The last look is also
    // followed by a full interval: with three looks they fall at 0, 1 and 2 intervals, and
    // bootloaderNotFound runs at 3. Since this object is the timer's context, its destruction
    // cancels a pending look.
    QTimer::singleShot(LOOK_INTERVAL_MS, this, guarded([this, number] {
                           if (number < BOOTLOADER_LOOKS)
                               look(number + 1);
                           else
                               bootloaderNotFound();
                       }));
}

void UpdateProgramViewModel::bootloaderNotFound() {
    // The link is freed before the signals go out, so a receiver that starts a board action is not
    // refused because of this hold.
    hold_.release();
    emit signal_setLastSoftwareRevision(BOOTLOADER_NOT_FOUND_TEXT);
    emit signal_enableWaitingSpinner(false);
    setRunning(false);
}

void UpdateProgramViewModel::severalBootloaders(const QList<PortEntry>& bootloaders) {
    QStringList ports;
    for (const PortEntry& e : bootloaders)
        ports.append(e.port);
    qCWarning(lcUpdatePage).noquote()
        << "Bootloaders on" << ports.join(QStringLiteral(", ")) << ": nothing uploaded";
    hold_.release();
    emit signal_setLastSoftwareRevision(SEVERAL_BOOTLOADERS_TEXT);
    emit signal_failToAction();
    emit signal_enableWaitingSpinner(false);
    setRunning(false);
}

void UpdateProgramViewModel::startUpload(const QString& port) {
    emit signal_setLastSoftwareRevision(BOOTLOADER_FOUND_TEXT);
    // The signal is emitted on the pool thread and received by this object, so the result is
    // queued to the GUI thread. The connection is made for each upload and must be cut at its end,
    // or the next result would call updateEnd twice.
    resultConnection_ = connect(this, &UpdateProgramViewModel::signal_threadResult, this,
                                guarded(this, &UpdateProgramViewModel::updateEnd));
    // The script beside the image, else the one the package puts next to the program.
    QString script = QDir(imageFolder_).filePath(FirmwareUpload::scriptName());
    // The fallback takes the last searched folder, so the order of that list matters here, and the
    // list must not be empty.
    if (!QFileInfo::exists(script))
        script = QDir(searchedFolders().constLast()).filePath(FirmwareUpload::scriptName());
    // updateThread reads these by position: script, port, image. The choice still has a value here
    // because connectionChanged leaves it alone while running_ is set, however many looks have
    // passed.
    const QVariantList parameters{script, port, imageFolder_ + QLatin1Char('/') + *_fileForUpdate};
    auto* task =
        new WorkerTask([this](const QVariantList& p) { return updateThread(p); }, parameters, RETRY_COUNT,
                       [this](bool isError, const QVariant&) { emit signal_threadResult(isError); },
                       [this](int failures) { emit signal_threadRetryCounter(failures); },
                       [this] {
                           // A task that ended without a result must not leave the page off.
                           QMetaObject::invokeMethod(
                               this,
                               [this] {
                                   // This call is queued behind a result emitted earlier, so
                                   // updateEnd has by then cleared running_ and nothing is left to
                                   // do. If no result came, running_ is still set and the page is
                                   // restored here.
                                   if (running_) {
                                       disconnect(resultConnection_);
                                       emit signal_enableWaitingSpinner(false);
                                       setRunning(false);
                                   }
                               },
                               Qt::QueuedConnection);
                       },
                       WorkerTask::Attempts::RetryCountPlusOne);
    // The hold moves to the task, so this object no longer has it to release. This must precede
    // start, after which the pool may run the task at once.
    task->setLinkHold(std::move(hold_));
    pool_.start(task);
}

TaskResult UpdateProgramViewModel::updateThread(const QVariantList& parameters) {
    const QString script = parameters.value(0).toString();
    const QString port = parameters.value(1).toString();
    const QString image = parameters.value(2).toString();
    qCInfo(lcUpdatePage).noquote() << "Upload:" << script << port << image;
    FirmwareUpload::Command command;
    try {
        command = FirmwareUpload::command(FirmwareUpload::currentPlatform(), script, port, image);
    } catch (const std::invalid_argument& e) {
        qCWarning(lcUpdatePage).noquote() << EXECUTION_ERROR_TEXT + QString::fromStdString(e.what());
        return {true, {}};
    }
    FirmwareUpload::Watchers watchers;
    watchers.line = [](const QString& line) { qCInfo(lcUpdatePage).noquote() << "upload |" << line; };
    watchers.progress = [this](const FirmwareUpload::Progress& progress) {
        emit signal_uploadProgress(phaseName(progress.phase), progress.percent);
    };
    watchers.leave = &leave_;
    const FirmwareUpload::Outcome outcome = FirmwareUpload::run(command, uploadTimeLimitMs_, watchers);
    // The failures all return the same error result, and the log tells them apart. An upload
    // stopped by its time or output limit also tells the user that the board needs the update
    // again, since it may have ended halfway through writing.
    switch (outcome.kind) {
    case FirmwareUpload::Outcome::Success:
        qCInfo(lcUpdatePage) << "Upload worked properly";
        return {false, {}};
    case FirmwareUpload::Outcome::NotVerified:
        qCWarning(lcUpdatePage).noquote() << "Upload failed:" << outcome.description;
        return {true, {}};
    case FirmwareUpload::Outcome::LeftRunning:
        qCWarning(lcUpdatePage).noquote() << "Closing during the firmware update:" << outcome.description;
        return {true, {}};
    case FirmwareUpload::Outcome::TimedOut:
    case FirmwareUpload::Outcome::TooMuchOutput:
        qCWarning(lcUpdatePage).noquote() << EXECUTION_ERROR_TEXT + outcome.description;
        emit signal_debugText(UPDATE_AGAIN_TEXT);
        return {true, {}};
    default:
        qCWarning(lcUpdatePage).noquote() << EXECUTION_ERROR_TEXT + outcome.description;
        return {true, {}};
    }
}

void UpdateProgramViewModel::updateEnd(bool isError) {
    disconnect(resultConnection_);
    emit signal_enableWaitingSpinner(false);
    setRunning(false);
    if (isError) {
        emit signal_setLastSoftwareRevision(UPLOAD_ERROR_TEXT);
        return;
    }
    emit signal_setLastSoftwareRevision(UPLOAD_SUCCESS_TEXT);
    // Thrown last, once the spinner and running_ are reset, since nothing after it would run. It
    // leaves through the guard that startUpload put around this method; a failed upload returns
    // normally instead and does not end the connection.
    throw ConnectionEndedNotice(BACK_TO_MAIN_PAGE_TEXT);
}
