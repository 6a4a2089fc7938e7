#pragma once
// Calibration workbooks and certificates made at test time by real
// producers: libxlsxwriter and Python's openpyxl for workbooks, Ghostscript
// (a PostScript page through ps2pdf) for certificates; tests that link
// QtGui make certificates with QPdfWriter too.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest>
#include <algorithm>
#include <xlsxwriter.h>

// One cell of a workbook to make: "B2" and a text or a number, and for
// libxlsxwriter a number format: a built-in one by its index ("14") or a
// format code ("d-mmm").
struct WorkbookCell {
    QString ref;
    QVariant value;
    QString numberFormat = {};
};
using WorkbookCells = QList<WorkbookCell>;

Q_DECLARE_METATYPE(WorkbookCells)

// The workbook written by libxlsxwriter: texts as shared strings, or with
// inlineStrings as inline strings (its constant-memory mode writes them so).
inline bool writeWorkbookXlsxwriter(const QString& path, const WorkbookCells& cells,
                                    bool inlineStrings = false) {
    lxw_workbook_options options = {};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // Constant-memory mode writes rows in order.
    WorkbookCells sorted = cells;
    std::sort(sorted.begin(), sorted.end(), [](const WorkbookCell& a, const WorkbookCell& b) {
        return a.ref.mid(1).toInt() != b.ref.mid(1).toInt() ? a.ref.mid(1).toInt() < b.ref.mid(1).toInt()
                                                            : a.ref < b.ref;
    });
    for (const WorkbookCell& cell : sorted) {
        const lxw_row_t row = static_cast<lxw_row_t>(cell.ref.mid(1).toInt() - 1);
        const lxw_col_t column = static_cast<lxw_col_t>(cell.ref.at(0).unicode() - 'A');
        lxw_format* format = nullptr;
        if (!cell.numberFormat.isEmpty()) {
            format = workbook_add_format(book);
            bool builtIn = false;
            const int index = cell.numberFormat.toInt(&builtIn);
            if (builtIn)
                format_set_num_format_index(format, static_cast<uint8_t>(index));
            else
                format_set_num_format(format, cell.numberFormat.toUtf8().constData());
        }
        if (cell.value.type() == QVariant::String)
            worksheet_write_string(sheet, row, column, cell.value.toString().toUtf8().constData(), format);
        else
            worksheet_write_number(sheet, row, column, cell.value.toDouble(), format);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// A Python 3 that has openpyxl (the one on PATH may be another install).
inline QString pythonWithOpenpyxl() {
    for (const QString& python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return {};
}

// The workbook written by openpyxl. With activeSecond, a first sheet holds
// decoys in the same cells and the second sheet, holding `cells`, is made
// the active one.
inline bool writeWorkbookOpenpyxl(const QString& path, const WorkbookCells& cells,
                                  bool activeSecond = false) {
    const QString python = pythonWithOpenpyxl();
    if (python.isEmpty()) {
        qWarning("no python3 with openpyxl: scripts/install-deps.sh installs python3-openpyxl");
        return false;
    }
    static const char* script = "import sys, json, openpyxl\n"
                                "book = openpyxl.Workbook()\n"
                                "sheet = book.active\n"
                                "if sys.argv[3] == '1':\n"
                                "    for r in range(1, 6): sheet.cell(row=r, column=2, value='decoy')\n"
                                "    sheet = book.create_sheet('Gauges')\n"
                                "    book.active = 1\n"
                                "for ref, value in json.loads(sys.argv[2]): sheet[ref] = value\n"
                                "book.save(sys.argv[1])\n";
    // Cells travel as JSON in an argument, so no text can break the script.
    QJsonArray list;
    for (const WorkbookCell& cell : cells)
        list.append(QJsonArray{cell.ref, QJsonValue::fromVariant(cell.value)});
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path,
                     QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)),
                     activeSecond ? QStringLiteral("1") : QStringLiteral("0")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << "openpyxl failed:" << p.readAllStandardError();
        return false;
    }
    return true;
}

// A one-page certificate with one line of text per entry, written by
// Ghostscript from PostScript (Latin-1 text, so "°" goes through).
inline bool writeCertificatePs2pdf(const QString& path, const QStringList& lines) {
    QByteArray ps = "%!PS\n"
                    "/Helvetica findfont dup length dict begin\n"
                    "{1 index /FID ne {def} {pop pop} ifelse} forall\n"
                    "/Encoding ISOLatin1Encoding def currentdict end\n"
                    "/Helvetica-Latin1 exch definefont pop\n"
                    "/Helvetica-Latin1 findfont 12 scalefont setfont\n";
    int y = 760;
    for (const QString& line : lines) {
        QByteArray text;
        for (const char c : line.toLatin1()) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '(' || c == ')' || c == '\\')
                text += '\\' + QByteArray(1, c);
            else if (u < 32 || u > 126)
                text += '\\' + QByteArray::number(u, 8).rightJustified(3, '0');
            else
                text += c;
        }
        ps += "72 " + QByteArray::number(y) + " moveto (" + text + ") show\n";
        y -= 24;
    }
    ps += "showpage\n";
    QProcess p;
    p.start(QStringLiteral("ps2pdf"), {QStringLiteral("-"), path});
    if (!p.waitForStarted(30000)) {
        qWarning("ps2pdf does not start: scripts/install-deps.sh installs ghostscript");
        return false;
    }
    p.write(ps);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << "ps2pdf failed:" << p.readAllStandardError();
        return false;
    }
    return true;
}

// A certificate's lines with the three labels on lines of their own.
inline QStringList certificateLines(const QString& temperature, const QString& factor, const QString& range) {
    return {QStringLiteral("Calibration Certificate"),
            QStringLiteral("Temp °C:"),
            temperature,
            QStringLiteral("Linear Factor (K)"),
            factor,
            QStringLiteral("Range:"),
            range};
}

// A PDF written by hand: object n + 1 is objects[n], the first the catalogue;
// the cross-reference table is computed, so MuPDF reads it without repair.
inline QByteArray handWrittenPdf(const QList<QByteArray>& objects) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A stream object: its dictionary entries and its bytes.
inline QByteArray pdfStream(const QByteArray& entries, const QByteArray& bytes) {
    return "<< " + entries + " /Length " + QByteArray::number(bytes.size()) + " >>\nstream\n" + bytes +
           "\nendstream";
}

// A page that draws form X `fanOut` times; X draws form Y `fanOut` times;
// Y's content is `leaf`, with font F1. A few kilobytes that expand to
// fanOut * fanOut times the leaf.
inline QByteArray nestedFormsPdf(int fanOut, const QByteArray& leaf) {
    const QByteArray draws = QByteArray("/X Do ").repeated(fanOut);
    QByteArray drawsY = QByteArray("/Y Do ").repeated(fanOut);
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792]";
    return handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
        "/XObject << /X 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        pdfStream(form + " /Resources << /XObject << /Y 7 0 R >> /Font << /F1 4 0 R >> >>", drawsY),
        pdfStream("", draws),
        pdfStream(form + " /Resources << /Font << /F1 4 0 R >> >>", leaf),
    });
}

// One page whose content stream is `content` compressed with Flate.
inline QByteArray flatePagePdf(const QByteArray& content) {
    // qCompress puts the length in front of a zlib stream.
    const QByteArray flate = qCompress(content, 9).mid(4);
    return handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        pdfStream("/Filter /FlateDecode", flate),
    });
}
