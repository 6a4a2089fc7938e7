// The upload script's output comes from a program Ostrell does not control.
// Input: one byte choosing the size of the pieces it is handed over in (as
// the pipe or file gives them), a second byte choosing, piece by piece,
// whether a piece is standard output or error, then the bytes themselves.
// Whatever they hold: "Verify successful" counts exactly when the standard
// output holds it, wherever a piece or a line cut falls; no line is longer
// than the cap or holds a line end; every percentage is 0 to 100.
#include "model/firmware/FirmwareUpload.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void require(bool condition) {
    if (!condition)
        std::abort();
}

void check(const FirmwareUpload::OutputReader::Read& read) {
    for (const QString& line : read.lines) {
        require(!line.isEmpty());
        require(line.toUtf8().size() <= FirmwareUpload::LineSplitter::MAX_LINE * 3);
        require(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    }
    for (const FirmwareUpload::Progress& p : read.progress)
        require(p.percent >= 0 && p.percent <= 100);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int piece = 1 + data[0] % 64 * 97; // 1 to 6112 bytes: below and above the line cap
    const uint8_t sides = data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), static_cast<int>(size - 2));

    FirmwareUpload::OutputReader reader;
    QByteArray output;
    int index = 0;
    for (int at = 0; at < bytes.size(); at += piece, ++index) {
        const QByteArray chunk = bytes.mid(at, piece);
        const bool toOutput = !((sides >> (index % 8)) & 1);
        if (toOutput) {
            output += chunk;
            check(reader.feedOutput(chunk));
        } else {
            check(reader.feedError(chunk));
        }
    }
    check(reader.finish());
    require(reader.verified() == output.contains(FirmwareUpload::VERIFY_SUCCESSFUL.toUtf8()));
    return 0;
}
