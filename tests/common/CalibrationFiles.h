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

// One cell of a workbook to make: "B2" and a text or a number.
struct WorkbookCell {
    QString ref;
    QVariant value;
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
        if (cell.value.type() == QVariant::String)
            worksheet_write_string(sheet, row, column, cell.value.toString().toUtf8().constData(), nullptr);
        else
            worksheet_write_number(sheet, row, column, cell.value.toDouble(), nullptr);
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
