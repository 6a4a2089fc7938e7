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
// A dump is never lost once read: when the file cannot be made (a malformed
// line, a folder that cannot be created or written), the dump text is kept
// as received in a file of its own, for `ostrell-cli decode` to redo the save.
// What the decoder could not read (unknown unit codes, cut-short payloads) is
// counted over the whole dump and reported once by the caller.

#include "config/BoardSendingProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <exception>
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

// One frame as read from its dump line: the fields of ExternalFlashFormat,
// with the size as the 64-bit number the boards may write.
struct DumpFrame {
    qint64 size = 0;
    QString timestamp; // UTC, formatted as utcTimeText gives it
    QByteArray payload;
};

// One dump line (without its line feed; a trailing carriage return is
// ignored). No record for a line that is not a frame: not exactly three
// fields, or a field of letters only. A frame line whose fields are malformed
// throws ProtocolError; lineNumber (from 1) goes into its text.
std::optional<DumpFrame> parseDumpLine(const QByteArray& line, int lineNumber);

// "2024-05-01 14h03m09s - 0011223344556677.txt"; characters that would
// leave the folder or are not allowed in a file name become "_".
QString savedFileName(const QDateTime& localNow, const QString& devEui);

struct SaveResult {
    QString path;                   // native separators; empty when nothing was saved
    int linesWritten = 0;           // frames written, one line each
    int undecodableFrames = 0;      // cut short: written with time and DevEUI but no values
    int framesWithUnknownUnits = 0; // frames holding items of a unit code the decoder does not know
    int unknownUnitItems = 0;       // those items, written as UNKNOWN with the value nan
    QList<int> unknownUnitCodes;    // their codes, ascending
    bool folderCreated = false;     // the folder was missing and has been made

    // Set when the file could not be made; nothing was written to it then.
    // Rethrow it to report the failure.
    std::exception_ptr failure;
    // After a failure of saveDump, the file holding the dump text as it was
    // received (native separators); empty when it could not be kept either.
    QString rawDumpPath;

    // One console line with the counts above, or nothing when every frame
    // decoded cleanly.
    QString decodingSummary() const;
};

// The whole job: parse the dump (UTF-8 text), decode every frame for the
// board kind, and write the file named from localNow and devEui in folder
// (made when missing), replacing a file of that name. No file when no line is
// a frame. A failure is returned, not thrown, once the dump has been kept:
// beside the file, or in the temporary folder when the folder takes nothing.
SaveResult saveDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                    const QString& folder, const QDateTime& localNow);
// The same into a file path chosen by the caller, for a dump that is already
// a file: its folder must exist, and nothing is kept on a failure.
SaveResult saveDumpToFile(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                          const QString& path);

} // namespace SavedMeasuresModel
