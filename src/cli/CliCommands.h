#pragma once
// ostrell-cli: the table of commands and the dispatch to them. Exit status:
// 0 success, 1 the board answered a non-zero code, 2 usage error, 3 serial,
// protocol or file failure, 130 a dump interrupted with Ctrl-C.

#include <QStringList>

int runCli(const QStringList& arguments);
