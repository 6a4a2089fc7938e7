#pragma once
// ostrell-cli sub-commands. Exit status: 0 success, 1 the board answered a
// non-zero code, 2 usage error, 3 serial or protocol failure.

#include <QStringList>

int runCli(const QStringList& arguments);
