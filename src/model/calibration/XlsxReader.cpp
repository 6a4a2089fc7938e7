/*
 * Reads the active sheet of a workbook into a map from cell reference to typed value. The path
 * runs from the package's relationships to the workbook part, from there to the sheet's part, and
 * on the way loads the shared strings and the date flags of the cell formats, since cells refer to
 * both by index. Workbook hands out whole parts as bytes, and each reader parses one part in a
 * single forward pass. Failures in the zip, the XML or the references end the reading with a
 * WorkbookError; there is no partial result.
 */
#include "model/calibration/XlsxReader.h"

#include "text/NumberText.h"
#include "text/StrictNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <unzip.h>

#include <cmath>

namespace XlsxReader {
namespace {

const QString NOT_A_ZIP_TEXT = QStringLiteral("%1 is not an Excel workbook (not a zip file)");
const QString CANNOT_OPEN_TEXT = QStringLiteral("%1 cannot be opened: %2");
const QString MISSING_PART_TEXT = QStringLiteral("%1 is not an Excel workbook: it has no %2");
const QString NO_SHEET_TEXT = QStringLiteral("%1 has no worksheet");
// The size is written out here, so it has to change together with PART_CAP.
const QString PART_TOO_LARGE_TEXT = QStringLiteral("%1: %2 is larger than 16 MB uncompressed");
const QString UNREADABLE_PART_TEXT = QStringLiteral("%1: %2 cannot be read (%3)");
const QString BAD_XML_TEXT = QStringLiteral("%1: %2 is not valid XML (%3, line %4)");
const QString BAD_STRING_INDEX_TEXT =
    QStringLiteral("%1: cell %2 refers to shared string %3, which the workbook does not have");
const QString BAD_REFERENCE_TEXT =
    QStringLiteral("%1: %2 holds a cell at \"%3\", which is not a cell reference");

// The fallback when the package has no relationships part, or one that names no office document.
const QString DEFAULT_WORKBOOK_PART = QStringLiteral("xl/workbook.xml");
const QString RELATIONSHIPS_NAMESPACE =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Columns beyond XFD and rows beyond 1048576 do not exist in a sheet.
constexpr int MAX_COLUMN = 16384;
constexpr int MAX_ROW = 1048576;

// minizip reads the zip through these, from a device already open for
// reading (a file, or bytes in memory); the device stays open.
voidpf ZCALLBACK openDevice(voidpf opaque, const void*, int mode) {
    // The path argument is ignored: the device arrives as the opaque pointer and goes back as the
    // stream that the other callbacks receive. Modes without the read flag get null, which minizip
    // takes as a failed open.
    auto* device = static_cast<QIODevice*>(opaque);
    return (mode & ZLIB_FILEFUNC_MODE_READ) && device->isReadable() ? device : nullptr;
}
uLong ZCALLBACK readDevice(voidpf, voidpf stream, void* buffer, uLong size) {
    // A failed read counts as zero bytes, because the unsigned result cannot carry -1; minizip
    // then sees fewer bytes than it asked for.
    const qint64 got =
        static_cast<QIODevice*>(stream)->read(static_cast<char*>(buffer), static_cast<qint64>(size));
    return got < 0 ? 0 : static_cast<uLong>(got);
}
uLong ZCALLBACK writeDevice(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T ZCALLBACK tellDevice(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(static_cast<QIODevice*>(stream)->pos());
}
// Returns 0 when the device moved and -1 otherwise, as minizip expects. The target must lie from 0
// to the device's size; the size itself is allowed, so that seeking to the end works.
long ZCALLBACK seekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* device = static_cast<QIODevice*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = device->size();
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    const qint64 target = base + static_cast<qint64>(offset);
    return target >= 0 && target <= device->size() && device->seek(target) ? 0 : -1;
}
// Reports success without touching the device, which belongs to the caller.
int ZCALLBACK closeDevice(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK deviceError(voidpf, voidpf) {
    return 0;
}

// Owns the minizip handle but borrows the device, which must outlive it. The handle has one
// current part at a time, set by has() and used by read(), so parts are read one after the other,
// each to its end. Copying is off because two copies would close the same handle.
class Workbook {
public:
    Workbook(QIODevice& data, const QString& name) : name_(name) {
        zlib_filefunc64_def io = {openDevice, readDevice,  writeDevice, tellDevice,
                                  seekDevice, closeDevice, deviceError, &data};
        // The last member of io is the opaque pointer that openDevice gets back; the path plays no
        // part.
        zip_ = unzOpen2_64("", &io);
        if (!zip_)
            throw WorkbookError(NOT_A_ZIP_TEXT.arg(name_).toStdString());
    }
    ~Workbook() { unzClose(zip_); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // A hit also makes the part the current one, which read() relies on. The 1 asks for a
    // case-sensitive comparison of names.
    bool has(const QString& part) { return unzLocateFile(zip_, part.toUtf8().constData(), 1) == UNZ_OK; }

    QByteArray read(const QString& part) {
        if (!has(part))
            throw WorkbookError(MISSING_PART_TEXT.arg(name_, part).toStdString());
        unz_file_info64 info;
        // Refuses a part by its declared size before anything is decompressed; the loop below
        // repeats the test on the real bytes.
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
            info.uncompressed_size > static_cast<ZPOS64_T>(PART_CAP))
            throw WorkbookError(PART_TOO_LARGE_TEXT.arg(name_, part).toStdString());
        const int opened = unzOpenCurrentFile(zip_);
        if (opened != UNZ_OK)
            throw WorkbookError(
                UNREADABLE_PART_TEXT.arg(name_, part, QStringLiteral("zip error %1").arg(opened))
                    .toStdString());
        // The size in the zip's directory may lie: the cap holds on what comes out.
        QByteArray bytes;
        char chunk[65536];
        bool tooLarge = false;
        int got = 0;
        // minizip returns the number of bytes, 0 at the end of the part and a negative code on an
        // error, so got still tells afterwards why the loop ended.
        while ((got = unzReadCurrentFile(zip_, chunk, sizeof chunk)) > 0) {
            // Tested before appending, so bytes never grows past the cap: 16777216 bytes in all
            // pass, one more is refused.
            if (bytes.size() + got > PART_CAP) {
                tooLarge = true;
                break;
            }
            bytes.append(chunk, got);
        }
        // Closed before any of the throws below, so the handle is free again. minizip compares the
        // checksum here, which it can do only for a part read to its end.
        const int closed = unzCloseCurrentFile(zip_);
        // Comes first because a part abandoned at the cap has no meaningful checksum result.
        if (tooLarge)
            throw WorkbookError(PART_TOO_LARGE_TEXT.arg(name_, part).toStdString());
        if (got < 0 || closed != UNZ_OK)
            throw WorkbookError(
                UNREADABLE_PART_TEXT
                    .arg(name_, part,
                         got < 0 ? QStringLiteral("corrupt data") : QStringLiteral("checksum mismatch"))
                    .toStdString());
        return bytes;
    }

    [[noreturn]] void badXml(const QString& part, const QXmlStreamReader& xml) const {
        // The line number goes in through a second arg() call, as the overload taking several
        // strings accepts no numbers.
        throw WorkbookError(
            BAD_XML_TEXT.arg(name_, part, xml.errorString()).arg(xml.lineNumber()).toStdString());
    }

    const QString& name() const { return name_; }

private:
    unzFile zip_ = nullptr;
    QString name_;
};

// A part named by a relationship, relative to the folder of the part that
// holds the relationship; a leading "/" is the root of the zip.
QString resolvePart(const QString& fromPart, const QString& target) {
    // From "xl/workbook.xml", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // "/xl/styles.xml" becomes "xl/styles.xml". cleanPath also resolves "..", since names in the
    // zip are compared literally.
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const int slash = fromPart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : fromPart.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty name stands for the package
// itself and gives "_rels/.rels": without a slash lastIndexOf is -1, so left(0) is empty and
// mid(0) is the whole name.
QString relationshipsPartOf(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// The target is already resolved to a name in the zip, so users pass it straight to has() and
// read().
struct Relationship {
    QString type;
    QString target;
};

// Relationships by id; none when the part has no relationships part.
QHash<QString, Relationship> readRelationships(Workbook& book, const QString& ofPart) {
    QHash<QString, Relationship> relationships;
    const QString part = relationshipsPartOf(ofPart);
    if (!book.has(part))
        return relationships;
    QXmlStreamReader xml(book.read(part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = xml.attributes();
            // A repeated id keeps the later entry.
            relationships.insert(a.value(QLatin1String("Id")).toString(),
                                 {a.value(QLatin1String("Type")).toString(),
                                  resolvePart(ofPart, a.value(QLatin1String("Target")).toString())});
        }
    }
    // atEnd() is also true after an XML error, so the loop ends the same way for a broken part;
    // this test tells the two apart. The other readers end with it too.
    if (xml.hasError())
        book.badXml(part, xml);
    return relationships;
}

// The workbook part, as the package's relationships name it.
QString workbookPart(Workbook& book) {
    const QString packageRelationships = QStringLiteral("_rels/.rels");
    if (!book.has(packageRelationships))
        return DEFAULT_WORKBOOK_PART;
    // Matching the end of the type accepts both the transitional and the strict form of the
    // format, whose types begin differently.
    for (const Relationship& r : readRelationships(book, QString()))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            return r.target;
    return DEFAULT_WORKBOOK_PART;
}

struct SheetList {
    QStringList relationshipIds; // in the workbook's order
    int activeTab = 0;
};

SheetList readSheetList(Workbook& book, const QString& part) {
    SheetList list;
    QXmlStreamReader xml(book.read(part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("sheet")) {
            QString id = a.value(RELATIONSHIPS_NAMESPACE, QLatin1String("id")).toString();
            // Finds the id by its prefix when "r" is bound to some other namespace than the one
            // above.
            if (id.isEmpty())
                id = a.value(QLatin1String("r:id")).toString();
            // Appended even when empty: activeTab counts sheets by position, so a skipped entry
            // would shift those after it.
            list.relationshipIds.append(id);
        } else if (xml.name() == QLatin1String("workbookView") &&
                   a.hasAttribute(QLatin1String("activeTab"))) {
            // An activeTab that is not an integer counts as 0, the first sheet. With several views
            // the last one that has the attribute decides.
            list.activeTab = StrictNumbers::toInt(a.value(QLatin1String("activeTab")).toString()).value_or(0);
        }
    }
    if (xml.hasError())
        book.badXml(part, xml);
    return list;
}

// All text of one <si> or <is>, rich-text runs joined; phonetic hints are
// not part of the text.
QString readStringItem(QXmlStreamReader& xml) {
    // Expects the reader on the start of the <si> or <is> and leaves it on the matching end, so
    // the caller's loop goes on with the next element. On an XML error it returns what it has, and
    // the caller's hasError() reports it.
    QString text;
    // Depth of open <rPh> elements. Their readings sit in <t> elements just like the real text, so
    // <t> counts only at depth 0.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == QLatin1String("si") || xml.name() == QLatin1String("is"))
                break;
        }
    }
    return text;
}

QStringList readSharedStrings(Workbook& book, const QString& part) {
    QStringList strings;
    QXmlStreamReader xml(book.read(part));
    while (!xml.atEnd()) {
        xml.readNext();
        // An item without text still adds an empty string, because cells name their string by its
        // position in this list.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings.append(readStringItem(xml));
    }
    if (xml.hasError())
        book.badXml(part, xml);
    return strings;
}

// Column and row of "B2"; false when it is not a reference inside a sheet.
bool parseReference(QStringView ref, int* column, int* row) {
    // Letters are digits in base 26 running from A = 1 to Z = 26: "AB" is 1 * 26 + 2 = 28, and
    // "XFD" is (24 * 26 + 6) * 26 + 4 = 16384. The loop stops once c passes MAX_COLUMN, so a long
    // run of letters cannot overflow it. The outputs are written only on success.
    int i = 0;
    int c = 0;
    while (i < ref.size() && ref.at(i) >= QLatin1Char('A') && ref.at(i) <= QLatin1Char('Z') &&
           c <= MAX_COLUMN)
        c = c * 26 + (ref.at(i++).unicode() - 'A' + 1);
    // Refuses a reference without letters, without a row, or past the last column. The digit test
    // also stops "B-2" and "B$2" before the conversion.
    if (i == 0 || i >= ref.size() || c > MAX_COLUMN || !ref.at(i).isDigit())
        return false;
    const auto r = StrictNumbers::toInt(ref.mid(i).toString());
    if (!r || *r < 1 || *r > MAX_ROW)
        return false;
    *column = c;
    *row = *r;
    return true;
}

// Below 2^53 in magnitude a double holds every integer exactly and fits qint64, so the cast loses
// nothing. 1234.0 gives "1234"; 2.5 and larger values go to numberQText.
QString numberCellText(double value) {
    // Identifiers typed as numbers must read as typed: 1234, not 1234.0.
    if (std::fabs(value) < 9007199254740992.0 && std::floor(value) == value)
        return QString::number(static_cast<qint64>(value));
    return numberQText(value);
}

// Per cell format (the index a cell's "s" names), whether it shows a date.
QList<bool> readDateStyles(Workbook& book, const QString& part) {
    // Codes and formats are collected separately and joined after the loop, so the result does not
    // depend on which the part lists first.
    QHash<int, QString> formatCodes;
    QList<int> cellFormats;
    QXmlStreamReader xml(book.read(part));
    int inCellFormats = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // <xf> elements also occur in <cellStyleXfs>. Counting those would shift the indexes, so
        // the flag is up only between the start and the end of <cellXfs>.
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            inCellFormats = 0;
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
            if (const auto id = StrictNumbers::toInt(a.value(QLatin1String("numFmtId")).toString()))
                formatCodes.insert(*id, a.value(QLatin1String("formatCode")).toString());
        } else if (xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = 1;
        } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
            // A format without a readable number counts as 0 and keeps its place in the list,
            // because cells point to it by position.
            cellFormats.append(
                StrictNumbers::toInt(a.value(QLatin1String("numFmtId")).toString()).value_or(0));
        }
    }
    if (xml.hasError())
        book.badXml(part, xml);
    QList<bool> dates;
    // An id without a code of its own gives an empty string here, which sends isDateFormat to the
    // built-in numbers.
    for (const int id : cellFormats)
        dates.append(isDateFormat(id, formatCodes.value(id)));
    return dates;
}

// Decides a cell's kind from its "t" attribute; a missing or unknown type is treated as a number.
// The result's isDate is set here for type "d" alone, as readSheet adds the flag for numbers from
// the cell's format.
XlsxCell makeCell(const QString& type, const QString& value, const QString& inlineText,
                  const QStringList& shared, const QString& ref, const Workbook& book) {
    XlsxCell cell;
    // A cell with a type and no value holds nothing, whatever the type says.
    if (type != QLatin1String("inlineStr") && value.isEmpty())
        return cell;
    // Inline text comes from <is>, not <v>, which is why the test for an empty value lets this
    // type through. It is a Text cell even when the text is empty.
    if (type == QLatin1String("inlineStr")) {
        cell.kind = XlsxCell::Kind::Text;
        cell.text = inlineText;
    } else if (type == QLatin1String("s")) {
        const auto index = StrictNumbers::toInt(value.trimmed());
        // With three shared strings the indexes 0 to 2 are valid; 3, a negative one or no number
        // at all ends the whole reading.
        if (!index || *index < 0 || *index >= shared.size())
            throw WorkbookError(BAD_STRING_INDEX_TEXT.arg(book.name(), ref, value).toStdString());
        cell.kind = XlsxCell::Kind::Text;
        cell.text = shared.at(*index);
    } else if (type == QLatin1String("str") || type == QLatin1String("d")) {
        cell.kind = XlsxCell::Kind::Text;
        cell.text = value;
        // A cell of type "d" carries its date as text, so it stays Text, with number at 0.0, and
        // is still marked as a date.
        cell.isDate = type == QLatin1String("d");
    } else if (type == QLatin1String("b")) {
        cell.kind = XlsxCell::Kind::Boolean;
        cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("e")) {
        cell.kind = XlsxCell::Kind::Error;
        cell.text = value;
    } else {
        // A number that does not read as one is kept as the text written.
        const auto number = StrictNumbers::toReal(value.trimmed());
        cell.kind = number ? XlsxCell::Kind::Number : XlsxCell::Kind::Text;
        cell.number = number.value_or(0.0);
        cell.text = number ? numberCellText(*number) : value;
    }
    return cell;
}

Cells readSheet(Workbook& book, const QString& part, const QStringList& shared,
                const QList<bool>& dateStyles) {
    Cells cells;
    QXmlStreamReader xml(book.read(part));
    // The running position, kept across cells because rows and cells may leave out their
    // references. 0 means before the first one.
    int row = 0;
    int column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("row")) {
            // Without "r" a row follows the one before it.
            const auto r = StrictNumbers::toInt(a.value(QLatin1String("r")).toString());
            // After row 5 a row without "r" is row 6. The column starts over, so its first cell
            // without a reference lands in column A.
            row = r ? *r : row + 1;
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const QString ref = a.value(QLatin1String("r")).toString();
        if (ref.isEmpty()) {
            // A cell without a reference sits right of the one before it: after "C3" comes D3. A
            // cell with one sets both row and column, overriding the row element's number.
            ++column;
        } else if (!parseReference(ref, &column, &row)) {
            // Cut to 20 characters, so that a damaged file cannot put a huge string in the
            // message.
            throw WorkbookError(BAD_REFERENCE_TEXT.arg(book.name(), part, ref.left(20)).toStdString());
        }
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = StrictNumbers::toInt(a.value(QLatin1String("s")).toString()).value_or(0);
        QString value;
        QString inlineText;
        // Runs to the end of this cell. Other children, such as a formula's <f>, are passed over,
        // so a formula cell gives the result stored in its <v>.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v"))
                value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (xml.name() == QLatin1String("is"))
                inlineText = readStringItem(xml);
        }
        // Leaves the outer loop before a half-read cell is turned into a value; the check after
        // the loop then throws with the XML error.
        if (xml.hasError())
            break;
        // parseReference has checked cells with a reference; this drops those whose place was
        // counted, or taken from a row number outside the sheet.
        if (row < 1 || row > MAX_ROW || column < 1 || column > MAX_COLUMN)
            continue;
        // Built from the numbers, so cells with and without a reference of their own get keys of
        // the same form.
        const QString at = cellReference(column, row);
        XlsxCell cell = makeCell(type, value, inlineText, shared, at, book);
        // The format's flag applies to numbers alone: text in a date-formatted cell is not a date.
        // A style index outside the list counts as no date.
        if (cell.kind == XlsxCell::Kind::Number)
            cell.isDate = dateStyles.value(style, false);
        // Cells that hold nothing stay out of the map. If a reference occurs twice, the later cell
        // with content wins.
        if (cell.kind != XlsxCell::Kind::Empty)
            cells.insert(at, cell);
    }
    if (xml.hasError())
        book.badXml(part, xml);
    return cells;
}

} // namespace

// Scans the code for the first date or time letter that is really a placeholder, stepping over the
// parts in which letters are literal. "dd/mm/yyyy" is decided at its first character, while 0.0"
// days" is skipped to its end and is no date.
bool isDateFormat(int numFmtId, const QString& formatCode) {
    // The number decides only when there is no code; a code given for a number in these ranges
    // takes precedence.
    if (formatCode.isEmpty())
        return (numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47);
    for (int i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (c == QLatin1Char('"')) {
            // An unclosed quote makes all the rest literal, and no date letter came before it, so
            // the answer is no.
            const int close = formatCode.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Together with the loop's own step this passes over two characters, so the m in "0\m"
            // does not count.
            ++i; // the next character is shown as it is, or is a width
        } else if (c == QLatin1Char('[')) {
            // Brackets are skipped as a whole: the d of "[Red]0.00" is part of a colour, whereas
            // in "[$-409]d" the scan goes on and finds the d behind the bracket.
            const int close = formatCode.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return false;
            // [h], [mm], [ss] are elapsed times; [Red], [$-409], [<100] are not.
            const QString inside = formatCode.mid(i + 1, close - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            if (elapsed.match(inside).hasMatch())
                return true;
            i = close;
        } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
            return true;
        }
    }
    return false;
}

// The inverse of the letters in parseReference. There is no digit for zero, hence the c - 1 in
// both places: 28 gives B, then (28 - 1) / 26 = 1 gives A, so "AB"; 52 gives Z, then A, so "AZ".
QString cellReference(int column, int row) {
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(static_cast<char16_t>('A' + (c - 1) % 26)));
    return letters + QString::number(row);
}

// The order matters: the workbook part's name is needed for the sheet list and the relationships,
// and shared strings and styles must be loaded before the cells that index them.
Cells readActiveSheet(QIODevice& zipData, const QString& name) {
    Workbook book(zipData, name);
    const QString workbook = workbookPart(book);
    const SheetList sheets = readSheetList(book, workbook);
    if (sheets.relationshipIds.isEmpty())
        throw WorkbookError(NO_SHEET_TEXT.arg(name).toStdString());
    const QHash<QString, Relationship> relationships = readRelationships(book, workbook);

    // An active tab outside the list falls back to the first sheet; the list is known not to be
    // empty here.
    const int tab =
        sheets.activeTab >= 0 && sheets.activeTab < sheets.relationshipIds.size() ? sheets.activeTab : 0;
    const auto sheet = relationships.constFind(sheets.relationshipIds.at(tab));
    // Covers both an id that no relationship has and a target that is not in the zip.
    if (sheet == relationships.constEnd() || !book.has(sheet->target))
        throw WorkbookError(NO_SHEET_TEXT.arg(name).toStdString());

    QString sharedPart;
    for (const Relationship& r : relationships)
        if (r.type.endsWith(QLatin1String("/sharedStrings")))
            sharedPart = r.target;
    // A workbook may do without this part. The list is then empty, which becomes an error only if
    // a cell refers to a shared string.
    const QStringList shared =
        !sharedPart.isEmpty() && book.has(sharedPart) ? readSharedStrings(book, sharedPart) : QStringList();
    QString stylesPart;
    for (const Relationship& r : relationships)
        if (r.type.endsWith(QLatin1String("/styles")))
            stylesPart = r.target;
    // Without styles the list is empty and no number is marked as a date.
    const QList<bool> dateStyles =
        !stylesPart.isEmpty() && book.has(stylesPart) ? readDateStyles(book, stylesPart) : QList<bool>();
    return readSheet(book, sheet->target, shared, dateStyles);
}

Cells readActiveSheet(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(CANNOT_OPEN_TEXT.arg(name, file.errorString()).toStdString());
    // file lives until this call returns, so it outlasts the Workbook that borrows it.
    return readActiveSheet(file, name);
}

} // namespace XlsxReader
