#pragma once
// The live graph's points as a CSV file: a header line, then one line per
// point, "time (s),value,unit", reals in the number text form ("nan" where
// the point has no value), CR LF line ends. Written atomically.

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

class GraphExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace GraphExport {

inline const QString CSV_HEADER = QStringLiteral("time (s),value,unit");

QByteArray csv(const std::vector<double>& seconds, const std::vector<double>& values, const QString& unit);
// Throws GraphExportError saying why the file could not be written.
void writeCsv(const QString& path, const std::vector<double>& seconds, const std::vector<double>& values,
              const QString& unit);

} // namespace GraphExport
