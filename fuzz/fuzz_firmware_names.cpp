// Firmware image names come from a folder anyone can write to. Input: the
// board's version on the first line, its PCB revision on the second, then
// one name a line. Whatever they hold, the choice fails only on a revision
// that is not a number, and a chosen name is one of them, takes nothing a
// command line would read, has four fields and a newer version. The version
// order is never both ways nor reflexive.
#include "model/firmware/FirmwareImages.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {
void require(bool condition) {
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size))
                                  .split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return 0;
    const FirmwareImages::Board board{QStringLiteral("PELORN"), lines[1], lines[0]};
    const QStringList names = lines.mid(2);
    for (const QString& name : names) {
        require(!(FirmwareImages::isVersionGreater(name, board.version) &&
                  FirmwareImages::isVersionGreater(board.version, name)));
        require(!FirmwareImages::isVersionGreater(name, name));
    }
    try {
        const std::optional<QString> chosen =
            FirmwareImages::chooseImage(names, board, [](const QString&) {});
        if (chosen) {
            require(names.contains(*chosen));
            require(FirmwareImages::isSafeName(*chosen));
            require(chosen->contains(QStringLiteral(".bin")));
            const QStringList fields = chosen->split(QLatin1Char('_'));
            require(fields.size() == 4);
            require(
                FirmwareImages::isVersionGreater(FirmwareImages::versionOfField(fields[3]), board.version));
        }
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
