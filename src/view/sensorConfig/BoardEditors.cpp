/*
 * Picks the editor class for a kind and binds it to its own zone of the page.
 */
#include "view/sensorConfig/BoardEditors.h"

#include "addOns/ui/UiObjects.h"
#include "view/sensorConfig/CarvetView.h"
#include "view/sensorConfig/PelornView.h"
#include "view/sensorConfig/SumbraView.h"

BoardEditor* makeBoardEditor(EditorKind kind, UiConfigZone& ui, QObject* parent) {
    switch (kind) {
    case EditorKind::Pelorn:
        return new PelornView(ui.pelornZone, parent);
    case EditorKind::Carvet:
        return new CarvetView(ui.carvetZone, parent);
    case EditorKind::Sumbra:
        return new SumbraView(ui.sumbraZone, parent);
    case EditorKind::None:
        // With no default label, compilers can warn about a kind that has no case.
        break;
    }
    return nullptr;
}
