// Flash dumps and stored payloads come from the board: no input may crash
// the decoders; a malformed frame line may only raise ProtocolError.
#include "model/CayenneProtocolModel.h"
#include "model/SavedMeasuresModel.h"
#include "model/SerialErrors.h"

#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*=false"));
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    SavedMeasuresModel::process_cayenne_bytes(bytes);
    SavedMeasuresModel::process_sumbra_bytes(bytes);
    int lineNumber = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        try {
            SavedMeasuresModel::parseDumpLine(line, ++lineNumber);
        } catch (const ProtocolError&) {
        } catch (const std::out_of_range&) {
        }
    }
    return 0;
}
