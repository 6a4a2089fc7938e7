#pragma once
// A board's configuration kept in a file, to commission many boards alike:
// the board kind and PCB revision it was made for, the acquisition period and
// the channel records as Send Config writes them. JSON with a format version;
// codes are JSON integers, coefficients and extra parameters their text as it
// goes on the wire ("25", "25.0", "1e-05"), so a record comes back exactly.
//
// Files come from outside: read strictly, capped in size, and every refusal is
// a SavedConfigurationError whose text says what is wrong for the user.

#include "config/BoardSendingProtocol.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

struct SavedConfiguration {
    static constexpr int FORMAT_VERSION = 1;
    // Far above any real configuration (a few records of a few hundred bytes).
    static constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;
    static constexpr int MAX_RECORDS = 64;
    static constexpr int MAX_EXTRA_PARAMETERS = 16;

    QString boardKind;
    QString pcbRevision;
    int periodMinutes = 0; // one of ACQUISITION_FREQ_POSSIBILITIES
    GenericParametersList channels;
};

// what() is the reason, for the user: "format version 2 is not known".
class SavedConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace SavedConfigurationFile {

QByteArray toJson(const SavedConfiguration& config);
SavedConfiguration fromJson(const QByteArray& json);

// Read back, every code, channel and number is checked against what a board
// of the file's kind and PCB revision takes. Written atomically after the
// same check: a failed save leaves any earlier file as it was.
void save(const QString& path, const SavedConfiguration& config);
SavedConfiguration load(const QString& path);

// Empty when the file was made for this board kind and PCB revision;
// otherwise why it is refused, naming both.
QString mismatch(const SavedConfiguration& config, const QString& boardKind, const QString& pcbRevision);

} // namespace SavedConfigurationFile
