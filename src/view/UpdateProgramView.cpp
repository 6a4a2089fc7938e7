#include "view/UpdateProgramView.h"

UpdateProgramView::UpdateProgramView(UiUpdateProgramZone& ui, UserInteractionDisplay& userInteraction,
                                     Model& model, QObject* parent)
    : QObject(parent), ui_(ui), userInteraction_(userInteraction), model_(model) {}
