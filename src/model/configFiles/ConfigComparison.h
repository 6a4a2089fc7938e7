#pragma once
// What a board holds against what was written to it (or what an editor
// holds), one text per difference, for the technician:
//   "channel 2: conversion unit 9 written, 1 read"
// Records are paired channel by channel, in order within a channel, since the
// board keeps them in the order they were written. Numbers are compared by
// value (25, 25.0 and a typed "25" are the same); the equation only where a
// record converts by equation, since the write sends it only then.

#include "config/BoardSendingProtocol.h"

#include <QString>
#include <QStringList>

namespace ConfigComparison {

QStringList differences(const GenericParametersList& written, const GenericParametersList& read);
// "period: 60 min written, 20 min read"; empty when they are the same.
QString periodDifference(int writtenMinutes, int readMinutes);

} // namespace ConfigComparison
