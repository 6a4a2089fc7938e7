#pragma once
// Channel records of crack meters built from their calibration certificates.
// The workbook names the gauge of channels 1 to 4; each gauge's certificate
// is "<identifier>.pdf" in the certificate folder; each gauge gives two
// records, a frequency record (the millimetre equation) and a temperature
// record. The records only fill an editor: K and T stay the certificate's
// texts (decimal comma) until the editor reads them as numbers.

#include "config/BoardSendingProtocol.h"
#include "model/calibration/CertificateText.h"
#include "model/calibration/XlsxReader.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Certificates missing or unreadable; what() names every such gauge.
class CertificatesMissingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace CalibrationImport {

extern const QString CERTIFICATE_FOLDER;
extern const QString MISSING_CERTIFICATES_TEXT; // %1 each gauge and why, "; " between
extern const QString NO_CERTIFICATE_FILE_TEXT;  // %1 file path
extern const QString NOT_A_FILE_NAME_TEXT;      // an identifier that would leave the folder
extern const QString VALUE_NOT_A_NUMBER_TEXT;   // %1 channel, %2 gauge, %3 label, %4 line
extern const QString RANGE_NOT_KNOWN_TEXT;      // %1 channel, %2 gauge, %3 line
extern const QString DATE_CELL_TEXT;            // %1 channel, %2 cell

inline constexpr int CHANNELS = 4;
inline constexpr double WINDOW_MIN_HZ = 1650.0;
inline constexpr double WINDOW_MAX_HZ = 2700.0;

// The gauge identifiers of channels 1 to 4 from cells B2 to B5: the cell's
// text, empty for an empty cell and for the number 0. A cell that holds a
// date is no identifier (Excel turns "3-12" into 45296): empty, with a
// refusal naming the cell added to *refusals.
QStringList identifiers(const XlsxReader::Cells& cells, QStringList* refusals = nullptr);

// T, K and range of a gauge's certificate in `folder`. Throws
// CertificateError when the file is missing or cannot be read.
CertificateText::Values searchInCalibrationFile(const QDir& folder, const QString& identifier);

// The two records of channel `channel` (1 to 4). None when a label is
// missing; none and *refusal set when a value cannot be used.
GenericParametersList channelRecords(int channel, const QString& identifier,
                                     const CertificateText::Values& values, QString* refusal);

struct Result {
    GenericParametersList records;
    // One message per channel refused, naming the gauge and the text.
    QStringList refusals;
};

// Records of every channel whose identifier is not empty, channel order.
// Every certificate is read before any record counts: a missing or
// unreadable one throws CertificatesMissingError naming them all.
Result createUsefulVariables(const QStringList& identifiers, const QDir& certificateFolder);

// The workbook in `folder` read and its gauges imported from the
// certificate folder beside it. Throws WorkbookError or
// CertificatesMissingError.
Result importFolder(const QDir& folder);

} // namespace CalibrationImport
