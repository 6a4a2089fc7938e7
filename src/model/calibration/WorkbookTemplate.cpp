/*
 * Creates the workbook in three steps: a temporary file reserves a free name in the target's
 * folder, libxlsxwriter writes the labels to that path, and a rename gives the file its final
 * name. A half-written workbook therefore does not show up under the final name. Once the name is
 * reserved, each failure has to remove the temporary file itself.
 */
#include "model/calibration/WorkbookTemplate.h"

#include "model/calibration/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace WorkbookTemplate {

const QString FILE_NAME = QStringLiteral("idInclino.xlsx");
const QStringList IDENTIFIER_CELLS = {QStringLiteral("B2"), QStringLiteral("B3"), QStringLiteral("B4"),
                                      QStringLiteral("B5")};

namespace {

const QString WRITE_FAILED_TEXT = QStringLiteral("%1 cannot be written: %2");

struct TemplateCell {
    lxw_row_t row; // from 0
    lxw_col_t column;
    const char* text;
};

// Rows and columns count from 0, so {0, 1} is B1 and {1, 0} is A2: "1:" to "4:" stand left of the
// cells in IDENTIFIER_CELLS.
const TemplateCell CELLS[] = {
    {0, 1, "ID Inclino par channel:"}, {1, 0, "1:"}, {2, 0, "2:"}, {3, 0, "3:"}, {4, 0, "4:"},
};

[[noreturn]] void fail(const QString& path, const QString& why) {
    throw WorkbookError(WRITE_FAILED_TEXT.arg(QDir::toNativeSeparators(path), why).toStdString());
}

} // namespace

bool write(const QString& path) {
    if (QFileInfo::exists(path))
        return false;
    const QFileInfo target(path);
    // Only its name is taken here: libxlsxwriter writes the file itself.
    QString temporary;
    {
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                               QStringLiteral(".XXXXXX"));
        if (!reserve.open())
            fail(path, reserve.errorString());
        temporary = reserve.fileName();
        // A temporary file is private to its owner; the workbook is not.
        reserve.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther);
        // Without this the end of the block would delete the file and give up the reserved name.
        reserve.setAutoRemove(false);
    }
    const QByteArray encodedPath = QFile::encodeName(temporary);
    lxw_workbook* workbook = workbook_new(encodedPath.constData());
    if (!workbook) {
        QFile::remove(temporary);
        fail(path, QStringLiteral("the workbook cannot be created"));
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // A missing sheet becomes an error code, not an early exit, so that workbook_close still runs.
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (const TemplateCell& cell : CELLS)
        if (error == LXW_NO_ERROR)
            error = worksheet_write_string(sheet, cell.row, cell.column, cell.text, nullptr);
    // Closing writes the file and frees the workbook, whatever happened before.
    const lxw_error closed = workbook_close(workbook);
    // The first error is the one reported; the result of closing counts when the cells went in
    // without one.
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporary);
        fail(path, QString::fromUtf8(lxw_strerror(error)));
    }
    // QFile::rename never replaces a file that exists.
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        // A file that turned up since the check at the top gives the same answer as one found
        // there.
        if (QFileInfo::exists(path))
            return false;
        fail(path, QStringLiteral("the file cannot be moved into place"));
    }
    return true;
}

} // namespace WorkbookTemplate
