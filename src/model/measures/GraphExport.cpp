#include "model/measures/GraphExport.h"

#include "text/NumberText.h"

#include <QSaveFile>
#include <algorithm>

namespace {
// A unit text with a comma, a quote or a line end is quoted, its quotes doubled.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

namespace GraphExport {

QByteArray csv(const std::vector<double>& seconds, const std::vector<double>& values, const QString& unit) {
    const QByteArray unitField = csvField(unit).toUtf8();
    QByteArray out = CSV_HEADER.toUtf8() + "\r\n";
    const size_t count = std::min(seconds.size(), values.size());
    for (size_t i = 0; i < count; ++i) {
        out += QByteArray::fromStdString(numberText(seconds[i]));
        out += ',';
        out += QByteArray::fromStdString(numberText(values[i]));
        out += ',';
        out += unitField;
        out += "\r\n";
    }
    return out;
}

void writeCsv(const QString& path, const std::vector<double>& seconds, const std::vector<double>& values,
              const QString& unit) {
    QSaveFile file(path);
    const QByteArray text = csv(seconds, values, unit);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw GraphExportError(
            QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()).toStdString());
}

} // namespace GraphExport
