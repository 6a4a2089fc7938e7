#pragma once
// The calibration workbook the technician fills in: the gauge identifier of
// channels 1 to 4 in B2 to B5 of its active sheet.

#include <QString>
#include <QStringList>

namespace WorkbookTemplate {

extern const QString FILE_NAME;
// Cells of the gauge identifiers, channel 1 first.
extern const QStringList IDENTIFIER_CELLS;

// Writes the template at `path` unless a file is there already; true when
// written. An existing file is never replaced, not even by a race: the
// workbook is written beside it and moved in only where nothing is. Throws
// WorkbookError when the file cannot be written.
bool write(const QString& path);

} // namespace WorkbookTemplate
