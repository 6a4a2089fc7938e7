/*
 * Makes the board records known to Qt's meta-type system, so queued connections can copy them.
 */
#include "config/BoardSendingProtocol.h"

void registerBoardRecordTypes() {
    qRegisterMetaType<NumberValue>();
    qRegisterMetaType<GenericParameters>();
    // The alias needs its name spelled out; the type alone registers as QList<GenericParameters>.
    qRegisterMetaType<GenericParametersList>("GenericParametersList");
    qRegisterMetaType<DefaultParameters>();
    qRegisterMetaType<SendingParameters>();
    qRegisterMetaType<DoMeasureType>();
    qRegisterMetaType<QList<DoMeasureType>>();
    qRegisterMetaType<CayenneFormat>();
    qRegisterMetaType<PelornParameters>();
    qRegisterMetaType<CarvetParameters>();
}
