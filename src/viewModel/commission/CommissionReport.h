#pragma once
// The reports of a commissioning batch: one per board (the device check's
// report extended with the identity, the firmware before and after, the
// configuration written and what the board read back) and one summary for the
// batch, each as plain text (UTF-8, CR LF, written atomically) and as a PDF
// (CommissionPdf). Text from boards and services is written on one line
// each, control characters replaced.

#include "viewModel/commission/CommissionRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class CommissionReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommissionSummary {
    QDateTime startedAt;
    QDateTime endedAt;
    QList<CommissionConfigFile> configs;
    QString programFolder;
    bool update = false;
    bool check = false;
    // Ctrl-C ended the batch.
    bool interrupted = false;
    QList<BoardCommissionRecord> boards;

    int passedCount() const;
};

namespace CommissionReport {

// Outside text on one line, cut to a sane length.
QString oneLine(const QString& text);
// "yyyy-MM-dd HH:mm:ss" in local time, or "none".
QString localTime(const QDateTime& at);
// "PASSED", "FAILED" or "STOPPED".
QString boardResultText(const BoardCommissionRecord& board);
// The firmware column: "1.2", or "1.2 -> 1.3" after an update.
QString firmwareText(const BoardCommissionRecord& board);

QString boardText(const BoardCommissionRecord& board);
QString summaryText(const CommissionSummary& summary);

// "commission_<DevEUI or port>_<yyyy-MM-dd_HH-mm-ss>" and
// "commission-summary_<yyyy-MM-dd_HH-mm-ss>", without extension; letters,
// digits, '-', '_' only.
QString boardBaseName(const BoardCommissionRecord& board);
QString summaryBaseName(const CommissionSummary& summary);

// Writes bytes atomically into folder (made when missing); returns the path.
// Throws CommissionReportError saying why it could not.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

} // namespace CommissionReport
