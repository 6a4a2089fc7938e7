#pragma once
// The widget editor behind each EditorKind a board kind's row can name. A new
// editor is one more case here; the Sensor Config page asks nothing else.

#include "config/BoardKinds.h"

class BoardEditor;
class QObject;
class UiConfigZone;

// A new editor on its zone of the page, owned by `parent`; null for
// EditorKind::None.
BoardEditor* makeBoardEditor(EditorKind kind, UiConfigZone& ui, QObject* parent);
