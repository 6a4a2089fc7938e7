/*
 * Defines both categories once, for every file that includes the header.
 */
#include "viewModel/shell/ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "ostrell.shell")
Q_LOGGING_CATEGORY(lcStatus, "ostrell.status")
