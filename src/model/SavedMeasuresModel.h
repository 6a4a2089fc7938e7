#pragma once
// Decoding of the external-flash dump into the saved-measures text file.
//
// A dump line is "size, timestamp, payload" (decimal, seconds since the
// epoch, hexadecimal bytes). Sumbra payloads have a fixed 20-byte layout;
// every other board stores typed items (CayenneProtocolModel). Each kept
// line becomes one file line: UTC time, three "NA" fields, the DevEUI, then
// channel, unit and value of each decoded item. The file is Windows-1252 with
// CR LF line ends and is written atomically, so a failed save leaves nothing.
//
// Failures: a malformed kept line throws ProtocolError naming the line and
// the fault; a file that cannot be written throws std::runtime_error.

#include "config/BoardSendingProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcSavedMeasures)

namespace SavedMeasuresModel {

// Tilt X, Y, Z (degrees, 4 decimals), temperature (2 decimals) and frame
// number of a Sumbra frame, all on channel 0; no list under 20 bytes.
std::optional<QList<CayenneFormat>> process_sumbra_bytes(const QByteArray& byte_data);

// Typed payload of the other boards; no list when cut short.
std::optional<QList<CayenneFormat>> process_cayenne_bytes(const QByteArray& bytes_data);

// One file line, without its line end.
QString formatForTxtFiles(const QList<CayenneFormat>& dataList, const QString& devEui,
                          const QString& timestamp);

// "yyyy-MM-dd HH:mm:ss+0000" in UTC. Throws std::out_of_range outside the
// years 1 to 9999.
QString utcTimeText(qint64 secondsSinceEpoch);

// One dump line (without its line feed; a trailing carriage return is
// ignored). No record for a line that is not a frame: not exactly three
// fields, or a field of letters only. lineNumber (from 1) goes into the
// failure text.
std::optional<ExternalFlashFormat> parseDumpLine(const QByteArray& line, int lineNumber);

// "2024-05-01 14h03m09s - 0011223344556677.txt"; characters that would
// leave the folder or are not allowed in a file name become "_".
QString savedFileName(const QDateTime& localNow, const QString& devEui);

struct SaveResult {
    QString path;              // native separators; empty when there was nothing to save
    int linesWritten = 0;      // frames written, one line each
    int undecodableFrames = 0; // written with time and DevEUI but no values
};

// The whole job: parse the dump (UTF-8 text), decode every frame for the
// board kind, and write the file named from localNow and devEui in folder,
// replacing a file of that name. No file when no line is a frame.
SaveResult saveDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                    const QString& folder, const QDateTime& localNow);
// The same into a file path chosen by the caller.
SaveResult saveDumpToFile(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                          const QString& path);

} // namespace SavedMeasuresModel
