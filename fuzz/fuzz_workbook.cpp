// A calibration workbook is a file the technician brings: no input may
// crash the reader or make it unpack without bound; a file it cannot read
// may only raise WorkbookError.
#include "model/calibration/CalibrationImport.h"
#include "model/calibration/XlsxReader.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        CalibrationImport::identifiers(XlsxReader::readActiveSheet(buffer, QStringLiteral("fuzz.xlsx")));
    } catch (const WorkbookError&) {
    }
    return 0;
}
