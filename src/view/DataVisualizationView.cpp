#include "view/DataVisualizationView.h"

DataVisualizationView::DataVisualizationView(UiDataVisualizationZone& ui,
                                             UserInteractionDisplay& userInteraction, Model& model,
                                             QObject* parent)
    : QObject(parent), ui_(ui), userInteraction_(userInteraction), model_(model) {}

void DataVisualizationView::setup(const GenericParametersList&) {}

void DataVisualizationView::stopMeasuringLoop(int) {}
