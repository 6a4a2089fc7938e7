// Board replies come from outside: no input may crash the parsers; a
// malformed one may only raise ProtocolError.
#include "model/BoardReplyParser.h"
#include "model/SerialErrors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<int>(size));
    auto guard = [&](auto&& parse) {
        try {
            parse();
        } catch (const ProtocolError&) {
        }
    };
    guard([&] { BoardReply::parseReadDebug(reply); });
    guard([&] { BoardReply::parseBoardConfig(reply); });
    guard([&] { BoardReply::parseSendingInfo(reply); });
    guard([&] { BoardReply::parseMeasures(reply); });
    guard([&] { BoardReply::parseResultCode(std::string_view(reply.constData(), size)); });
    return 0;
}
