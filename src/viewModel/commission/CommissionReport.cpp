/*
 * Composes the plain-text reports of a board and of a batch, names their files and writes them. A
 * report is gathered as a list of lines and joined at the end with CRLF; oneLine() keeps a value
 * from breaking the line it stands in. The PDF writer splits a board's text at those line ends and
 * reads indents and ": " as layout, so both must be kept. Base names carry no extension.
 */
#include "viewModel/commission/CommissionReport.h"

#include "config/configFileUi.h"
#include "model/link/BoardReplyParser.h"

#include <QDir>
#include <QSaveFile>
#include <QVector>

namespace {
// Counted in UTF-16 units, as left() counts them; a longer text is cut without a mark.
constexpr int MAX_FIELD_CHARS = 300;
constexpr int MAX_NAME_CHARS = 40;

QString orNone(const QString& text) {
    return text.isEmpty() ? QStringLiteral("none") : CommissionReport::oneLine(text);
}

// ASCII letters, digits and hyphens pass; a run of anything else becomes one hyphen, so
// "/dev/ttyUSB0" gives "-dev-ttyUSB0" and "a: b" gives "a-b". Only an empty text gives an empty
// part.
QString fileNamePart(const QString& text) {
    QString out;
    for (const QChar c : text.left(MAX_NAME_CHARS))
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-'))
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    return out;
}

// Hyphens in the time too, as Windows file names cannot hold a colon. The precision is one second,
// so two records of one board get different names only if they started in different seconds.
QString stamp(const QDateTime& at) {
    return at.isValid() ? at.toTimeZone(LOCAL_TIMEZONE()).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
                        : QStringLiteral("undated");
}

// The two-space indent tells the PDF writer that this is a row, not a section caption: "
// Firmware: failed (no image)".
QString stepLine(const char* caption, const StepRecord& step) {
    QString line = QStringLiteral("  %1: %2").arg(QLatin1String(caption), stepOutcomeName(step.outcome));
    if (!step.detail.isEmpty())
        line += QStringLiteral(" (") + CommissionReport::oneLine(step.detail) + QLatin1Char(')');
    return line;
}

QString crlf(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
} // namespace

int CommissionSummary::passedCount() const {
    int n = 0;
    for (const BoardCommissionRecord& b : boards)
        n += b.passed() ? 1 : 0;
    return n;
}

namespace CommissionReport {

QString oneLine(const QString& text) {
    QString out;
    const QVector<uint> codePoints = text.left(MAX_FIELD_CHARS).toUcs4();
    for (uint c : codePoints) {
        const QChar::Category category = QChar::category(c);
        // isPrint() accepts separators, so the Unicode line and paragraph separators are excluded
        // by name; a viewer may break the line at them.
        if (QChar::isPrint(c) && category != QChar::Separator_Line && category != QChar::Separator_Paragraph)
            out += QString::fromUcs4(&c, 1);
        else
            out += QLatin1Char('?');
    }
    return out;
}

QString localTime(const QDateTime& at) {
    return at.isValid() ? at.toTimeZone(LOCAL_TIMEZONE()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : QStringLiteral("none");
}

QString boardResultText(const BoardCommissionRecord& board) {
    // passed() is asked first; of the rest, one stopped step makes the board STOPPED even if
    // another step failed.
    if (board.passed())
        return QStringLiteral("PASSED");
    return board.stopped() ? QStringLiteral("STOPPED") : QStringLiteral("FAILED");
}

QString firmwareText(const BoardCommissionRecord& board) {
    // An update that ends on the same version shows it once, a changed one as "1.2 -> 1.3". The
    // text is empty when no version was recorded, which the text summary prints as "none".
    if (board.updated && board.firmwareAfter != board.firmwareBefore)
        return QStringLiteral("%1 -> %2").arg(oneLine(board.firmwareBefore), oneLine(board.firmwareAfter));
    return oneLine(board.firmwareBefore);
}

QString boardText(const BoardCommissionRecord& board) {
    QStringList lines;
    const auto line = [&](const char* caption, const QString& value) {
        lines.append(QLatin1String(caption) + QStringLiteral(": ") + value);
    };
    lines.append(QStringLiteral("Board commissioning report"));
    line("Result", boardResultText(board));
    line("Port", orNone(board.port));
    line("Board kind", orNone(board.kind));
    line("DevEUI", orNone(board.devEui));
    line("PCB revision", orNone(board.identity ? board.identity->PCB_revision : QString()));
    line("Started", localTime(board.startedAt));
    line("Ended", localTime(board.endedAt));
    lines.append(QString());
    lines.append(QStringLiteral("Steps"));
    lines.append(stepLine("Identity", board.identityStep));
    lines.append(stepLine("Firmware", board.firmwareStep));
    lines.append(stepLine("Configuration", board.configStep));
    lines.append(stepLine("Device check", board.checkStep));
    lines.append(QString());
    lines.append(QStringLiteral("Firmware"));
    line("  Before", orNone(board.firmwareBefore));
    line("  After", orNone(board.firmwareAfter));
    line("  Image chosen", orNone(board.imageChosen));
    line("  Updated", board.updated ? QStringLiteral("yes") : QStringLiteral("no"));
    lines.append(QString());
    lines.append(QStringLiteral("Configuration"));
    line("  Verified", board.configVerifiedText());
    if (board.config) {
        line("  File", orNone(board.config->fileName()));
        line("  SHA-256", board.config->sha256);
        line("  Period written", QStringLiteral("%1 min").arg(board.config->config.periodMinutes));
        // Taken from the file, whatever the board accepted of it. The read-back below is printed
        // with the same function, so the two lists can be compared line by line.
        lines.append(QStringLiteral("  Records written:"));
        for (const GenericParameters& p : board.config->config.channels)
            lines.append(QStringLiteral("    ") +
                         oneLine(QString::fromUtf8(BoardReply::writeConfigCommand(p))));
    }
    if (board.configOutcome) {
        const ConfigApplyOutcome& o = *board.configOutcome;
        line("  Records the board took", QString::number(o.write.recordsWritten));
        line("  Period read back", QStringLiteral("%1 min").arg(o.periodReadMinutes));
        lines.append(QStringLiteral("  Records read back:"));
        for (const GenericParameters& p : o.readBack)
            lines.append(QStringLiteral("    ") +
                         oneLine(QString::fromUtf8(BoardReply::writeConfigCommand(p))));
        // Faults of the write and of the read-back are listed together, and "none" needs both to
        // be empty.
        const QStringList problems = ConfigApplyTexts::failures(o.write) + o.differences;
        if (problems.isEmpty())
            lines.append(QStringLiteral("  Differences: none"));
        for (const QString& d : problems)
            lines.append(QStringLiteral("  Difference: ") + oneLine(d));
    }
    lines.append(QString());
    // The check's own report is appended to finished text, so crlf() is applied first to end the
    // last line. Without a result, a short section with the verdict takes its place.
    if (board.check)
        return crlf(lines) + DeviceCheckReport::text(*board.check);
    lines.append(QStringLiteral("Device check report"));
    line("Verdict", board.roadVerdictText());
    return crlf(lines);
}

QString summaryText(const CommissionSummary& summary) {
    QStringList lines;
    lines.append(QStringLiteral("Commissioning summary"));
    lines.append(QStringLiteral("Date: ") + localTime(summary.startedAt));
    lines.append(QStringLiteral("Ended: ") + localTime(summary.endedAt));
    lines.append(QStringLiteral("Boards: %1, passed %2, failed %3%4")
                     .arg(summary.boards.size())
                     .arg(summary.passedCount())
                     .arg(summary.boards.size() - summary.passedCount())
                     .arg(summary.interrupted ? QStringLiteral(" (interrupted)") : QString()));
    lines.append(QString());
    lines.append(QStringLiteral("Configuration files"));
    if (summary.configs.isEmpty())
        lines.append(QStringLiteral("  none"));
    // All three values go into one arg() call, which replaces in a single pass, so a file name
    // that contains "%3" is printed as it is.
    for (const CommissionConfigFile& c : summary.configs)
        lines.append(QStringLiteral("  %1  %2  SHA-256 %3").arg(c.kind, oneLine(c.fileName()), c.sha256));
    lines.append(QStringLiteral("Firmware: ") +
                 (summary.programFolder.isEmpty()
                      ? QStringLiteral("not checked")
                      : QStringLiteral("checked against %1%2")
                            .arg(oneLine(QDir::toNativeSeparators(summary.programFolder)),
                                 summary.update ? QStringLiteral(", updated when newer") : QString())));
    lines.append(QStringLiteral("Device check: ") +
                 (summary.check ? QStringLiteral("run") : QStringLiteral("not run")));
    lines.append(QString());

    const QStringList header{
        QStringLiteral("Result"),   QStringLiteral("DevEUI"), QStringLiteral("Kind"),
        QStringLiteral("Firmware"), QStringLiteral("Config"), QStringLiteral("Road verdict"),
        QStringLiteral("RSSI"),     QStringLiteral("SNR"),    QStringLiteral("Port")};
    // The titles are a row like the others, so they count in the widths. A row may not have more
    // cells than header, which sizes widths.
    QList<QStringList> rows{header};
    for (const BoardCommissionRecord& b : summary.boards)
        rows.append({boardResultText(b), orNone(b.devEui), b.kind, orNone(firmwareText(b)),
                     b.configVerifiedText(), b.roadVerdictText(), b.rssiText(), b.snrText(),
                     oneLine(QDir::toNativeSeparators(b.port))});
    QVector<int> widths(header.size(), 0);
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], static_cast<int>(row.at(i).size()));
    for (const QStringList& row : rows) {
        QStringList cells;
        // With "STOPPED" in the column, "PASSED" is padded to 7 characters and two spaces follow.
        // The last cell is not padded, so no blanks are added at the line's end.
        for (int i = 0; i < row.size(); ++i)
            cells.append(i + 1 < row.size() ? row.at(i).leftJustified(widths[i]) : row.at(i));
        lines.append(cells.join(QStringLiteral("  ")));
    }

    bool anyFailure = false;
    for (const BoardCommissionRecord& b : summary.boards) {
        if (b.passed())
            continue;
        if (!anyFailure) {
            lines.append(QString());
            lines.append(QStringLiteral("Failures"));
            anyFailure = true;
        }
        for (CommissionStep s : ALL_COMMISSION_STEPS) {
            const StepRecord& r = b.step(s);
            if (r.outcome == StepOutcome::FAILED || r.outcome == StepOutcome::STOPPED)
                lines.append(QStringLiteral("  %1 (%2): %3 %4: %5")
                                 .arg(orNone(b.devEui), oneLine(QDir::toNativeSeparators(b.port)),
                                      commissionStepName(s), stepOutcomeName(r.outcome), orNone(r.detail)));
        }
    }
    return crlf(lines);
}

QString boardBaseName(const BoardCommissionRecord& board) {
    // A board whose DevEUI is not known is named by its port, and by "unknown" only when both are
    // empty.
    const QString who = fileNamePart(board.devEui.isEmpty() ? board.port : board.devEui);
    return QStringLiteral("commission_%1_%2")
        .arg(who.isEmpty() ? QStringLiteral("unknown") : who, stamp(board.startedAt));
}

QString summaryBaseName(const CommissionSummary& summary) {
    return QStringLiteral("commission-summary_") + stamp(summary.startedAt);
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QDir dir(folder);
    // An empty folder would mean the current directory to QDir, so it is refused. mkpath(".")
    // makes the folder with its parents and succeeds when it already exists.
    if (folder.isEmpty() || !dir.mkpath(QStringLiteral(".")))
        throw CommissionReportError(QStringLiteral("the folder %1 cannot be made")
                                        .arg(QDir::toNativeSeparators(folder))
                                        .toStdString());
    const QString path = dir.filePath(name);
    QSaveFile file(path);
    // Tested in this order: a short write skips commit(), so the unfinished file is discarded and
    // a file already at path is left untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw CommissionReportError(QStringLiteral("%1 cannot be written: %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString())
                                        .toStdString());
    return path;
}

} // namespace CommissionReport
