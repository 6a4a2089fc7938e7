// Check service replies come from outside: no body may crash the readers,
// and a record they give always has its network-server time.
#include "model/checkService/RazaRarizivReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const RazaRarizivReplies::DeviceReply device = RazaRarizivReplies::readDeviceReply(bytes);
    if (device.info && !device.info->lastSeen.isValid())
        std::abort();
    if (!device.info && device.failure.isEmpty())
        std::abort();
    RazaRarizivReplies::readGatewayReply(bytes);
    const QString text = QString::fromUtf8(bytes);
    RazaRarizivReplies::parseDeviceTime(text);
    RazaRarizivReplies::parseGatewayTime(text);
    RazaRarizivReplies::isGatewayEuiFormat(text);
    return 0;
}
