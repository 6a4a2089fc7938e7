// The calibration files as real producers make them: workbooks from
// libxlsxwriter and openpyxl read back, the template, certificates from
// QPdfWriter and Ghostscript through MuPDF, and the certificate text rules.
#include "common/CalibrationFiles.h"
#include "model/calibration/CalibrationImport.h"
#include "model/calibration/CertificatePdf.h"
#include "model/calibration/CertificateText.h"
#include "model/calibration/WorkbookTemplate.h"
#include "model/calibration/XlsxReader.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <zip.h>

using OptionalText = std::optional<QString>;
// Test columns carry their values through Qt's meta type system, so a type that Qt does not know
// itself has to be declared before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(CertificatePdf::Limits)

namespace {

using Parts = QList<QPair<QString, QByteArray>>;

// A zip holding `parts`, made with minizip.
QByteArray zipOf(const Parts& parts) {
    // minizip writes to a path, so the archive takes a detour over the disk. The directory is
    // deleted on return, which is why the bytes are read back and returned instead of the path. An
    // archive or file that cannot be opened gives an empty array.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("parts.zip"));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    for (const auto& [name, bytes] : parts) {
        zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the zip's central directory, so the file is a complete archive only after
    // this call and must not be read earlier.
    zipClose(zip, nullptr);
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sheet is found by a chain: r:id "rId1" here, the Relationship with the same Id below, then
// its Target, which is relative to xl/ and so means xl/worksheets/sheet1.xml. Changing one of
// these names breaks the chain for each test that uses them.
const QByteArray WORKBOOK_PART =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray WORKBOOK_RELATIONSHIPS =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

// The sheet's bytes go in unchecked, so a caller can pass broken or oversized XML while the parts
// around it stay valid.
Parts workbookWithSheet(const QByteArray& sheet) {
    return {{"xl/workbook.xml", WORKBOOK_PART},
            {"xl/_rels/workbook.xml.rels", WORKBOOK_RELATIONSHIPS},
            {"xl/worksheets/sheet1.xml", sheet}};
}

// A one-page certificate drawn by QPdfWriter, one line of text per entry;
// no lines gives a page with a frame and no text.
bool writeCertificateQPdf(const QString& path, const QStringList& lines) {
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the coordinates below read as points.
    writer.setResolution(72);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    // Baselines are 24 points apart, at 60, 84, 108 and so on. That is twice the font size, which
    // keeps the entries separate lines when the text is extracted.
    int y = 60;
    for (const QString& line : lines) {
        painter.drawText(72, y, line);
        y += 24;
    }
    if (lines.isEmpty())
        painter.drawRect(72, 72, 200, 100);
    // Ending the painter finishes the PDF, so the file is complete by the time a caller reads it.
    return painter.end();
}

} // namespace

// The tests share one temporary directory, which goes away with the object. Files are kept apart
// by name only, so a test that reuses a name has to overwrite or remove what an earlier row left.
class TestCalibrationFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void workbookCells_data() {
        QTest::addColumn<QString>("producer");
        QTest::addColumn<WorkbookCells>("cells");
        QTest::addColumn<QStringList>("identifiers");

        // Channel n has its identifier in column B of row n + 1, so B2 to B5 hold channels 1 to 4.
        // B4 is left out on purpose and must give an empty third identifier, not move 2.5 up. The
        // heading in B1 and the label in A2 must not appear in the result.
        const WorkbookCells mixed = {
            {"B1", "ID Inclino par channel:"}, {"A2", "1:"}, {"B2", 1234.0}, {"B3", "G-07 °"}, {"B5", 2.5}};
        const QStringList expected = {"1234", "G-07 °", "", "2.5"};
        QTest::newRow("libxlsxwriter, shared strings") << "xlsxwriter" << mixed << expected;
        QTest::newRow("libxlsxwriter, inline strings") << "xlsxwriter-inline" << mixed << expected;
        QTest::newRow("openpyxl") << "openpyxl" << mixed << expected;
        QTest::newRow("openpyxl, second sheet active") << "openpyxl-second" << mixed << expected;
        // A numeric 0 counts as no identifier, while the text "0" is kept as typed. The negative
        // number shows that only zero is dropped: -3.0 gives "-3", without decimals.
        QTest::newRow("number 0 is empty")
            << "xlsxwriter" << WorkbookCells{{"B2", 0.0}, {"B3", "0"}, {"B4", -3.0}}
            << QStringList{"", "0", "-3", ""};
    }
    void workbookCells() {
        QFETCH(QString, producer);
        QFETCH(WorkbookCells, cells);
        // The file is named after the row, with blanks turned into underscores, so each row has a
        // workbook of its own and does not meet one left by another.
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".xlsx");
        // The producer's name holds two choices: its start picks the library and its end sets the
        // flag. "xlsxwriter-inline", for instance, calls writeWorkbookXlsxwriter with true, and
        // "openpyxl-second" calls writeWorkbookOpenpyxl with true.
        const bool written = producer.startsWith("openpyxl")
                                 ? writeWorkbookOpenpyxl(file, cells, producer.endsWith("second"))
                                 : writeWorkbookXlsxwriter(file, cells, producer.endsWith("inline"));
        QVERIFY(written);
        QTEST(CalibrationImport::identifiers(XlsxReader::readActiveSheet(file)), "identifiers");
    }

    void dateFormats_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        // With an empty code the id alone has to decide. The rows with ids from 164 up carry a
        // code, and there the letters of the code decide.
        QTest::newRow("general") << 0 << "" << false;
        QTest::newRow("built-in number 0.00") << 2 << "" << false;
        QTest::newRow("built-in text") << 49 << "" << false;
        for (const int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47})
            QTest::newRow(qPrintable(QStringLiteral("built-in %1").arg(id))) << id << "" << true;
        QTest::newRow("custom d-mmm") << 164 << "d-mmm" << true;
        QTest::newRow("custom upper case") << 164 << "DD/MM/YYYY" << true;
        QTest::newRow("custom time") << 165 << "hh:mm" << true;
        // Brackets cannot simply be skipped: [h] is itself a time field, whereas the [$-409] and
        // [Red] of the next rows say nothing about dates, although Red contains a d.
        QTest::newRow("elapsed hours") << 165 << "[h]:mm" << true;
        QTest::newRow("locale and date") << 166 << "[$-409]mmm yy" << true;
        QTest::newRow("colour only") << 167 << "[Red]0.00" << false;
        // In this row and the next two a date letter is only literal text: mm inside quotes, d
        // after a backslash (the C++ string "0\\d" is the code 0\d), and s after an underscore,
        // which merely reserves that letter's width.
        QTest::newRow("quoted unit") << 168 << "0.0 \"mm\"" << false;
        QTest::newRow("escaped letter") << 169 << "0\\d" << false;
        QTest::newRow("padding of a letter") << 170 << "0_s" << false;
        QTest::newRow("scientific") << 171 << "0.00E+00" << false;
        QTest::newRow("text") << 172 << "@" << false;
        // A code, when there is one, outranks the id: 14 is a date on its own, but with the code
        // "0" it is a plain number.
        QTest::newRow("custom code on a built-in date id") << 14 << "0" << false;
    }
    void dateFormats() {
        QFETCH(int, id);
        QFETCH(QString, code);
        QTEST(XlsxReader::isDateFormat(id, code), "date");
    }

    // A number formatted as a date is read as one, whatever its format's kind.
    void dateCellsInAWorkbook() {
        const QString file = path("dates.xlsx");
        // The same number goes in under 14, d-mmm and 0.00, so only the format can make the
        // difference. C2 has a date format too, but holds a text.
        QVERIFY(writeWorkbookXlsxwriter(file, {{"B2", 45296.0, "14"},
                                               {"B3", 45296.0, "d-mmm"},
                                               {"B4", 45296.0, "0.00"},
                                               {"B5", 1234.0},
                                               {"C2", "3-12", "14"}}));
        const XlsxReader::Cells cells = XlsxReader::readActiveSheet(file);
        QCOMPARE(cells.value("B2").isDate, true);
        QCOMPARE(cells.value("B3").isDate, true);
        QCOMPARE(cells.value("B4").isDate, false);
        QCOMPARE(cells.value("B5").isDate, false);
        // A text stays a text, whatever its cell's format.
        QCOMPARE(cells.value("C2").isDate, false);
        QStringList refusals;
        // Cells flagged as dates give an empty identifier and one refusal each, while the same
        // 45296 under 0.00 passes as a number. C2 lies outside column B and leaves no trace.
        QCOMPARE(CalibrationImport::identifiers(cells, &refusals), (QStringList{"", "", "45296", "1234"}));
        // The refusals come in channel order and name both the channel and its cell, here channel
        // 1 with B2 and channel 2 with B3.
        QCOMPARE(refusals, (QStringList{CalibrationImport::DATE_CELL_TEXT.arg(1).arg("B2"),
                                        CalibrationImport::DATE_CELL_TEXT.arg(2).arg("B3")}));
    }

    void badWorkbooks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a zip") << QByteArray("B2;1234\n")
                                   << "bad.xlsx is not an Excel workbook (not a zip file)";
        QTest::newRow("zip without workbook")
            << zipOf({{"readme.txt", "hello"}})
            << "bad.xlsx is not an Excel workbook: it has no xl/workbook.xml";
        QTest::newRow("workbook without sheet")
            << zipOf({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}) << "bad.xlsx has no worksheet";
        // The workbook names a sheet and the relationship points to its part, but the part is not
        // in the zip. The message is the same as for a workbook that lists no sheet.
        QTest::newRow("sheet part missing") << zipOf({{"xl/workbook.xml", WORKBOOK_PART},
                                                      {"xl/_rels/workbook.xml.rels", WORKBOOK_RELATIONSHIPS}})
                                            << "bad.xlsx has no worksheet";
        // The blanks alone fill the cap, and the tags around them push the part just over it.
        // Blanks compress to very little, so the limit has to apply to the uncompressed size.
        QByteArray huge = "<worksheet><sheetData>";
        huge += QByteArray(XlsxReader::PART_CAP, ' ');
        huge += "</sheetData></worksheet>";
        QTest::newRow("sheet over 16 MB")
            << zipOf(workbookWithSheet(huge))
            << "bad.xlsx: xl/worksheets/sheet1.xml is larger than 16 MB uncompressed";
        QTest::newRow("broken sheet XML")
            << zipOf(workbookWithSheet("<worksheet><sheetData><row><c r=\"B2\"><v>1</c>"))
            << "bad.xlsx: xl/worksheets/sheet1.xml is not valid XML";
        // The cell's type "s" makes its value an index into the shared strings, and this workbook
        // has none, so index 4 points nowhere. The message must name the cell and the index.
        QTest::newRow("shared string out of range")
            << zipOf(workbookWithSheet("<worksheet><sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>4</v></c>"
                                       "</row></sheetData></worksheet>"))
            << "bad.xlsx: cell B2 refers to shared string 4, which the workbook does not have";
    }
    void badWorkbooks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Every row writes to the same bad.xlsx, because the expected messages begin with that
        // name. Opening with WriteOnly empties the file first, and closing it puts the bytes on
        // disk before the reader opens it.
        QFile file(path("bad.xlsx"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        try {
            XlsxReader::readActiveSheet(file.fileName());
            QFAIL("read without complaint");
        } catch (const WorkbookError& e) {
            // Only the start of the message is compared, which leaves room for details after it.
            // An exception of another type is not caught here and fails the test.
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
        }
    }

    void templateWrittenOnce() {
        const QString file = path(WorkbookTemplate::FILE_NAME);
        QVERIFY(WorkbookTemplate::write(file));
        const XlsxReader::Cells cells = XlsxReader::readActiveSheet(file);
        QCOMPARE(cells.value("B1").text, QStringLiteral("ID Inclino par channel:"));
        QStringList labels;
        for (const char* ref : {"A2", "A3", "A4", "A5"})
            labels.append(cells.value(ref).text);
        QCOMPARE(labels, (QStringList{"1:", "2:", "3:", "4:"}));
        // The heading and four labels make five cells, so the template reports nothing for B2 to
        // B5, where the identifiers go.
        QCOMPARE(cells.size(), 5);

        // Whatever is there stays as it is.
        QFile existing(file);
        // WriteOnly truncates the template written above, so the file now holds this text alone.
        // The second write must return false and leave these bytes alone.
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the technician's own workbook");
        existing.close();
        QVERIFY(!WorkbookTemplate::write(file));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("the technician's own workbook"));
        // The listing includes hidden files, so a temporary file left by either write would show
        // up beside the template if its name contains idInclino.
        QCOMPARE(QDir(dir.path()).entryList({"*idInclino*"}, QDir::Files | QDir::Hidden),
                 QStringList{WorkbookTemplate::FILE_NAME});
    }

    // The optional columns separate two cases: no value means that the label, or a line after it,
    // was missing, and an empty text means that the line after the label was there but blank.
    void certificateValues_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<OptionalText>("temperature");
        QTest::addColumn<OptionalText>("factor");
        QTest::addColumn<OptionalText>("range");
        QTest::newRow("labels on lines of their own")
            << certificateLines("21.3", "2.5", "50mm") << OptionalText("21,3") << OptionalText("2,5")
            << OptionalText("50mm");
        // Both factor labels match, one of them with more text behind it, and the later value
        // replaces the earlier: 0.1 is read first, 0.2 second, and the result is 0,2. Decimal
        // points become commas throughout.
        QTest::newRow("label inside a longer line, a later one wins")
            << QStringList{"Linear Factor (K) [mm/digit]",
                           "0.1",
                           "Temp °C: at calibration",
                           "20.0",
                           "Linear Factor (K)",
                           "0.2",
                           "Range: (full scale)",
                           "100 mm"}
            << OptionalText("20,0") << OptionalText("0,2") << OptionalText("100 mm");
        QTest::newRow("missing label") << QStringList{"Temp °C:", "21", "Range:", "25mm"}
                                       << OptionalText("21") << OptionalText() << OptionalText("25mm");
        // The factor label is found, but no line follows it, so the factor stays without a value
        // just as if the label were missing.
        QTest::newRow("label on the last line") << QStringList{"Temp °C:", "21", "Linear Factor (K)"}
                                                << OptionalText("21") << OptionalText() << OptionalText();
        QTest::newRow("value line taken whole")
            << QStringList{"Temp °C:", "+21.3 °C", "Linear Factor (K)", "2.5 µm/Hz", "Range:", ""}
            << OptionalText("+21,3 °C") << OptionalText("2,5 µm/Hz") << OptionalText("");
    }
    void certificateValues() {
        QFETCH(QStringList, lines);
        // Lines are joined with a carriage return and a line feed, so a parser that split on the
        // line feed alone would leave a stray character at the end of each value.
        const CertificateText::Values values = CertificateText::parse(lines.join("\r\n"));
        QTEST(values.temperature, "temperature");
        QTEST(values.factor, "factor");
        QTEST(values.range, "range");
    }

    void bareNumbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<double>>("number");
        QTest::newRow("decimal comma") << "2,5" << std::optional<double>(2.5);
        QTest::newRow("blanks and sign") << " -0,0031 " << std::optional<double>(-0.0031);
        // U+2212 is the minus sign of typeset text, a different character from the keyboard
        // hyphen, and must be read as the same sign.
        QTest::newRow("typeset minus") << "\u22120,0031" << std::optional<double>(-0.0031);
        QTest::newRow("exponent") << "1,5E-3" << std::optional<double>(0.0015);
        // A number counts only if it is the whole text apart from surrounding blanks. A unit
        // behind it gives no value, not the leading 2.5.
        QTest::newRow("unit after") << "2,5 µm/Hz" << std::optional<double>();
        QTest::newRow("sign and unit") << "+21,3 °C" << std::optional<double>();
        QTest::newRow("two decimal marks") << "1,2,3" << std::optional<double>();
        QTest::newRow("empty") << "" << std::optional<double>();
    }
    void bareNumbers() {
        QFETCH(QString, value);
        QTEST(CertificateText::bareNumber(value), "number");
    }

    // The unit must be mm and nothing may follow it. The number may have decimals, as in
    // "100,0mm", which gives 100. A well-formed 75mm is still refused, so the range must also be
    // one that is supported.
    void ranges_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<int>>("millimetres");
        QTest::newRow("25mm") << "25mm" << std::optional<int>(25);
        QTest::newRow("blank before the unit") << "50 mm" << std::optional<int>(50);
        QTest::newRow("decimal") << "100,0mm" << std::optional<int>(100);
        QTest::newRow("blanks around") << " 50,00 mm " << std::optional<int>(50);
        QTest::newRow("other range") << "75mm" << std::optional<int>();
        QTest::newRow("no unit") << "50" << std::optional<int>();
        QTest::newRow("other unit") << "50cm" << std::optional<int>();
        QTest::newRow("text after") << "50mm (nominal)" << std::optional<int>();
    }
    void ranges() {
        QFETCH(QString, value);
        QTEST(CertificateText::rangeMillimetres(value), "millimetres");
    }

    void certificatePdf_data() {
        QTest::addColumn<QString>("producer");
        QTest::newRow("QPdfWriter") << "qpdfwriter";
        QTest::newRow("Ghostscript") << "ps2pdf";
    }
    void certificatePdf() {
        QFETCH(QString, producer);
        const QString file = path(producer + ".pdf");
        const QStringList lines = certificateLines("21.3", "2.5", "50 mm");
        QVERIFY(producer == "ps2pdf" ? writeCertificatePs2pdf(file, lines)
                                     : writeCertificateQPdf(file, lines));
        // The whole list is compared, so a lost line, a changed order or a damaged degree sign
        // fails for either producer.
        QCOMPARE(CertificatePdf::firstPageLines(file), lines);
    }

    // A hand-written PDF read through MuPDF: the way the bounds' tests make theirs.
    void handWrittenCertificate() {
        // The leaf is a piece of PDF page content that selects a font, moves to a position and
        // shows one text. The count of 1 keeps the nesting from multiplying it, so exactly one
        // line must come back.
        const QByteArray leaf = "BT /F1 12 Tf 72 700 Td (Range:) Tj ET";
        const QStringList lines = CertificatePdf::firstPageLines(nestedFormsPdf(1, leaf), "small.pdf");
        QCOMPARE(lines, QStringList{"Range:"});
    }

    // Small files whose first page expands: each reading stops at its bound
    // and the certificate is refused.
    void expandingCertificates_data() {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<CertificatePdf::Limits>("limits");
        QTest::addColumn<QString>("message");
        const CertificatePdf::Limits defaults;
        // 1000 * 1000 times a line of 20 glyphs from a file of 8 kB.
        QTest::newRow("forms drawing 20 million glyphs")
            << nestedFormsPdf(1000, "BT /F1 12 Tf 72 700 Td (AAAAAAAAAAAAAAAAAAAA) Tj ET") << defaults
            << "glyphs.pdf draws more than 100000 characters on its first page: not a calibration "
               "certificate";
        // A thousand million lines, no text: only the time stops it.
        CertificatePdf::Limits quick;
        // The bound is shortened so the row ends quickly, and the message gives it in seconds: 300
        // ms appears as 0.3 s.
        quick.maxMilliseconds = 300;
        QTest::newRow("forms drawing a thousand million lines")
            << nestedFormsPdf(1000, QByteArray("0 0 m 1 1 l S ").repeated(1000)) << quick
            << "glyphs.pdf takes more than 0.3 s to read: not a calibration certificate";
        // One string of 64 MB in a compressed content stream of 64 kB.
        CertificatePdf::Limits small;
        // 16 MB is well below the 64 MB string, so memory runs out first. The time bound is set to
        // 2000 ms so that it does not fire before that and change the message.
        small.maxMemoryBytes = 16 * 1024 * 1024;
        small.maxMilliseconds = 2000;
        QTest::newRow("compressed stream of one huge string")
            << flatePagePdf("BT /F1 12 Tf 72 700 Td (" + QByteArray(64 * 1024 * 1024, 'A') + ") Tj ET")
            << small << "glyphs.pdf needs more than 16 MB to read: not a calibration certificate";
    }
    void expandingCertificates() {
        QFETCH(QByteArray, pdf);
        QFETCH(CertificatePdf::Limits, limits);
        QFETCH(QString, message);
        // This proves that the files are small as stored, so a refusal comes from what the page
        // expands to and not from the size of the input.
        QVERIFY(pdf.size() < 200 * 1024);
        try {
            CertificatePdf::firstPageLines(pdf, "glyphs.pdf", limits);
            QFAIL("read without complaint");
        } catch (const CertificateError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).endsWith("not a calibration certificate"), e.what());
        }
    }

    // The import names the gauge whose certificate expands, and loads nothing.
    void expandingCertificateNamesTheGauge() {
        QTemporaryDir folder;
        QFile bomb(QDir(folder.path()).filePath("G7.pdf"));
        QVERIFY(bomb.open(QIODevice::WriteOnly));
        bomb.write(nestedFormsPdf(1000, "BT /F1 12 Tf 72 700 Td (AAAAAAAAAAAAAAAAAAAA) Tj ET"));
        bomb.close();
        try {
            // The gauge's name leads to its file, G7 to G7.pdf in the given folder. The three
            // empty identifiers ask for no certificate, so the message must list G7 alone.
            CalibrationImport::createUsefulVariables({"G7", "", "", ""}, QDir(folder.path()));
            QFAIL("imported");
        } catch (const CertificatesMissingError& e) {
            QCOMPARE(
                QString::fromUtf8(e.what()),
                QStringLiteral("Calibration certificate missing or unreadable, nothing imported: gauge G7 "
                               "(G7.pdf draws more than 100000 characters on its first page: not a "
                               "calibration certificate)"));
        }
    }

    void badCertificates_data() {
        QTest::addColumn<QString>("producer");
        QTest::addColumn<QString>("message");
        // The expected text stops at the opening bracket because the reason that follows is not
        // fixed by this test.
        QTest::newRow("not a PDF") << "text"
                                   << "bad.pdf is not a PDF that can be read (";
        QTest::newRow("no text") << "frame"
                                 << "bad.pdf has no text on its first page";
    }
    void badCertificates() {
        QFETCH(QString, producer);
        QFETCH(QString, message);
        const QString file = path("bad.pdf");
        // Both rows use the same name, so the file of the row before is removed first. A writer
        // that failed silently could otherwise leave the old file to be tested.
        QFile::remove(file);
        if (producer == "frame") {
            QVERIFY(writeCertificateQPdf(file, {}));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The content looks like a certificate, with a label and its value, but has no PDF
            // structure, so it must be refused for its format and not for lacking text.
            f.write("Temp °C:\n21.3\n");
        }
        try {
            CertificatePdf::firstPageLines(file);
            QFAIL("read without complaint");
        } catch (const CertificateError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
        }
    }
};

// Drawing text with QPainter needs the fonts of a GUI application, so the guiless main would not
// do here.
QTEST_MAIN(TestCalibrationFiles)
#include "tst_calibrationFiles.moc"
