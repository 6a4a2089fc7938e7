// Saved-measures files come from anywhere on the technician's disk: no input
// may crash the reader; a file that does not read may only raise ReadError,
// and what it reads must hold together.
#include "model/measures/SavedMeasuresReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    try {
        const SavedMeasuresReader::Measures m = SavedMeasuresReader::read(bytes);
        if (m.readLines + m.badLineCount > m.lines || m.readLines == 0 ||
            m.series.size() > size_t(SavedMeasuresReader::MAX_SERIES))
            std::abort();
        for (const SavedMeasuresReader::Series& s : m.series)
            if (s.times.size() != s.values.size())
                std::abort();
    } catch (const SavedMeasuresReader::ReadError&) {
    }
    return 0;
}
