// A board's reply cut into arbitrary chunks at arbitrary times, through the
// whole exchange over an in-memory port: no input may crash or hang the
// link, a failure is one of the link's own kinds, and a complete reply is
// exactly what came before the first code line.
//
// Input: one byte of mode (bit 0: fast mode), then chunks, each a length
// byte, a pause byte (milliseconds before it) and that many bytes.
#include "common/ScriptedBoard.h"
#include "model/SerialComModel.h"
#include "model/link/SerialErrors.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptedBoard board;
    static SerialCom* serial = [] {
        // The link thread runs an event loop, which needs the application.
        static int argc = 1;
        static char name[] = "fuzz_link_framing";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*=false"));
        auto* link = new SerialCom(board.ports());
        link->setPauseAfterExchange(0);
        // Small, so that floods past it are reached too.
        link->setReplyLimit(64 * 1024);
        return link;
    }();
    if (size == 0)
        return 0;
    if (!serial->isOpen())
        serial->openPort(QStringLiteral("board"), 115200);

    const bool fast = data[0] & 1;
    ScriptedBoard::Reply reply;
    QByteArray sent;
    for (size_t at = 1; at + 2 <= size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 2);
        const qint64 pause = data[at + 1];
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 2), static_cast<int>(length));
        reply.append(ScriptedBoard::Chunk{bytes, pause});
        sent += bytes;
        at += 2 + length;
    }
    board.answer("probe", reply);

    try {
        const ExchangeResult r = serial->sendAndWaitForAnswer("probe", 0.5, fast);
        if (!sent.startsWith(r.text))
            __builtin_trap();
        const int marker = sent.indexOf("errorCode: ");
        if (!fast && r.code != -1 && (marker < 0 || r.text != sent.left(marker)))
            __builtin_trap();
        if (fast && r.code != 16)
            __builtin_trap();
    } catch (const ProtocolError&) {
    } catch (const ReplyDecodeError&) {
    } catch (const SerialPortError&) {
        // A write on a port gone: opened again by the next input.
    } catch (...) {
        __builtin_trap();
    }
    return 0;
}
