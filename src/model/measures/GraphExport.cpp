/*
 * Builds the CSV text of a run in memory and writes it out in one go. csv puts the facts first,
 * then the column header and a row per point; writeCsv passes the result to a QSaveFile, which
 * replaces the target only on commit. The fact lines, the title and the rows all convert the start
 * time to UTC.
 */
#include "model/measures/GraphExport.h"

#include "text/NumberText.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {
// A field with a comma, a quote or a line end is quoted, its quotes doubled.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added: 3" pipe becomes "3"" pipe".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

const QByteArray UTF8_BOM = QByteArrayLiteral("\xEF\xBB\xBF");
} // namespace

namespace GraphExport {

QString utcText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QStringList factLines(const RunFacts& facts) {
    // One cell each, with its name in it: a spreadsheet keeps a DevEUI of
    // digits as text instead of turning it into a number.
    return {QStringLiteral("Board: ") + facts.boardKind, QStringLiteral("DevEUI: ") + facts.devEui,
            QStringLiteral("Channel: ") + facts.channel +
                (facts.unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(facts.unit)),
            QStringLiteral("Start (UTC): ") + utcText(facts.start)};
}

QString title(const RunFacts& facts) {
    return QStringLiteral("%1 %2, %3, started %4 UTC")
        .arg(facts.boardKind, facts.devEui, facts.channel,
             facts.start.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QByteArray csv(const RunFacts& facts, const std::vector<double>& seconds, const std::vector<double>& values) {
    QByteArray out = UTF8_BOM;
    for (const QString& line : factLines(facts))
        out += csvField(line).toUtf8() + "\r\n";
    // The header goes in without csvField, as its commas are the column separators.
    out += CSV_HEADER.toUtf8() + "\r\n";
    // The unit is the same in each row, so it is quoted and encoded once.
    const QByteArray unitField = csvField(facts.unit).toUtf8();
    const QDateTime startUtc = facts.start.toUTC();
    // With lists of different lengths, the surplus of the longer one is left out.
    const size_t count = std::min(seconds.size(), values.size());
    for (size_t i = 0; i < count; ++i) {
        const double s = seconds[i];
        // 0.25 s adds 250 ms to the start. NaN or infinity has no meaningful rounding to an
        // integer, so the time cell stays empty, but the row is kept.
        out +=
            std::isfinite(s) ? utcText(startUtc.addMSecs(std::llround(s * 1000.0))).toUtf8() : QByteArray();
        out += ',';
        out += QByteArray::fromStdString(numberText(s));
        out += ',';
        out += QByteArray::fromStdString(numberText(values[i]));
        out += ',';
        out += unitField;
        out += "\r\n";
    }
    return out;
}

void writeCsv(const QString& path, const RunFacts& facts, const std::vector<double>& seconds,
              const std::vector<double>& values) {
    QSaveFile file(path);
    const QByteArray text = csv(facts, seconds, values);
    // The steps run in this order and stop at the first failure. Without a successful commit the
    // QSaveFile drops its temporary file and an earlier export stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw GraphExportError(
            QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()).toStdString());
}

} // namespace GraphExport
