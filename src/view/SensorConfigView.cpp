#include "view/SensorConfigView.h"

SensorConfigView::SensorConfigView(UiConfigZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                                   QObject* parent)
    : QObject(parent), ui_(ui), userInteraction_(userInteraction), model_(model) {}

void SensorConfigView::setup() {}
