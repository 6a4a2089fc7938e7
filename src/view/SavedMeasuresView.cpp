#include "view/SavedMeasuresView.h"

SavedMeasuresView::SavedMeasuresView(UiSavedMeasuresZone& ui, UserInteractionDisplay& userInteraction,
                                     Model& model, QWidget* dialogParent, QObject* parent)
    : QObject(parent), ui_(ui), userInteraction_(userInteraction), model_(model),
      dialogParent_(dialogParent) {}

void SavedMeasuresView::setup() {}
