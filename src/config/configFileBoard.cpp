/*
 * Looks up a unit code's display text, bounds first: 32, past the 27 entries, reads UNKNOWN.
 */
#include "config/configFileBoard.h"

QString unitText(int unitCode) {
    if (unitCode < 0 || unitCode >= static_cast<int>(measurementUnitString.size()))
        return QString::fromLatin1(measurementUnitString[measurementUnitEnum::UNKNOWN]);
    return QString::fromUtf8(measurementUnitString[static_cast<size_t>(unitCode)]);
}
