/*
 * Runs the live graph: startStop opens or ends a run, launchLoop puts a measuring loop in a pool
 * of one thread, and the loop sends its replies back as signals that updateGraph turns into
 * points. The signals cross from the pool thread to this object's thread, where the run state is
 * kept. Stopping asks the loop to end without waiting, so a quick restart is held in
 * launchPending_ until loopEnded launches it. run_ is the newest run and loopRun_ the one the last
 * launched loop belongs to; they differ while a launch is pending.
 */
#include "viewModel/DataVisualizationViewModel.h"

#include "config/configFileBoard.h"
#include "config/configFileUi.h"
#include "model/Model.h"
#include "model/link/SerialErrors.h"
#include "viewModel/readMeasureContinuouslyThread.h"
#include "viewModel/shell/FailureGuard.h"

#include <QDateTime>
#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLiveGraph, "ostrell.livegraph")

const QString DataVisualizationViewModel::GRAPH_STARTED_TEXT = QStringLiteral("Graph started");
const QString DataVisualizationViewModel::GRAPH_STOPPED_TEXT = QStringLiteral("Graph stopped");
const QString DataVisualizationViewModel::GRAPH_CLEARED_TEXT = QStringLiteral("Graph cleared");
const QString DataVisualizationViewModel::CHANNEL_ITEM_SEPARATOR = QStringLiteral(" / ");
const QString DataVisualizationViewModel::NO_ANSWER_TEXT =
    QStringLiteral("The board does not answer: the graph keeps asking");

namespace {
const QString CHANNEL_ITEM_PREFIX = QStringLiteral("channel ");

// The reader sets the converted unit from the raw one when the board gives
// none; a record built elsewhere may not have it.
int conversionUnitOf(const GenericParameters& record) {
    return record.conversionUnit.value_or(record.rawUnit);
}
} // namespace

DataVisualizationViewModel::DataVisualizationViewModel(Model& model, QObject* parent)
    : QObject(parent), model_(model) {
    // The loop's replies are queued from the pool thread to this one, and Qt must know a type to
    // copy it into a queued call.
    qRegisterMetaType<QList<DoMeasureType>>();
    qRegisterMetaType<GraphWidgetType>();
    // Only the measuring loop runs here.
    pool_.setMaxThreadCount(1);
    // Queued, so silentExchanges_ is changed on this object's thread and needs no lock.
    connect(this, &DataVisualizationViewModel::signal_MeasureAnswered, this,
            &DataVisualizationViewModel::noteAnswer, Qt::QueuedConnection);
}

DataVisualizationViewModel::~DataVisualizationViewModel() {
    launchPending_ = false;
    if (worker_)
        worker_->stop();
    // Waits without a limit, because the loop's callbacks use this object.
    pool_.waitForDone();
}

QString DataVisualizationViewModel::channelItemText(const GenericParameters& record) {
    return CHANNEL_ITEM_PREFIX + QString::number(record.channel) + CHANNEL_ITEM_SEPARATOR +
           unitText(conversionUnitOf(record));
}

QString DataVisualizationViewModel::runningChannelLabel() const {
    if (indexRunning_ < 0 || indexRunning_ >= currentReadConfig_.size())
        return QString();
    // Cuts the item at its separator: "channel 2 / mm" gives "channel 2".
    return channelItemText(currentReadConfig_.at(indexRunning_)).section(CHANNEL_ITEM_SEPARATOR, 0, 0);
}

bool DataVisualizationViewModel::measuringLoopActive() const {
    return launchPending_ || (worker_ && !worker_->hasEnded());
}

void DataVisualizationViewModel::startStop() {
    graphRunning_ = !graphRunning_;
    // The flag was toggled above, so a start without a channel has to set it back, or the next
    // press would count as a stop.
    if (graphRunning_ && indexSelected_ == DATA_VISUALIZATION_NO_CHANNEL_SELECTED_INDEX) {
        emit signal_DebugText(DATA_VISUALIZATION_NO_CHANNEL_SELECTED_STRING);
        emit signal_EnableChannelSelection(true);
        graphRunning_ = false;
        return;
    }
    if (!graphRunning_) {
        stopRun();
        return;
    }
    // Refused while a long job holds the board: the graph stays off.
    graphRunning_ = false;
    // If this throws, the flag is already false and the next press is a start again.
    model_.serial.refuseIfBusy();
    graphRunning_ = true;
    startRun();
}

void DataVisualizationViewModel::stopGraph() {
    if (graphRunning_)
        stopRun();
}

void DataVisualizationViewModel::saveCurrentIndexSelected(int boxIndex) {
    // Box item 3 is list position 2; a negative index counts as no selection, like item 0.
    indexSelected_ = boxIndex >= 1 ? boxIndex - 1 : DATA_VISUALIZATION_NO_CHANNEL_SELECTED_INDEX;
}

void DataVisualizationViewModel::clearGraph() {
    emit signal_ClearGraph();
    emit signal_DebugText(GRAPH_CLEARED_TEXT);
}

void DataVisualizationViewModel::startRun() {
    // The run keeps its own copy of the position. It must be set before the run facts below, whose
    // channel label is read from it.
    indexRunning_ = indexSelected_;
    startTime_.start();
    // What an export of this run says it measured, whatever is connected later.
    runFacts_ = GraphExport::RunFacts{model_.connectedBoardName, model_.lastDefaultParameters.DevEUI,
                                      runningChannelLabel(), QDateTime::currentDateTimeUtc(), QString()};
    ++run_;
    silentExchanges_ = 0;
    emit signal_EnableChannelSelection(false);
    clearGraph();
    replyConnection_ = connect(this, &DataVisualizationViewModel::signal_UpdateGraph, this,
                               guarded([this](quint64 run, const QList<DoMeasureType>& measureList) {
                                   if (graphRunning_ && run == run_)
                                       updateGraph(measureList);
                               }));
    // The previous loop may still be in its last exchange: this run's loop
    // starts when that one has ended.
    if (worker_ && !worker_->hasEnded())
        launchPending_ = true;
    else
        launchLoop();
    emit signal_DebugText(GRAPH_STARTED_TEXT);
    emit signal_EnableWaitingSpinner(true);
}

void DataVisualizationViewModel::stopRun() {
    // This does not take back replies already queued to this thread; the slot's test of
    // graphRunning_ and the run number drops those.
    disconnect(replyConnection_);
    emit signal_DebugText(GRAPH_STOPPED_TEXT);
    emit signal_EnableWaitingSpinner(false);
    emit signal_EnableChannelSelection(true);
    graphRunning_ = false;
    launchPending_ = false;
    if (worker_)
        worker_->stop();
}

void DataVisualizationViewModel::launchLoop() {
    // Only a loop that has left its passes can be in the pool here.
    pool_.waitForDone();
    // Copied for the callbacks, which run on the pool thread while a new start may change run_.
    const quint64 run = run_;
    SerialCom& serial = model_.serial;
    // The assignment destroys the previous loop object, which is why the pool has to be empty
    // first.
    worker_ = std::make_unique<readMeasureContinuouslyThread>(
        [this, &serial, run](const QVariantList& parameters) {
            // Only the no-reply code counts as silence; an exchange that ends with another error
            // code still counts as answered.
            int code = errorCodeReturnMessagesEnum::SUCCESS;
            const QList<DoMeasureType> lines = serial.doOneMeasure(parameters, &code);
            emit signal_MeasureAnswered(run, code != NO_REPLY_RESULT_CODE);
            return lines;
        },
        QVariantList{indexRunning_},
        [this, run](const QList<DoMeasureType>& measureList) { emit signal_UpdateGraph(run, measureList); },
        [this, run] {
            // Queued rather than called: launchLoop waits for the pool to empty, and on the pool's
            // own thread it would wait for itself.
            QMetaObject::invokeMethod(
                this, [this, run] { loopEnded(run); }, Qt::QueuedConnection);
        });
    loopRun_ = run;
    pool_.start(worker_.get());
}

void DataVisualizationViewModel::loopEnded(quint64 run) {
    // An end notice can arrive late. If loop 1 has ended and loop 2 was launched before the notice
    // of 1 was handled, a restart then pending must wait for loop 2; launching on the notice of 1
    // would block the window until loop 2 ends.
    if (launchPending_ && run == loopRun_) {
        launchPending_ = false;
        launchLoop();
    }
}

void DataVisualizationViewModel::noteAnswer(quint64 run, bool answered) {
    if (!graphRunning_ || run != run_)
        return;
    // The count is compared for equality, so with a limit of 3 the third silent exchange gives the
    // notice and the fourth does not. An answer resets the count, after which the notice can come
    // again.
    if (answered)
        silentExchanges_ = 0;
    else if (++silentExchanges_ == SILENT_EXCHANGES_BEFORE_NOTICE)
        emit signal_DebugText(NO_ANSWER_TEXT);
}

void DataVisualizationViewModel::updateGraph(const QList<DoMeasureType>& measureList) {
    GraphWidgetType point;
    // The moment is known even when no line matches; the gap then sits at
    // its own time.
    point.x = static_cast<double>(startTime_.nsecsElapsed()) / 1e9;
    // The list can be replaced by a shorter one, and at() must not be called with a position
    // outside it.
    const bool haveReference = indexRunning_ >= 0 && indexRunning_ < currentReadConfig_.size();
    for (const DoMeasureType& line : measureList) {
        qCDebug(lcLiveGraph) << "measure: channel" << line.channel << "category" << line.category << "raw"
                             << line.rawData << line.rawUnit << "converted" << line.convetedData
                             << line.conversionUnit;
        if (!haveReference)
            continue;
        const GenericParameters& reference = currentReadConfig_.at(indexRunning_);
        // Channel and both units must match. There is no break, so when several lines match the
        // last one gives the point; when none does, y stays empty.
        if (line.channel == reference.channel && line.rawUnit == reference.rawUnit &&
            line.conversionUnit == conversionUnitOf(reference)) {
            point.y = line.convetedData;
            point.yLabel = unitText(line.conversionUnit);
        }
    }
    emit signal_StartStopGraph(point);
}

void DataVisualizationViewModel::setChannelList(const GenericParametersList& channels) {
    currentReadConfig_ = channels;
    // Only the position is checked: with position 3 running, a new list of 2 channels stops the
    // run, while position 1 goes on and is matched against the new record there.
    if (graphRunning_ && indexRunning_ >= currentReadConfig_.size()) {
        qCInfo(lcLiveGraph) << "The measured position" << indexRunning_
                            << "is gone from the new channel list";
        stopRun();
    }
}

void DataVisualizationViewModel::stopMeasuringLoop(int timeoutMs) {
    launchPending_ = false;
    if (!worker_)
        return;
    // When the wait below runs out, the loop object stays owned here and the destructor waits for
    // it again.
    worker_->stop();
    if (!pool_.waitForDone(timeoutMs))
        qCWarning(lcLiveGraph) << "The measuring loop did not end in time";
}
