/*
 * Turns a workbook's gauge identifiers, and the PDF certificates they name, into pairs of channel
 * records. importFolder drives the work: identifiers takes the names from the cells,
 * createUsefulVariables reads the certificates, and channelRecords converts what each one says. A
 * gauge's position in the list gives its channel, so empty entries are kept at every stage instead
 * of being dropped. A certificate that cannot be read throws and ends the import, while an
 * unusable value or a date cell costs only its own channel and leaves a message in the result.
 */
#include "model/calibration/CalibrationImport.h"

#include "model/calibration/CertificatePdf.h"
#include "model/calibration/WorkbookTemplate.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCalibration, "ostrell.calibration")

namespace CalibrationImport {

const QString CERTIFICATE_FOLDER = QStringLiteral("Calibration Fissuro");
const QString MISSING_CERTIFICATES_TEXT =
    QStringLiteral("Calibration certificate missing or unreadable, nothing imported: %1");
const QString NO_CERTIFICATE_FILE_TEXT = QStringLiteral("no file %1");
const QString NOT_A_FILE_NAME_TEXT = QStringLiteral("the identifier is not a file name");
const QString VALUE_NOT_A_NUMBER_TEXT = QStringLiteral(
    "Channel %1 not imported: gauge %2, the line after \"%3\" reads \"%4\", not a number alone");
const QString RANGE_NOT_KNOWN_TEXT =
    QStringLiteral("Channel %1 not imported: gauge %2, range \"%3\" is not 25, 50 or 100 mm");
const QString DATE_CELL_TEXT = QStringLiteral(
    "Channel %1 not imported: cell %2 holds a date, not a gauge identifier: format the cell as Text and "
    "type the identifier again");

namespace {

const QString GAUGE_TEXT = QStringLiteral("gauge %1 (%2)");
constexpr int QUOTED_LINE_LIMIT = 80;

// Certificate text quoted in a one-line message.
QString quoted(const QString& line) {
    // simplified() folds line breaks and tabs into single spaces, which keeps the message on one
    // line. A text of 100 characters then comes out as its first 80 plus "...", 83 in all.
    QString text = line.simplified();
    if (text.size() > QUOTED_LINE_LIMIT)
        text = text.left(QUOTED_LINE_LIMIT) + QStringLiteral("...");
    return text;
}

// Both slashes are refused on every platform: "12/3" would otherwise look for 3.pdf in a subfolder
// 12. An empty identifier passes, so callers must skip it first.
bool isFileName(const QString& identifier) {
    return !identifier.contains(QLatin1Char('/')) && !identifier.contains(QLatin1Char('\\')) &&
           !identifier.contains(QChar(0)) && identifier != QLatin1String(".") &&
           identifier != QLatin1String("..");
}

} // namespace

QStringList identifiers(const XlsxReader::Cells& cells, QStringList* refusals) {
    QStringList list;
    for (const QString& ref : WorkbookTemplate::IDENTIFIER_CELLS) {
        const XlsxCell cell = cells.value(ref);
        if (cell.isDate) {
            // Each cell adds exactly one entry, so the entries so far plus one give the channel:
            // the third cell finds two entries and reports channel 3.
            if (refusals)
                refusals->append(DATE_CELL_TEXT.arg(list.size() + 1).arg(ref));
            // The empty entry holds the channel's place; without it the gauges below would move up
            // one channel.
            list.append(QString());
            continue;
        }
        list.append(cell.isZeroNumber() ? QString() : cell.text);
    }
    return list;
}

CertificateText::Values searchInCalibrationFile(const QDir& folder, const QString& identifier) {
    if (!isFileName(identifier))
        throw CertificateError(NOT_A_FILE_NAME_TEXT.toStdString());
    // QDir::filePath returns an absolute path unchanged, so the name check has to come before this
    // line.
    const QString path = folder.filePath(identifier + QStringLiteral(".pdf"));
    if (!QFileInfo(path).isFile())
        throw CertificateError(NO_CERTIFICATE_FILE_TEXT.arg(QDir::toNativeSeparators(path)).toStdString());
    return CertificateText::parse(CertificatePdf::firstPageLines(path));
}

GenericParametersList channelRecords(int channel, const QString& identifier,
                                     const CertificateText::Values& values, QString* refusal) {
    // A missing label is only logged: *refusal stays untouched, so the caller shows no message for
    // this channel.
    if (!values.temperature || !values.factor || !values.range) {
        qCInfo(lcCalibration).noquote()
            << "channel" << channel << "gauge" << identifier << "not imported: its certificate lacks a label";
        return {};
    }
    const QString gauge = quoted(identifier);
    const std::pair<QString, QString> numbers[] = {{CertificateText::FACTOR_LABEL, *values.factor},
                                                   {CertificateText::TEMPERATURE_LABEL, *values.temperature}};
    // The first unusable value ends the check, so when both are bad the message names the factor
    // alone.
    for (const auto& [label, value] : numbers) {
        if (!CertificateText::bareNumberText(value)) {
            *refusal = VALUE_NOT_A_NUMBER_TEXT.arg(channel).arg(gauge, label, quoted(value));
            return {};
        }
    }
    const auto range = CertificateText::rangeMillimetres(*values.range);
    if (!range) {
        *refusal = RANGE_NOT_KNOWN_TEXT.arg(channel).arg(gauge, quoted(*values.range));
        return {};
    }

    GenericParameters frequency;
    // Two consecutive numbers per channel, from 0: channel 1 gets 0 and 1, channel 4 gets 6 and 7.
    frequency.configNumber = 2 * channel - 2;
    frequency.channel = channel;
    frequency.type = channelTypeEnum::ANALOGIC;
    frequency.rawUnit = measurementUnitEnum::HERTZ;
    frequency.category = channelCategoryEnum::CTN;
    frequency.powerSupply = PowerSupplyEnum::NO_POWER;
    frequency.conversionType = conversionTypeEnum::EQUATION;
    frequency.conversionUnit = measurementUnitEnum::MILLI_METER;
    frequency.equation.a = NumberValue::real(0.0);
    // A range goes on the wire as the board's range codes do: "50", not "50.0".
    frequency.equation.b = NumberValue::whole(*range);
    // The loop above returned unless both texts were bare numbers, so these dereferences have a
    // value.
    frequency.equation.c = NumberValue::text(*CertificateText::bareNumberText(*values.factor));
    frequency.equation.d = NumberValue::text(*CertificateText::bareNumberText(*values.temperature));
    frequency.extraParameters = {NumberValue::real(WINDOW_MIN_HZ), NumberValue::real(WINDOW_MAX_HZ)};

    // Copied once the frequency record is complete, so the equation, window and channel carry
    // over; the lines below replace only what differs.
    GenericParameters temperature = frequency;
    temperature.configNumber = 2 * channel - 1;
    temperature.rawUnit = measurementUnitEnum::MILLI_OHM;
    temperature.conversionType = conversionTypeEnum::CTN;
    temperature.conversionUnit = measurementUnitEnum::DEGREES_CELSIUS;
    return {frequency, temperature};
}

Result createUsefulVariables(const QStringList& identifiers, const QDir& certificateFolder) {
    QList<CertificateText::Values> certificates;
    QStringList missing;
    // Entries past CHANNELS are ignored, and a shorter list is accepted.
    for (int i = 0; i < CHANNELS && i < identifiers.size(); ++i) {
        const QString& identifier = identifiers.at(i);
        if (identifier.isEmpty()) {
            certificates.append(CertificateText::Values());
            continue;
        }
        try {
            certificates.append(searchInCalibrationFile(certificateFolder, identifier));
        } catch (const CertificateError& e) {
            // The loop goes on after a failure so that one exception can name every bad gauge.
            missing.append(GAUGE_TEXT.arg(quoted(identifier), QString::fromStdString(e.what())));
            certificates.append(CertificateText::Values());
        }
    }
    if (!missing.isEmpty())
        throw CertificatesMissingError(
            MISSING_CERTIFICATES_TEXT.arg(missing.join(QStringLiteral("; "))).toStdString());

    Result result;
    for (int i = 0; i < certificates.size(); ++i) {
        if (identifiers.at(i).isEmpty())
            continue;
        // A fresh string for each channel, or an earlier refusal would be added again for the next
        // one.
        QString refusal;
        result.records += channelRecords(i + 1, identifiers.at(i), certificates.at(i), &refusal);
        if (!refusal.isEmpty())
            result.refusals.append(refusal);
    }
    return result;
}

Result importFolder(const QDir& folder) {
    const XlsxReader::Cells cells = XlsxReader::readActiveSheet(folder.filePath(WorkbookTemplate::FILE_NAME));
    QStringList cellRefusals;
    const QStringList gauges = identifiers(cells, &cellRefusals);
    Result result = createUsefulVariables(gauges, QDir(folder.filePath(CERTIFICATE_FOLDER)));
    // Cell refusals come first, so a date in channel 4 is listed before a bad value in channel 1.
    result.refusals = cellRefusals + result.refusals;
    return result;
}

} // namespace CalibrationImport
