#pragma once
// Everything the program knows per board kind, one row each. The catalogue's
// lookup tables (USB identities, channel counts, 4G revisions) are built from
// these rows, and every page that behaves differently per kind reads its row
// instead of comparing kind names: a new kind is a row here, plus its editor
// when it has one.

#include <QList>
#include <QString>
#include <QStringList>

// How the frames of the external flash are laid out.
enum class PayloadLayout {
    Typed,       // typed items (CayenneProtocolModel)
    SumbraFrame, // the fixed 20-byte tilt frame
};

// How the channel editor turns the board's records into its lines and back;
// None: records are neither edited nor written.
enum class RecordMapping { None, Pelorn, Carvet };

// The channel editor of the Sensor Config page; the views map it to a widget
// editor, so this layer never names one.
enum class EditorKind { None, Pelorn, Carvet, Sumbra };

struct BoardRevision {
    QString pcb;      // as the board reports it in "read debug"
    int channels = 0; // editor lines laid out
    bool lte = false; // can send over 4G LTE
};

struct BoardKind {
    QString name;              // BoardName text
    QStringList usbIdentities; // "VID:PID", upper-case hexadecimal
    QList<BoardRevision> revisions;
    PayloadLayout payload = PayloadLayout::Typed;
    RecordMapping records = RecordMapping::None;
    bool calibrationImport = false; // crack-meter certificates fill its editor
    EditorKind editor = EditorKind::None;
};

// Rows in the order the USB identities are matched.
const QList<BoardKind>& boardKinds();
// The row of `name` (exact text); null for an unknown or empty kind.
const BoardKind* findBoardKind(const QString& name);
// Names of the rows, in row order.
QStringList boardKindNames();
// "A, B or C": for texts that list kinds.
QString kindListText(const QStringList& names, const QString& lastSeparator);
