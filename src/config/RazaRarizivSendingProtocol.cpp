#include "config/RazaRarizivSendingProtocol.h"

const QString DeviceInfoStruct::GATEWAY_PROVIDER = QStringLiteral("Chirpstack");
