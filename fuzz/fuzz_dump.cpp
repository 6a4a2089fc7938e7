// Flash dumps and stored payloads come from the board: no input may crash
// the decoders, and what they write is what their plain forms give. The
// saved file is written by a fast path (one pass, no record per item); read
// back, it must hold for every frame line exactly the line formatForTxtFiles
// makes from the plain decoder's records, and a malformed frame line must
// leave no file.
#include "config/BoardSendingProtocol.h"
#include "config/configFileUi.h"
#include "model/CayenneProtocolModel.h"
#include "model/SavedMeasuresModel.h"
#include "model/link/SerialErrors.h"
#include "model/measures/SavedMeasuresFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const QString DEV_EUI = QStringLiteral("0011223344556677");

// The two typed decoders read the same items.
void checkDecodersAgree(const QByteArray& bytes) {
    const auto records = SavedMeasuresModel::process_cayenne_bytes(bytes);
    std::vector<CayenneProtocolModel::DecodedItem> items;
    const bool decoded = CayenneProtocolModel::decodePayload(
        reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), items);
    if (decoded != records.has_value())
        __builtin_trap();
    if (!decoded)
        return;
    if (static_cast<size_t>(records->size()) != items.size())
        __builtin_trap();
    for (size_t i = 0; i < items.size(); ++i) {
        const CayenneFormat& record = records->at(static_cast<int>(i));
        const CayenneProtocolModel::DecodedItem& item = items[i];
        const double value =
            item.hasValue ? CayenneProtocolModel::scaled(item.raw, item.scalingFactor) : std::nan("");
        const bool sameValue = (std::isnan(value) && std::isnan(record.data)) || value == record.data;
        if (record.channel != item.channel || record.unit != CayenneProtocolModel::unitNameText(item.unit) ||
            !sameValue)
            __builtin_trap();
    }
}

// The file saveDumpToFile writes for `dump`, line by line from the plain
// decoders; none when a frame line is malformed.
std::optional<QByteArray> expectedFile(const QByteArray& dump, bool sumbra, int* frames) {
    QByteArray file;
    int lineNumber = 0;
    *frames = 0;
    for (const QByteArray& line : dump.split('\n')) {
        std::optional<SavedMeasuresModel::DumpFrame> frame;
        try {
            frame = SavedMeasuresModel::parseDumpLine(line, ++lineNumber);
        } catch (const ProtocolError&) {
            return std::nullopt;
        }
        if (!frame)
            continue;
        ++*frames;
        const auto records = sumbra ? SavedMeasuresModel::process_sumbra_bytes(frame->payload)
                                    : SavedMeasuresModel::process_cayenne_bytes(frame->payload);
        file += SavedMeasuresFile::toWindows1252(SavedMeasuresModel::formatForTxtFiles(
                    records.value_or(QList<CayenneFormat>()), DEV_EUI, frame->timestamp)) +
                "\r\n";
    }
    return file;
}

void checkSavedFile(const QByteArray& dump, const QString& kind, const QString& path) {
    QFile::remove(path);
    int frames = 0;
    const std::optional<QByteArray> expected = expectedFile(dump, kind == BoardName::SUMBRA, &frames);
    const SavedMeasuresModel::SaveResult result =
        SavedMeasuresModel::saveDumpToFile(dump, kind, DEV_EUI, path);
    if (!expected) {
        if (!result.failure || QFile::exists(path))
            __builtin_trap();
        return;
    }
    if (result.failure || result.linesWritten != frames || result.path.isEmpty() != (frames == 0))
        __builtin_trap();
    if (frames == 0)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != *expected)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*=false"));
        return true;
    }();
    (void)quiet;
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    checkDecodersAgree(bytes);
    SavedMeasuresModel::process_sumbra_bytes(bytes);
    // A save costs a file: one board kind per input, by the parity of its size.
    checkSavedFile(bytes, size % 2 ? BoardName::SUMBRA : BoardName::PELORN,
                   folder.filePath(QStringLiteral("saved.txt")));
    return 0;
}
