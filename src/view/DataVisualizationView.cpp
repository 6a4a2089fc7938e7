/*
 * Connects the graph page's widgets to the view model that measures the chosen channel. Button
 * clicks and channel choices go to the view model; each measure comes back as a signal and becomes
 * a plotted point and a last-value text. Export takes the points from the graph widget and the
 * facts of the run from the view model, and writes a CSV file and then a picture beside it. Its
 * outcome is told through the user interaction display.
 */
#include "view/DataVisualizationView.h"

#include "addOns/ui/GraphWidget.h"
#include "addOns/ui/UiObjects.h"
#include "addOns/ui/WaitingSpinner.h"
#include "config/configFileUi.h"
#include "text/NumberText.h"
#include "view/UserInteractionDisplay.h"
#include "viewModel/shell/FailureGuard.h"

#include "model/measures/GraphExport.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <limits>

const QString DataVisualizationView::NO_VALUE_TEXT = QStringLiteral("no value");
const QString DataVisualizationView::EXPORT_DIALOG_TITLE = QStringLiteral("Export the graph");
const QString DataVisualizationView::EXPORTED_TEXT = QStringLiteral("Graph exported to %1 and %2");
const QString DataVisualizationView::NOT_EXPORTED_TEXT = QStringLiteral("Graph not exported: %1");
const QString DataVisualizationView::TIME_AXIS_LABEL = QStringLiteral("time since start (s)");
const QString DataVisualizationView::NOTHING_TO_EXPORT_TEXT =
    QStringLiteral("Nothing to export: the graph has no points");

DataVisualizationView::DataVisualizationView(UiDataVisualizationZone& ui,
                                             UserInteractionDisplay& userInteraction, Model& model,
                                             QObject* parent)
    : QObject(parent), ui_(ui), userInteraction_(userInteraction), viewModel_(model) {
    // Stays hidden until the view model asks for the spinner.
    ui_.widget_loadingZone->hide();
    wire(userInteraction);
}

void DataVisualizationView::wire(UserInteractionDisplay& userInteraction) {
    DataVisualizationViewModel* vm = &viewModel_;
    // The view model is the context object of these connections, so they end with it and the
    // captured pointer cannot outlive its target.
    connect(ui_.pushButton_StartStop, &QPushButton::clicked, vm, guarded([vm] { vm->startStop(); }));
    connect(ui_.pushButton_ClearGraph, &QPushButton::clicked, vm, guarded([vm] { vm->clearGraph(); }));
    // QOverload picks the int version, as Qt 5 also has a currentIndexChanged that takes a string.
    connect(ui_.comboBox_AvailableChannels, QOverload<int>::of(&QComboBox::currentIndexChanged), vm,
            &DataVisualizationViewModel::saveCurrentIndexSelected);

    connect(vm, &DataVisualizationViewModel::signal_ClearGraph, this, &DataVisualizationView::clearGraph);
    connect(vm, &DataVisualizationViewModel::signal_StartStopGraph, this,
            guarded(this, &DataVisualizationView::startStopGraph));
    connect(vm, &DataVisualizationViewModel::signal_EnableChannelSelection, this,
            &DataVisualizationView::enableChannelSelection);
    connect(vm, &DataVisualizationViewModel::signal_EnableWaitingSpinner, this,
            &DataVisualizationView::enableWaitingSpinner);
    connect(vm, &DataVisualizationViewModel::signal_DebugText, &userInteraction,
            &UserInteractionDisplay::setDebugText);
    connect(ui_.pushButton_ExportGraph, &QPushButton::clicked, this, guarded([this] { chooseExportFile(); }));
}

// The view model gets the new list before the box is refilled, because refilling changes the
// current index and so calls saveCurrentIndexSelected(). In the opposite order, those calls would
// meet the old list.
void DataVisualizationView::setup(const GenericParametersList& useful_data_list) {
    ui_.graphWidget_displayGraph->clearData();
    viewModel_.setChannelList(useful_data_list);
    updateAvailableChannels(useful_data_list);
}

void DataVisualizationView::updateAvailableChannels(const GenericParametersList& useful_data_list) {
    QComboBox* box = ui_.comboBox_AvailableChannels;
    // Emptying and refilling bring the choice back to "No channel selected".
    box->clear();
    // This entry takes row 0, so box rows run one ahead of the list: the first channel is at row
    // 1, the second at row 2. Code that turns a row into a channel depends on that shift.
    box->addItem(DATA_VISUALIZATION_NO_CHANNEL_SELECTED_STRING);
    for (const GenericParameters& record : useful_data_list)
        box->addItem(DataVisualizationViewModel::channelItemText(record));
}

void DataVisualizationView::enableChannelSelection(bool isEnabled) {
    ui_.comboBox_AvailableChannels->setEnabled(isEnabled);
}

void DataVisualizationView::clearGraph() {
    ui_.textBrowser_LastValue->clear();
    ui_.graphWidget_displayGraph->clearData();
}

void DataVisualizationView::startStopGraph(const GraphWidgetType& measure) {
    // Stands in for an x or y the measure lacks. The point is still handed to the graph, so a
    // reply without a value is not dropped here.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The channel measured, which is the box's choice unless a new channel
    // list has reset the box during the run.
    ui_.graphWidget_displayGraph->updatePlot(measure.x.value_or(nan), measure.y.value_or(nan),
                                             viewModel_.runningChannelLabel(),
                                             measure.yLabel.value_or(QString()));
    // Tests the optional itself, not the NaN given to the graph, so a missing value reads as a
    // text and never as a number.
    ui_.textBrowser_LastValue->setPlainText(measure.y ? numberQText(*measure.y) : NO_VALUE_TEXT);
}

// Visibility and animation change together, so the spinner does not keep running while hidden.
void DataVisualizationView::enableWaitingSpinner(bool isEnable) {
    ui_.widget_loadingZone->setVisible(isEnable);
    if (isEnable)
        ui_.widget_loading->start();
    else
        ui_.widget_loading->stop();
}

void DataVisualizationView::stopMeasuringLoop(int timeoutMs) {
    viewModel_.stopMeasuringLoop(timeoutMs);
}

// Only the last suffix is replaced: "run.1.csv" gives "run.1.png", and "run" gives "run.png". The
// folder stays the same.
QString DataVisualizationView::pngPathOf(const QString& csvPath) {
    const QFileInfo csv(csvPath);
    return csv.dir().filePath(csv.completeBaseName() + QStringLiteral(".png"));
}

void DataVisualizationView::chooseExportFile() {
    GraphWidget* graph = ui_.graphWidget_displayGraph;
    const QString label = viewModel_.runningChannelLabel();
    // Both parts go into one arg() call, so a "%2" inside a channel label is not taken for a
    // placeholder. The quoted letters are literal and give times such as 14h05m09s, without the
    // colons that Windows forbids in file names.
    const QString name =
        QStringLiteral("%1 %2.csv")
            .arg(label.isEmpty() ? QStringLiteral("graph") : label,
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH'h'mm'm'ss's'")));
    QString path =
        QFileDialog::getSaveFileName(graph->window(), EXPORT_DIALOG_TITLE,
                                     QDir(QDir::homePath()).filePath(name), QStringLiteral("CSV (*.csv)"));
    // The dialog was cancelled.
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets one, "run" becoming "run.csv"; a suffix the user typed is
    // kept, even if it is a different one.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    exportGraph(path);
}

// The CSV is written first and the picture only if that worked. When the picture fails, the CSV
// already written stays on disk although the message says the graph was not exported.
void DataVisualizationView::exportGraph(const QString& csvPath) {
    GraphWidget* graph = ui_.graphWidget_displayGraph;
    // An empty graph gives just a message, without failToAction(), and no file is touched.
    if (graph->pointCount() == 0) {
        userInteraction_.setDebugText(NOTHING_TO_EXPORT_TEXT);
        return;
    }
    const QString pngPath = pngPathOf(csvPath);
    GraphExport::RunFacts facts = viewModel_.runFacts();
    // The unit is read from the plot's vertical axis, so the CSV and the picture carry the same
    // one as the screen.
    facts.unit = graph->yAxis->label();
    try {
        GraphExport::writeCsv(csvPath, facts, graph->xData(), graph->yData());
    } catch (const GraphExportError& e) {
        userInteraction_.setDebugText(NOT_EXPORTED_TEXT.arg(QString::fromUtf8(e.what())));
        userInteraction_.failToAction();
        return;
    }
    // What is on screen, points that came since the last redraw included.
    graph->redrawNow();
    // The vertical caption is "channel (unit)", for example "Voltage (mV)", or the channel alone
    // when there is no unit, which avoids empty brackets.
    if (!graph->savePngWithCaptions(pngPath, GraphExport::title(facts), TIME_AXIS_LABEL,
                                    facts.unit.isEmpty()
                                        ? facts.channel
                                        : QStringLiteral("%1 (%2)").arg(facts.channel, facts.unit))) {
        userInteraction_.setDebugText(
            NOT_EXPORTED_TEXT.arg(QStringLiteral("%1 cannot be written").arg(pngPath)));
        userInteraction_.failToAction();
        return;
    }
    // One arg() call fills in both paths, so a "%2" within the CSV path is left as it is.
    userInteraction_.setDebugText(
        EXPORTED_TEXT.arg(QDir::toNativeSeparators(csvPath), QDir::toNativeSeparators(pngPath)));
    userInteraction_.successToAction();
}
