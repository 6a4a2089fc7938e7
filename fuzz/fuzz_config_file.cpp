// Configuration files come from anywhere. A file is refused with
// SavedConfigurationError or read; a file read is written back to the same text,
// and that text reads back to it again.
#include "model/configFiles/SavedConfigurationFile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    SavedConfiguration config;
    try {
        config = SavedConfigurationFile::fromJson(input);
    } catch (const SavedConfigurationError&) {
        return 0;
    }
    const QByteArray written = SavedConfigurationFile::toJson(config);
    if (SavedConfigurationFile::toJson(SavedConfigurationFile::fromJson(written)) != written)
        std::abort();
    return 0;
}
