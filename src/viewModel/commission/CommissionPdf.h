#pragma once
// The commissioning reports as PDF, drawn with Qt's own PDF writer: the
// batch summary a technician hands to the client (the boards in a table,
// failures marked, the date, the configuration files with their checksums)
// and one page per board. Needs QtGui and a QGuiApplication (fonts); kept in
// the commission library so no other library links QtGui.

#include "viewModel/commission/CommissionReport.h"

#include <QString>

namespace CommissionPdf {

// Write the PDF to path atomically; throw CommissionReportError on failure.
void writeSummary(const CommissionSummary& summary, const QString& path);
void writeBoard(const BoardCommissionRecord& board, const QString& path);

} // namespace CommissionPdf
