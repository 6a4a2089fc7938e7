#pragma once
// The live graph's points as a CSV file that a spreadsheet opens as it is:
// UTF-8 with a byte-order mark (so a unit such as °C stays intact), a few
// one-cell lines saying what was measured, then a column header and one line
// per point, "time (UTC),time (s),value,unit". Reals are in the number text
// form ("nan" where the point has no value); CR LF line ends. Written
// atomically.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

class GraphExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace GraphExport {

// What a run measured; the same facts head the CSV and title the picture.
struct RunFacts {
    QString boardKind;
    QString devEui;
    QString channel; // "channel 2"
    QDateTime start; // when the run started; written in UTC
    QString unit;    // of the values, may be empty
};

inline const QString CSV_HEADER = QStringLiteral("time (UTC),time (s),value,unit");

// "2024-05-01 12:00:00.250", always in UTC: a form spreadsheets read as a time.
QString utcText(const QDateTime& time);
// The facts, one per line, as "Board: PELORN".
QStringList factLines(const RunFacts& facts);
// "PELORN 0011223344556677, channel 2, started 2024-05-01 12:00:00 UTC"
QString title(const RunFacts& facts);

QByteArray csv(const RunFacts& facts, const std::vector<double>& seconds, const std::vector<double>& values);
// Throws GraphExportError saying why the file could not be written.
void writeCsv(const QString& path, const RunFacts& facts, const std::vector<double>& seconds,
              const std::vector<double>& values);

} // namespace GraphExport
