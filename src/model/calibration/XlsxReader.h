#pragma once
// Cells of the active sheet of an XLSX workbook. A workbook is a zip of XML
// parts: the workbook part names the sheets and which one is active, its
// relationships name each sheet's part, and the shared-strings part holds
// the texts that cells refer to by index. Every part is read with a cap on
// its uncompressed size, so a small zip cannot unpack into gigabytes.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <stdexcept>

class QIODevice;

// The workbook cannot be read; what() names the file and why.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct XlsxCell {
    enum class Kind { Empty, Number, Text, Boolean, Error };
    Kind kind = Kind::Empty;
    // A number as its shortest text (1234, not 1234.0), a boolean as TRUE or
    // FALSE, an error as written (#N/A).
    QString text;
    double number = 0.0;

    bool isZeroNumber() const { return kind == Kind::Number && number == 0.0; }
};

namespace XlsxReader {

// The largest part read, uncompressed.
inline constexpr qint64 PART_CAP = 16 * 1024 * 1024;

// Cells by reference ("B2"); a cell absent from the sheet is not in the map.
using Cells = QHash<QString, XlsxCell>;

// `name` is how the messages call the workbook (its file name).
Cells readActiveSheet(QIODevice& zipData, const QString& name);
Cells readActiveSheet(const QString& path);

// "B2" from column 2 and row 2 (both from 1).
QString cellReference(int column, int row);

} // namespace XlsxReader
