// The Data Visualization page in the main window against a simulated board:
// the channel box, Start/Stop and its messages, the command sent, matching of
// reply lines, gaps and overflow, Clear Graphic, runs stopped mid-exchange,
// new channel lists during a run, failures of the link and window close.

#include "addOns/ui/GraphWidget.h"
#include "common/SimulatedBoard.h"
#include "text/NumberText.h"
#include "view/DataVisualizationView.h"
#include "view/ShellFixture.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/DataVisualizationViewModel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {
const QString NO_CHANNEL = QStringLiteral("No channel selected");
const QString STARTED = QStringLiteral("Graph started");
const QString STOPPED = QStringLiteral("Graph stopped");
const QString CLEARED = QStringLiteral("Graph cleared");
const QString NO_VALUE = QStringLiteral("no value");
const QString MEASURE_COMMAND = QStringLiteral("do one measure: ");

// Channel entries of the simulated board, as "write config sensors" fields:
// channel 1 in mA, channel 2 PT100 in degrees Celsius, channel 3 in mV.
const QStringList THREE_CHANNELS = {"253 1 2 6 0 4 0 6", "253 2 2 4 14 0 2 7", "253 3 2 5 0 0 0 5"};
const QStringList THREE_CHANNEL_ITEMS = {"No channel selected", "channel 1 / mA",
                                         "channel 2 / Degrees Celsius", "channel 3 / mV"};
constexpr int LAST_ITEM = 3;
constexpr int DATA_VISUALIZATION_TAB = 1;

// A connected Pelorn board whose channel list has reached the page.
struct LiveGraph {
    SimulatedBoard board;
    std::unique_ptr<Shell> shell;
    QStringList messages;   // queued by the page, in order
    QStringList lastValues; // each text the last-value box took

    explicit LiveGraph(const QStringList& channels = THREE_CHANNELS) {
        board.control("config clear");
        for (const QString& entry : channels)
            board.control("config add " + entry);
        setVirtualPorts({board.virtualPortEntry(PELORN_USB)});
        shell = std::make_unique<Shell>();
        shell->model.serial.setPauseAfterExchange(0);
        QObject::connect(&vm(), &DataVisualizationViewModel::signal_DebugText, &vm(),
                         [this](const QString& text) { messages << text; });
        QObject::connect(lastValue(), &QTextBrowser::textChanged, lastValue(),
                         [this] { lastValues << lastValue()->toPlainText(); });
        shell->clickConnect();
        shell->widget<QTabWidget>("tabWidget_2")->setCurrentIndex(DATA_VISUALIZATION_TAB);
    }

    DataVisualizationViewModel& vm() { return shell->view.dataVisualizationView().viewModel(); }
    QComboBox* box() { return shell->widget<QComboBox>("comboBox"); }
    QPushButton* startStop() { return shell->widget<QPushButton>("pushButton_readData"); }
    QPushButton* clearButton() { return shell->widget<QPushButton>("pushButton_ClearReading"); }
    QTextBrowser* lastValue() { return shell->widget<QTextBrowser>("textBrowser_3"); }
    QWidget* busyStrip() { return shell->widget<QWidget>("widget_24"); }
    GraphWidget* graph() { return shell->widget<GraphWidget>("widget_14"); }

    QStringList boxItems() {
        QStringList items;
        for (int i = 0; i < box()->count(); ++i)
            items << box()->itemText(i);
        return items;
    }
    QStringList measureCommands() { return board.receivedCommands().filter(MEASURE_COMMAND); }
    bool waitForPoints(int count) {
        return QTest::qWaitFor([&] { return graph()->pointCount() >= count; }, 5000);
    }
    bool waitForLoopEnd() {
        return QTest::qWaitFor([&] { return !vm().measuringLoopActive(); }, 5000);
    }
    // A reply for the next "do one measure", in the simulator's escaped form.
    void scriptNextMeasure(const QString& escapedReply) {
        board.control("reply do\\x20one\\x20measure " + escapedReply);
    }
};
} // namespace

class TstDataVisualization : public QObject {
    Q_OBJECT

private slots:
    void init() { setVirtualPorts({}); }

    void lastOfThreeRecords_measuresPositionTwo() {
        LiveGraph page;
        QCOMPARE(page.boxItems(), THREE_CHANNEL_ITEMS);
        QVERIFY(!page.busyStrip()->isVisible());

        page.box()->setCurrentIndex(LAST_ITEM);
        page.startStop()->click();

        QVERIFY(page.busyStrip()->isVisible());
        QVERIFY(!page.box()->isEnabled());
        QVERIFY(page.waitForPoints(3));
        const QStringList sent = page.measureCommands();
        QVERIFY(sent.size() >= 3);
        for (const QString& command : sent)
            QCOMPARE(command, MEASURE_COMMAND + "2");

        GraphWidget* graph = page.graph();
        QCOMPARE(graph->graph(0)->name(), QStringLiteral("channel 3"));
        QCOMPARE(graph->yAxis->label(), QStringLiteral("mV"));
        QVERIFY(!std::isnan(graph->yData().back()));
        QCOMPARE(page.lastValue()->toPlainText(), numberQText(graph->yData().back()));
        // Elapsed seconds of the run, in order.
        QVERIFY(graph->xData().front() >= 0.0);
        QVERIFY(graph->xData().back() >= graph->xData().front());

        page.startStop()->click();
        QVERIFY(!page.busyStrip()->isVisible());
        QVERIFY(page.box()->isEnabled());
        QVERIFY(!page.vm().graphRunning());
    }

    void startStop_messages_data() {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("running");
        // The next press is a Start again: nothing was started.
        QTest::newRow("no channel chosen")
            << THREE_CHANNELS << 0 << 2 << QStringList{NO_CHANNEL, NO_CHANNEL} << false;
        QTest::newRow("board without channels")
            << QStringList{} << 0 << 1 << QStringList{NO_CHANNEL} << false;
        QTest::newRow("start") << THREE_CHANNELS << 1 << 1 << QStringList{CLEARED, STARTED} << true;
        QTest::newRow("start then stop")
            << THREE_CHANNELS << 1 << 2 << QStringList{CLEARED, STARTED, STOPPED} << false;
    }
    void startStop_messages() {
        QFETCH(QStringList, channels);
        QFETCH(int, item);
        QFETCH(int, presses);
        QFETCH(QStringList, expected);
        QFETCH(bool, running);
        LiveGraph page(channels);
        QCOMPARE(page.box()->count(), channels.size() + 1);
        page.box()->setCurrentIndex(item);

        for (int i = 0; i < presses; ++i)
            page.startStop()->click();

        QCOMPARE(page.messages, expected);
        QCOMPARE(page.vm().graphRunning(), running);
        QCOMPARE(page.box()->isEnabled(), !running);
        QCOMPARE(page.busyStrip()->isVisible(), running);
        if (running) {
            QVERIFY(QTest::qWaitFor([&] { return !page.measureCommands().isEmpty(); }, 5000));
        } else {
            QVERIFY(page.waitForLoopEnd());
            if (item == 0)
                QVERIFY(page.measureCommands().isEmpty());
        }
    }

    void replyMatching_data() {
        QTest::addColumn<QString>("reply"); // for channel 3, raw and converted unit mV (5)
        QTest::addColumn<QString>("shown");
        QTest::newRow("two lines of the channel: the second wins")
            << "3,0,1.5,5,1.5,5\\n3,0,2.5,5,2.5,5\\nerrorCode:\\x200\\n"
            << "2.5";
        QTest::newRow("whole value keeps one decimal") << "3,0,12,5,12,5\\nerrorCode:\\x200\\n"
                                                       << "12.0";
        QTest::newRow("right channel, other raw unit") << "3,0,1.5,6,1.5,5\\nerrorCode:\\x200\\n" << NO_VALUE;
        QTest::newRow("right channel, other converted unit") << "3,0,1.5,5,1.5,9\\nerrorCode:\\x200\\n"
                                                             << NO_VALUE;
        QTest::newRow("other channel only") << "1,0,1.5,5,1.5,5\\nerrorCode:\\x200\\n" << NO_VALUE;
        QTest::newRow("error code") << "errorCode:\\x2019\\n" << NO_VALUE;
        QTest::newRow("overflow") << "3,0,ovf,5,ovf,5\\nerrorCode:\\x200\\n"
                                  << "nan";
    }
    void replyMatching() {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        LiveGraph page;
        page.scriptNextMeasure(reply);
        page.box()->setCurrentIndex(LAST_ITEM);
        page.startStop()->click();
        QVERIFY(page.waitForPoints(2));

        // Start empties the box first; the first reply's text comes next.
        page.lastValues.removeAll(QString());
        QVERIFY(!page.lastValues.isEmpty());
        QCOMPARE(page.lastValues.first(), shown);
        const bool noValue = shown == NO_VALUE || shown == "nan";
        QCOMPARE(std::isnan(page.graph()->yData().front()), noValue);
        // The run goes on with the board's own replies.
        QVERIFY(!std::isnan(page.graph()->yData().at(1)));
    }

    void overflow_isAGapAndNan() {
        LiveGraph page;
        page.board.control("measure-overflow on");
        page.box()->setCurrentIndex(1);
        page.startStop()->click();
        QVERIFY(page.waitForPoints(2));
        QCOMPARE(page.lastValue()->toPlainText(), QStringLiteral("nan"));

        page.board.control("measure-overflow off");
        const int before = page.graph()->pointCount();
        QVERIFY(QTest::qWaitFor(
            [&] { return page.graph()->pointCount() > before && !std::isnan(page.graph()->yData().back()); },
            5000));
        page.graph()->redrawNow();

        // Drawn as a gap: the line holds NaN values before the first number,
        // and the axis is fitted to the numbers only.
        const QSharedPointer<QCPGraphDataContainer> drawn = page.graph()->graph(0)->data();
        QVERIFY(std::isnan(drawn->at(0)->value));
        QVERIFY(!std::isnan(drawn->at(drawn->size() - 1)->value));
        QVERIFY(page.graph()->yAxis->range().contains(page.graph()->yData().back()));
        QCOMPARE(page.graph()->yAxis->label(), QStringLiteral("mA"));
    }

    // The exchange in progress completes on the wire; its reply is not drawn
    // and nothing more is sent.
    void stopMidExchange_drawsNothingMore() {
        LiveGraph page;
        // The reply waits until the test lets it go: the exchange is in flight.
        page.board.control("hold match=do one measure");
        page.box()->setCurrentIndex(LAST_ITEM);
        const int before = page.board.receivedCommands().size();
        page.startStop()->click();
        QVERIFY(page.board.waitForReceived(before + 1));

        page.startStop()->click();
        page.board.control("release");
        QVERIFY(page.waitForLoopEnd());
        QTest::qWait(50); // anything still queued for the window arrives

        QCOMPARE(page.measureCommands().size(), 1);
        QCOMPARE(page.graph()->pointCount(), 0);
        QVERIFY(!page.graph()->hasLine());
        QCOMPARE(page.lastValue()->toPlainText(), QString());
        QCOMPARE(page.messages.last(), STOPPED);
    }

    // Start while the stopped loop is still in its last exchange: that reply
    // (999) belongs to the old run and never reaches the new one.
    void restartDuringLastExchange_dropsTheOldReply() {
        LiveGraph page;
        page.scriptNextMeasure("3,0,999,5,999,5\\nerrorCode:\\x200\\n");
        // The old run's reply waits until the new run has started.
        page.board.control("hold match=do one measure");
        page.box()->setCurrentIndex(LAST_ITEM);
        const int before = page.board.receivedCommands().size();
        page.startStop()->click();
        QVERIFY(page.board.waitForReceived(before + 1));

        page.startStop()->click();
        page.startStop()->click();
        page.board.control("release");
        QVERIFY(page.vm().graphRunning());
        QVERIFY(page.waitForPoints(2));

        for (double y : page.graph()->yData())
            QVERIFY(y != 999.0);
        QVERIFY(!page.lastValues.contains(QStringLiteral("999.0")));
        for (const QString& command : page.measureCommands())
            QCOMPARE(command, MEASURE_COMMAND + "2");
        QCOMPARE(page.messages, (QStringList{CLEARED, STARTED, STOPPED, CLEARED, STARTED}));
    }

    void clearDuringRun_startsANewLineAtTheCurrentTime() {
        LiveGraph page;
        page.box()->setCurrentIndex(1);
        page.startStop()->click();
        QVERIFY(page.waitForPoints(3));
        const double lastTime = page.graph()->xData().back();
        page.messages.clear();

        page.clearButton()->click();

        QVERIFY(!page.graph()->hasLine());
        QCOMPARE(page.graph()->pointCount(), 0);
        QCOMPARE(page.lastValue()->toPlainText(), QString());
        QCOMPARE(page.messages, QStringList{CLEARED});
        QVERIFY(page.waitForPoints(1));
        QVERIFY(page.graph()->xData().front() >= lastTime);
        QCOMPARE(page.graph()->graph(0)->name(), QStringLiteral("channel 1"));
        QVERIFY(page.vm().graphRunning());
    }

    // A new list resets the choice; the run goes on while its position is
    // still in the list and stops when it is not.
    void newChannelListDuringRun_data() {
        QTest::addColumn<QStringList>("newChannels");
        QTest::addColumn<bool>("keepsRunning");
        QTest::newRow("same channels") << THREE_CHANNELS << true;
        QTest::newRow("position gone") << QStringList(THREE_CHANNELS.mid(0, 2)) << false;
    }
    void newChannelListDuringRun() {
        QFETCH(QStringList, newChannels);
        QFETCH(bool, keepsRunning);
        LiveGraph page;
        page.box()->setCurrentIndex(LAST_ITEM);
        page.startStop()->click();
        QVERIFY(page.waitForPoints(1));
        page.board.control("config clear");
        for (const QString& entry : newChannels)
            page.board.control("config add " + entry);
        page.messages.clear();

        page.shell->widget<QPushButton>("pushButton_readConfig")->click();

        QCOMPARE(page.box()->count(), newChannels.size() + 1);
        QCOMPARE(page.box()->currentIndex(), 0);
        QCOMPARE(page.vm().indexSelected(), -1);
        QCOMPARE(page.vm().graphRunning(), keepsRunning);
        QCOMPARE(page.messages, keepsRunning ? QStringList{} : QStringList{STOPPED});
        QCOMPARE(page.busyStrip()->isVisible(), keepsRunning);
        QCOMPARE(page.box()->isEnabled(), !keepsRunning);
        if (keepsRunning) {
            const int before = page.measureCommands().size();
            QVERIFY(page.waitForPoints(1));
            QVERIFY(QTest::qWaitFor([&] { return page.measureCommands().size() > before; }, 5000));
            QCOMPARE(page.measureCommands().last(), MEASURE_COMMAND + "2");
        } else {
            QVERIFY(page.waitForLoopEnd());
        }
    }

    // The port goes away during a run: the failure handler reports it, the
    // page stays running until Start/Stop.
    void linkFailureDuringRun_reportedAndStoppable() {
        LiveGraph page;
        page.box()->setCurrentIndex(1);
        page.startStop()->click();
        QVERIFY(page.waitForPoints(1));

        page.shell->model.serial.ClosePort();

        QVERIFY(page.waitForLoopEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!page.shell->workingAreaShown(), 5000);
        QVERIFY(page.vm().graphRunning());
        QVERIFY(!page.box()->isEnabled());

        page.messages.clear();
        page.startStop()->click();
        QCOMPARE(page.messages, QStringList{STOPPED});
        QVERIFY(!page.vm().graphRunning());
        QVERIFY(page.box()->isEnabled());
    }

    void windowClose_stopsTheLoopBeforeThePortCloses() {
        LiveGraph page;
        page.board.control("delay 200");
        page.box()->setCurrentIndex(1);
        page.startStop()->click();
        QVERIFY(page.waitForPoints(1));

        QVERIFY(page.shell->view.close());

        QVERIFY(!page.vm().measuringLoopActive());
        QVERIFY(!page.shell->model.serial.isOpen());
        // Each acknowledged control line comes after what the simulator had
        // received by then; nothing more arrives between two of them.
        page.board.control("");
        const int sent = page.measureCommands().size();
        page.board.control("");
        page.board.control("");
        QCOMPARE(page.measureCommands().size(), sent);
        // No exchange was tried on the closed port: no failure hid the page.
        QVERIFY(!page.shell->workingArea()->isHidden());
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstDataVisualization test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dataVisualization.moc"
