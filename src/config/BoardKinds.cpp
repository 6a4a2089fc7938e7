/*
 * Holds the table of board kinds and answers name lookups and listings by walking its rows in
 * order.
 */
#include "config/BoardKinds.h"

#include "config/configFileUi.h"

const QList<BoardKind>& boardKinds() {
    // Built on the first call and constant from then on, so the row pointers findBoardKind returns
    // stay valid after the lookup.
    static const QList<BoardKind> rows = {
        {BoardName::SUMBRA,
         {QStringLiteral("239A:800A")},
         {{QStringLiteral("5.0"), 1, false}, {QStringLiteral("5.1"), 1, false}},
         PayloadLayout::SumbraFrame,
         RecordMapping::None,
         false,
         EditorKind::Sumbra},
        {BoardName::PELORN,
         {QStringLiteral("239A:800C")},
         {{QStringLiteral("3.6"), 2, false}, {QStringLiteral("3.7"), 2, true}},
         PayloadLayout::Typed,
         RecordMapping::Pelorn,
         true,
         EditorKind::Pelorn},
        {BoardName::DWERIN,
         {QStringLiteral("239A:800D")},
         {},
         PayloadLayout::Typed,
         RecordMapping::None,
         false,
         EditorKind::None},
        {BoardName::CARVET,
         {QStringLiteral("239A:800E")},
         {{QStringLiteral("4.1"), 4, false}, {QStringLiteral("4.2"), 4, false}},
         PayloadLayout::Typed,
         RecordMapping::Carvet,
         true,
         EditorKind::Carvet},
    };
    return rows;
}

const BoardKind* findBoardKind(const QString& name) {
    for (const BoardKind& kind : boardKinds())
        if (kind.name == name)
            return &kind;
    return nullptr;
}

QStringList boardKindNames() {
    QStringList names;
    for (const BoardKind& kind : boardKinds())
        names.append(kind.name);
    return names;
}

QString kindListText(const QStringList& names, const QString& lastSeparator) {
    // An empty list gives an empty text and a single name stands alone; last() below needs a
    // non-empty list.
    if (names.size() < 2)
        return names.join(QString());
    // The separator brings its own spaces: A, B, C with " or " joins A and B by a comma, then adds
    // " or C".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + lastSeparator + names.last();
}
