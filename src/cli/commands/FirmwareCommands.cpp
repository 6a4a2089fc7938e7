// firmware check / firmware update: the Update program page's view model on
// the command line, on the board at --port.
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/configFileUi.h"
#include "model/Model.h"
#include "model/link/SerialErrors.h"
#include "viewModel/UpdateProgramViewModel.h"
#include "viewModel/shell/FailureGuard.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Shared by both firmware commands, so the folder that firmware check searches can be handed to
// firmware update with the same words.
CliOption programsOption() {
    return valueOption("programs", "DIR",
                       "the folder of images and upload script (default: addOns/programs "
                       "next to the program)");
}

// The board at --port, as the page finds it once connected: its kind from
// the port list (USB identity or OSTRELL_VIRTUAL_PORTS), its identity read.
void connectBoard(Model& model, const CliArguments& args) {
    const QString port = args.value(QStringLiteral("port"));
    // The kind is looked up before the port is opened. A port that is not in the list leaves
    // BOARD_NAME empty, and the usage error then comes before the board has been sent anything.
    for (const PortEntry& e : model.serial.findKeldraBoardPorts())
        if (e.port == port)
            model.BOARD_NAME = e.name;
    if (model.BOARD_NAME.isEmpty())
        throw UsageError{QStringLiteral("%1 is not a known board").arg(port)};
    // The view model is given nothing but the model, so port, kind and identity all have to be in
    // place before one is built. Both commands therefore call connectBoard first and construct
    // UpdateProgramViewModel after it.
    model.COM_PORT_SELECTED = port;
    ++model.connectionNumber;
    model.serial.openPort(port, BAUD_RATE);
    model.connectedBoardName = model.BOARD_NAME;
    model.connectedPort = port;
    model.lastDefaultParameters = model.serial.readDefaultParameters();
    // The page leaves the board's port alone from here on; so does the command.
    model.serial.ClosePort();
}

// Without --programs the view model keeps its own default folder. Call this before checkForUpdate
// or updateStart, or the search would not see the folder asked for.
void setPrograms(UpdateProgramViewModel& vm, const CliArguments& args) {
    if (args.isSet(QStringLiteral("programs")))
        vm.setProgramFolder(args.value(QStringLiteral("programs")));
}

int runCheck(const CliArguments& args) {
    Model model;
    connectBoard(model, args);
    UpdateProgramViewModel vm(model);
    setPrograms(vm, args);
    vm.checkForUpdate();
    // Both answers exit with 0, so a script has to read the line to tell them apart. An image
    // named NAME gives the update text, a colon and NAME; an empty optional gives the up-to-date
    // text alone.
    if (const std::optional<QString> file = vm.fileForUpdate())
        writeLine(UpdateProgramViewModel::UPDATE_AVAILABLE_TEXT + QStringLiteral(": ") + *file);
    else
        writeLine(UpdateProgramViewModel::UP_TO_DATE_TEXT);
    return CliExit::OK;
}

// The failure path a successful upload ends the connection through, for as
// long as the command runs.
class FailureReport {
public:
    FailureReport() {
        // The handler captures this object's address, which is why copying is deleted. A second
        // failure replaces the message of the first.
        installFailureHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                message_ = QString::fromUtf8(e.what());
            } catch (...) {
                message_ = QStringLiteral("unknown failure");
            }
        });
    }
    // The empty handler goes in before message_ is destroyed, so no later failure can write to a
    // dead object. A handler installed earlier by someone else is not put back.
    ~FailureReport() { installFailureHandler({}); }
    FailureReport(const FailureReport&) = delete;
    FailureReport& operator=(const FailureReport&) = delete;
    QString message() const { return message_; }

private:
    QString message_;
};

// Set by the signal handler and polled by the timer in runUpdate. The handler does no more than
// this store, because quitting a Qt event loop or printing is not allowed inside a signal handler.
std::atomic<bool> interrupted{false};

extern "C" void noteInterrupt(int) {
    interrupted.store(true);
}

// Ctrl-C while this lives ends the command without cutting the upload: the
// script runs in a process group of its own and is left to finish.
class InterruptLeavesUpload {
public:
    InterruptLeavesUpload() {
        // Cleared before the handler is installed: the other way round, a Ctrl-C arriving between
        // the two lines would be wiped out.
        interrupted.store(false);
        previous_ = std::signal(SIGINT, noteInterrupt);
    }
    ~InterruptLeavesUpload() { std::signal(SIGINT, previous_); }
    InterruptLeavesUpload(const InterruptLeavesUpload&) = delete;
    InterruptLeavesUpload& operator=(const InterruptLeavesUpload&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

// The signals are connected first, then updateStart runs the update and the event loop waits until
// signal_running reports false or Ctrl-C is seen. The exit status comes from the last status text
// the view model sent, not from a return value.
int runUpdate(const CliArguments& args) {
    Model model;
    connectBoard(model, args);
    UpdateProgramViewModel vm(model);
    setPrograms(vm, args);
    const bool ask = !args.isSet(QStringLiteral("yes"));
    QString status;
    QObject::connect(&vm, &UpdateProgramViewModel::signal_setLastSoftwareRevision, [&](const QString& text) {
        // Each text overwrites the one before, so after the loop this holds the final one, which
        // the end of the function compares with the two success texts.
        status = text;
        writeLine(text);
    });
    // The connection has no context object, so the lambda runs inside the emit itself: the view
    // model does not go on until getline returns. End of input returns as Enter does, and --yes
    // skips the wait.
    QObject::connect(&vm, &UpdateProgramViewModel::signal_displayPopUp, [ask](const QString& text) {
        writeLine(text);
        if (ask) {
            writeLine(QStringLiteral("Press Enter once the board is in its bootloader"));
            std::string line;
            std::getline(std::cin, line);
        }
    });
    QObject::connect(&vm, &UpdateProgramViewModel::signal_uploadProgress,
                     [](const QString& phase, int percent) {
                         // Phase "Write" at 40 prints "Write 40%"; an empty phase prints "40%"
                         // with no leading blank.
                         writeLine((phase.isEmpty() ? QString() : phase + QLatin1Char(' ')) +
                                   QString::number(percent) + QLatin1Char('%'));
                     });
    QObject::connect(&vm, &UpdateProgramViewModel::signal_debugText,
                     [](const QString& text) { writeLine(text); });
    QEventLoop loop;
    QObject::connect(&vm, &UpdateProgramViewModel::signal_running, &loop, [&loop](bool running) {
        // A quit sent before exec has started is lost. That is why running() is tested before
        // loop.exec(): an update that ended within updateStart would otherwise leave the loop
        // waiting for a signal that has already gone by.
        if (!running)
            loop.quit();
    });
    const FailureReport failure;
    const InterruptLeavesUpload interrupt;
    QTimer interruptCheck;
    // The flag cannot wake the loop by itself, so Ctrl-C is noticed at the next tick, up to about
    // 100 ms later.
    interruptCheck.setInterval(100);
    QObject::connect(&interruptCheck, &QTimer::timeout, &loop, [&loop] {
        if (interrupted.load())
            loop.quit();
    });
    interruptCheck.start();

    vm.updateStart();
    if (vm.running())
        loop.exec();
    // An upload that ended just as Ctrl-C came is no longer running and is reported by its real
    // result below.
    if (interrupted.load() && vm.running()) {
        // Has to come before the return, which destroys the view model.
        vm.leaveUploadRunning();
        writeLine(
            QStringLiteral("Interrupted: the upload script and the flash tool are left to end on their own; "
                           "the board may need the update again"));
        return CliExit::INTERRUPTED;
    }

    // The failure text is printed for information and does not affect the exit status, since a
    // successful upload can end through that path too.
    if (!failure.message().isEmpty())
        writeLine(failure.message());
    // With no status text received, status is still empty, matches neither text and gives
    // BOARD_CODE.
    if (status == UpdateProgramViewModel::UPLOAD_SUCCESS_TEXT ||
        status == UpdateProgramViewModel::UP_TO_DATE_TEXT)
        return CliExit::OK;
    return CliExit::BOARD_CODE;
}

} // namespace

CliCommand firmwareCheckCommand() {
    return {
        QStringLiteral("firmware check"),
        QStringLiteral("looks for an image newer than the board's firmware: \"Update is available: NAME\" "
                       "or \"Up to date\""),
        {CliOptions::port(), programsOption()},
        {},
        runCheck};
}

CliCommand firmwareUpdateCommand() {
    return {QStringLiteral("firmware update"),
            QStringLiteral(
                "as the Update program page: finds the image, waits for the bootloader (Enter once the "
                "reset button was pressed twice; the bootloader counts once the board's own port has "
                "gone, and only when it is the only one listed), runs the upload script; exit 0 on "
                "\"Upload success\" or \"Up to date\", 1 when the upload failed or did not start"),
            {CliOptions::port(), programsOption(),
             flagOption("yes", "do not wait for Enter after the pop-up text")},
            {},
            runUpdate};
}
