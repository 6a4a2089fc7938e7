#pragma once
// Widget chores shared by the channel editors: each shows board channels on
// numbered lines of drop-downs and number fields.

#include "addOns/ui/UiObjects.h"
#include "config/configFileUi.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QString>
#include <array>
#include <cstddef>

class QComboBox;
class QWidget;

namespace ChannelLines {

// Line 0 shows board channel 1.
inline int channelOfLine(int line) {
    return line + 1;
}

// The line showing board channel `channel`; -1 when no line shows it.
inline int lineOfChannel(int channel) {
    const int line = channel - 1;
    return line >= 0 && line < CHANNEL_LINES ? line : -1;
}

// A text the list does not hold leaves the selection (and the entry) alone.
void selectText(QComboBox* combo, const QString& text);

// Every line's drop-down offers the choices, in their order.
void addChoices(const PerLine<QComboBox*>& combos, const UiChoiceList& choices);

// A line is drawn in two rows of the page.
void showLine(QWidget* firstRow, QWidget* secondRow, bool shown);

// Each line's check box switches its line on the editor's page and its
// channel in the editor's view model.
template <class Editor> void connectLineSwitches(Editor* editor, const PerLine<QCheckBox*>& boxes) {
    for (int line = 0; line < CHANNEL_LINES; ++line)
        QObject::connect(boxes[static_cast<std::size_t>(line)], &QCheckBox::stateChanged, editor,
                         [editor, line](int state) {
                             editor->toggleChannelLine(state, line);
                             editor->viewModel().saveEnableChannelBackend(state, channelOfLine(line));
                         });
}

template <std::size_t N> void setEnabled(const std::array<QLineEdit*, N>& fields, bool enabled) {
    for (QLineEdit* field : fields)
        field->setEnabled(enabled);
}

template <std::size_t N> void clear(const std::array<QLineEdit*, N>& fields) {
    for (QLineEdit* field : fields)
        field->clear();
}

} // namespace ChannelLines
