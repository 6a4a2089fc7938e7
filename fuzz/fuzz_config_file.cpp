// Configuration files come from anywhere. A file is refused with
// ConfigFileError or read; a file read is written back to the same text,
// and that text reads back to it again.
#include "config/ConfigFile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    BoardConfigFile config;
    try {
        config = ConfigFile::fromJson(input);
    } catch (const ConfigFileError&) {
        return 0;
    }
    const QByteArray written = ConfigFile::toJson(config);
    if (ConfigFile::toJson(ConfigFile::fromJson(written)) != written)
        std::abort();
    return 0;
}
