#pragma once
// The Data Visualization page's view model: the channel choice, Start/Stop,
// the measuring loop on the page's own pool, and the matching of each reply
// to the chosen channel. It answers through signals only.
//
// Every run has its own number; a reply is drawn only while its run is the
// one running, so a reply that was already on its way when Stop was pressed
// (or a later Start) is dropped. Start waits for the previous loop to finish
// its last exchange before the next loop begins, without blocking the window.

#include "config/BoardSendingProtocol.h"
#include "model/measures/GraphExport.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

class Model;
class readMeasureContinuouslyThread;

// One plotted sample. A point without y has no value: a gap in the line.
struct GraphWidgetType {
    std::optional<double> x;       // seconds since the run started
    std::optional<double> y;       // NaN when the board reported an overflow
    std::optional<QString> yLabel; // unit text of the matching line
};
Q_DECLARE_METATYPE(GraphWidgetType)

class DataVisualizationViewModel : public QObject {
    Q_OBJECT
public:
    explicit DataVisualizationViewModel(Model& model, QObject* parent = nullptr);
    ~DataVisualizationViewModel() override;

    static const QString GRAPH_STARTED_TEXT;
    static const QString GRAPH_STOPPED_TEXT;
    static const QString GRAPH_CLEARED_TEXT;
    static const QString CHANNEL_ITEM_SEPARATOR; // between channel and unit in the channel box
    // Said once when the board leaves this many exchanges in a row without a
    // reply; the loop goes on asking.
    static const QString NO_ANSWER_TEXT;
    static constexpr int SILENT_EXCHANGES_BEFORE_NOTICE = 3;

    // Channel box item of a record: "channel 2 / mm".
    static QString channelItemText(const GenericParameters& record);

    // Start/Stop button. A start while a long job holds the board link is
    // refused (SerialCom::refuseIfBusy).
    void startStop();
    // Stops the graph if it runs, as the Stop button does.
    void stopGraph();
    // Channel box item: 0 is "No channel selected", k is list position k-1.
    void saveCurrentIndexSelected(int boxIndex);
    // Clear Graphic button; also part of Start.
    void clearGraph();
    // One reply of the running channel (GUI thread).
    void updateGraph(const QList<DoMeasureType>& measureList);
    // The channel list just read from the board. A run whose position is no
    // longer in the list is stopped.
    void setChannelList(const GenericParametersList& channels);
    // Window close: stops the loop, if there ever was one, and waits (at most
    // timeoutMs) for the exchange it is in to end.
    void stopMeasuringLoop(int timeoutMs);

    bool graphRunning() const { return graphRunning_; }
    int indexSelected() const { return indexSelected_; }
    int indexRunning() const { return indexRunning_; }
    const GenericParametersList& currentReadConfig() const { return currentReadConfig_; }
    // Legend label of the channel measured: "channel 2".
    QString runningChannelLabel() const;
    // Board, channel and start of the last run, for its export (no unit).
    const GraphExport::RunFacts& runFacts() const { return runFacts_; }
    // A measuring loop is still passing (it may be stopped and finishing its
    // last exchange).
    bool measuringLoopActive() const;

signals:
    void signal_ClearGraph();
    void signal_StartStopGraph(const GraphWidgetType& point);
    void signal_EnableChannelSelection(bool isEnabled);
    void signal_DebugText(const QString& text);
    // Emitted by the measuring loop, from its pool thread.
    void signal_UpdateGraph(quint64 run, const QList<DoMeasureType>& measureList);
    void signal_EnableWaitingSpinner(bool isEnabled);
    // Whether an exchange of the run got a complete reply; emitted by the
    // measuring loop, from its pool thread.
    void signal_MeasureAnswered(quint64 run, bool answered);

private:
    void noteAnswer(quint64 run, bool answered);
    void startRun();
    void stopRun();
    void launchLoop();
    void loopEnded(quint64 run);

    Model& model_;
    bool graphRunning_ = false;
    int indexSelected_ = -1;
    int indexRunning_ = -1;
    GenericParametersList currentReadConfig_;
    QElapsedTimer startTime_;
    GraphExport::RunFacts runFacts_;
    quint64 run_ = 0;
    quint64 loopRun_ = 0;
    bool launchPending_ = false;
    int silentExchanges_ = 0;
    QMetaObject::Connection replyConnection_;
    std::unique_ptr<readMeasureContinuouslyThread> worker_;
    // Last: on destruction the pool is joined before the loop goes away.
    QThreadPool pool_;
};
