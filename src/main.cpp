// Ostrell: start-up. The failure handler is installed only once the window
// exists; a failure before that ends the program with a console report.

#include "addOns/GetGitSha/gitSha.h"
#include "config/BoardSendingProtocol.h"
#include "model/Model.h"
#include "model/checkService/CheckServiceSettings.h"
#include "model/link/SerialErrors.h"
#include "model/support/SupportLog.h"
#include "view/View.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/ViewModel.h"
#include "viewModel/shell/ShellLog.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char* argv[]) {
    // Answered before the application object: no display is needed for it.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Ostrell %s\n", qPrintable(GIT_SOFTWARE_REVISION()));
        return 0;
    }
    // Nothing here draws with OpenGL; on X11, Qt would otherwise load the GL
    // driver stack when the first window is made (about 50 MB and much of the
    // start-up). QT_XCB_GL_INTEGRATION set by the user still wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    OstrellApplication app(argc, argv);
    SupportLog::setApplicationNames();
    // Made before anything traces and destroyed after everything that does.
    SupportLog supportLog(SupportLog::defaultFolder());
    // The token may come from the environment or the keyring; a token an
    // earlier version left in the settings file moves to the keyring here.
    SupportLog::addSecret(CheckServiceSettings::current().token);
    supportLog.install();
    registerBoardRecordTypes();
    try {
        Model model;
        ViewModel viewModel(model);
        View view(viewModel);
        view.installAsFailureHandler();
        view.show();
        return app.exec();
    } catch (const std::exception& e) {
        qCCritical(lcShell).noquote() << "Ostrell could not start:" << failureKindName(e) << e.what();
    } catch (...) {
        qCCritical(lcShell) << "Ostrell could not start: unknown failure";
    }
    return 1;
}
