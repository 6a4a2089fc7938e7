// Board replies come from outside: no input may crash the parsers; a
// malformed one may only raise ProtocolError. What a parser accepts must be
// a value the rest of the program can use: no infinite or NaN number except
// the "ovf" overflow reading, and a channel entry that writes back as a line.
#include "model/link/BoardReplyParser.h"
#include "model/link/SerialErrors.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

template <class Parse> void guarded(Parse&& parse) {
    try {
        parse();
    } catch (const ProtocolError&) {
    }
}

bool isFinite(const NumberValue& v) {
    return v.isWhole() || (v.isReal() && std::isfinite(v.realValue()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<int>(size));
    guarded([&] {
        const DefaultParameters p = BoardReply::parseReadDebug(reply);
        require(p.RtcTime >= 0);
    });
    guarded([&] {
        for (const GenericParameters& p : BoardReply::parseBoardConfig(reply)) {
            require(p.configNumber != -1);
            for (const NumberValue* c : {&p.equation.a, &p.equation.b, &p.equation.c, &p.equation.d})
                require(isFinite(*c));
            for (const NumberValue& extra : p.extraParameters)
                require(isFinite(extra));
            require(BoardReply::writeConfigCommand(p).startsWith("write config sensors: 253 "));
        }
    });
    guarded([&] { BoardReply::parseSendingInfo(reply); });
    guarded([&] {
        for (const DoMeasureType& m : BoardReply::parseMeasures(reply)) {
            require(!std::isinf(m.rawData) && !std::isinf(m.convetedData));
            // NaN only stands for an overflow reading.
            require(!std::isnan(m.rawData) || reply.contains("ovf"));
            require(!std::isnan(m.convetedData) || reply.contains("ovf"));
        }
    });
    guarded([&] { BoardReply::parseResultCode(std::string_view(reply.constData(), size)); });
    guarded([&] { BoardReply::wakeupPeriodMinutes(std::string_view(reply.constData(), size)); });
    BoardReply::isInitOk(reply);
    return 0;
}
