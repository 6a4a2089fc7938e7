#pragma once
// Console trace of the application shell, filterable with QT_LOGGING_RULES.

#include <QLoggingCategory>

// Start-up, device list, Connect, failures, shutdown.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
// Each message as the debug line shows it.
Q_DECLARE_LOGGING_CATEGORY(lcStatus)
