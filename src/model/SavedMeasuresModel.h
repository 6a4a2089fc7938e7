#pragma once
// Decoding of the external-flash dump into the saved-measures text file.
//
// Sumbra payloads have a fixed 20-byte layout; every other board stores typed
// items (CayenneProtocolModel). Each frame line of the dump (DumpLineParser)
// becomes one file line: UTC time, three "NA" fields, the DevEUI, then
// channel, unit and value of each decoded item, with CR LF line ends. The
// file (SavedMeasuresFile) is written atomically, so a failed save leaves
// nothing.
//
// A dump is never lost once read: when the file cannot be made (a malformed
// line, a folder that cannot be created or written), the dump text is kept
// as received in a file of its own, for `ostrell-cli decode` to redo the save.
// What the decoder could not read (unknown unit codes, cut-short payloads) is
// counted over the whole dump and reported once by the caller.

#include "config/BoardSendingProtocol.h"
#include "model/measures/DumpLineParser.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <exception>
#include <optional>

namespace SavedMeasuresModel {

// Tilt X, Y, Z (degrees, 4 decimals), temperature (2 decimals) and frame
// number of a Sumbra frame, all on channel 0; no list under 20 bytes.
std::optional<QList<CayenneFormat>> process_sumbra_bytes(const QByteArray& byte_data);

// Typed payload of the other boards; no list when cut short.
std::optional<QList<CayenneFormat>> process_cayenne_bytes(const QByteArray& bytes_data);

// One file line, without its line end.
QString formatForTxtFiles(const QList<CayenneFormat>& dataList, const QString& devEui,
                          const QString& timestamp);

// Dump lines as saveDump reads them (DumpLineParser).
using DumpLineParser::DumpFrame;
using DumpLineParser::parseDumpLine;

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
    // After a failure of saveDump, or for an incomplete dump (saveBoardDump), the file
    // holding the dump text as it was received (native separators); empty
    // when it could not be kept either.
    QString rawDumpPath;
    // The dump did not end with the board's end line: the board stopped (or
    // paused) before the end of its data. What arrived is saved and kept,
    // and the flash must be read again before it is erased.
    bool incomplete = false;

    // One console line with the counts above, or nothing when every frame
    // decoded cleanly.
    QString decodingSummary() const;
};

// True when the dump text ends with the board's end line: "errorCode: ",
// a code, and the line end. A dump cut short by a silence does not.
bool dumpEnded(const QByteArray& dumpText);

// The whole job: parse the dump (UTF-8 text), decode every frame for the
// board kind, and write the file named from localNow and devEui in folder
// (made when missing), replacing a file of that name. No file when no line is
// a frame. A failure is returned, not thrown, once the dump has been kept:
// beside the file, or in the temporary folder when the folder takes nothing.
SaveResult saveDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                    const QString& folder, const QDateTime& localNow);
// saveDump for a dump just read from the board: one that did not end with
// its end line is marked incomplete and also kept as received.
SaveResult saveBoardDump(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                         const QString& folder, const QDateTime& localNow);
// The same into a file path chosen by the caller, for a dump that is already
// a file: its folder must exist, and nothing is kept on a failure.
SaveResult saveDumpToFile(const QByteArray& dumpText, const QString& boardKind, const QString& devEui,
                          const QString& path);

} // namespace SavedMeasuresModel
