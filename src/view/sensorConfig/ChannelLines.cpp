/*
 * Finds, fills and shows the widgets that stand for numbered channel lines on the editor pages.
 */
#include "view/sensorConfig/ChannelLines.h"

#include <QComboBox>
#include <QWidget>

namespace ChannelLines {

void selectText(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    // findText gives -1 for an unlisted text; a null text is refused even if an empty choice would
    // match.
    if (!text.isNull() && index >= 0)
        combo->setCurrentIndex(index);
}

void addChoices(const PerLine<QComboBox*>& combos, const UiChoiceList& choices) {
    for (QComboBox* combo : combos)
        for (const UiChoice& choice : choices)
            combo->addItem(choice.text());
}

void showLine(QWidget* firstRow, QWidget* secondRow, bool shown) {
    firstRow->setVisible(shown);
    secondRow->setVisible(shown);
}

} // namespace ChannelLines
