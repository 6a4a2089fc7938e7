#pragma once
// Firmware image names and versions: which image in the programs folder fits
// the connected board and is newer than the firmware it runs.
//
// A name reads KIND_FREE_REVx10_VERSION.bin, e.g. Sumbra_main_50_v1.3-4-1a2b3c4.bin
// for a Sumbra board of PCB revision 5.0 with firmware 1.3. Pure functions:
// the page, the command line and the tests share them.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace FirmwareImages {

// What the board said about itself.
struct Board {
    QString kind;        // PELORN, Sumbra: compared without regard to case
    QString pcbRevision; // "5.0"
    QString version;     // "1.2"
};

// Console trace lines of a choice.
using TraceLine = std::function<void(const QString& line)>;

// True when version1 is strictly newer than version2: dotted whole numbers,
// the shorter padded with zeros. Anything else in either ("v1.3", "",
// "1.x") is never newer.
bool isVersionGreater(const QString& version1, const QString& version2);

// The version a name's last field carries: "v1.3-4-1a2b3c4.bin" gives "1.3",
// "1.3.bin" gives "1.3", anything else is the field itself, trimmed and
// without ".bin".
QString versionOfField(const QString& field);

// Names reach the upload script's command line as one double-quoted
// argument (through cmd.exe on Windows, started with /v:off). Inside the
// quotes cmd.exe still expands %VAR%, a double quote ends the quoting and a
// control character can end the command; everything else (spaces, & | < > ^
// ( ) !, letters of any script) is plain text there. A name with one of
// those three is not taken; an empty name neither.
bool isSafeName(const QString& name);
// The character test of isSafeName.
bool passesQuoted(QChar c);

// The first name, in the order given, that is a well-formed image for the
// board's kind and PCB revision and newer than its version; none when no
// name fits. A four-field name whose revision field is not a number, or a
// board revision that is not one, throws std::invalid_argument (when there
// is such a candidate to compare with).
std::optional<QString> chooseImage(const QStringList& names, const Board& board, const TraceLine& trace);

} // namespace FirmwareImages
