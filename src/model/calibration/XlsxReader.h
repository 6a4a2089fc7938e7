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
    // A number shown as a date or a time by its cell's format (Excel makes a
    // typed "3-12" the date 45296), or a cell of the date type.
    bool isDate = false;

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

// Whether a number format shows a date or a time: the built-in formats 14
// to 22 and 45 to 47, and a format code holding d, m, y, h or s outside
// quoted text, escapes and bracketed colours or conditions.
bool isDateFormat(int numFmtId, const QString& formatCode);

// "B2" from column 2 and row 2 (both from 1).
QString cellReference(int column, int row);

} // namespace XlsxReader
