// The live graph's Export: the points shown as CSV (what was measured, then
// UTC time, seconds, value, unit) and the plot as a captioned PNG, from the
// real page against the simulated board.
#include "addOns/ui/GraphWidget.h"
#include "common/SimulatedBoard.h"
#include "text/NumberText.h"
#include "view/DataVisualizationView.h"
#include "view/FileDialogAnswer.h"
#include "view/ShellFixture.h"
#include "view/shell/OstrellApplication.h"

#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {
constexpr int DATA_VISUALIZATION_TAB = 1;

// Splitting at the line feed alone leaves the carriage return on each line, which is why the
// expected texts end in \r. The empty piece after the last line feed is dropped. A file that does
// not open gives an empty list, so the size check in the test fails before a line is indexed.
QList<QByteArray> csvLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

class TstGraphExport : public QObject {
    Q_OBJECT
    SimulatedBoard* board = nullptr;
    std::unique_ptr<Shell> shell;
    QStringList shown;

    DataVisualizationView& page() { return shell->view.dataVisualizationView(); }
    GraphWidget* graph() { return shell->widget<GraphWidget>("widget_14"); }

private slots:
    void init() {
        // The port list has to name the board before the shell is built and told to connect.
        board = new SimulatedBoard;
        board->control("config clear");
        board->control("config add 253 1 2 6 0 4 0 6");
        setVirtualPorts({board->virtualPortEntry(PELORN_USB)});
        shell = std::make_unique<Shell>();
        shell->model.serial.setPauseAfterExchange(0);
        shell->clickConnect();
        shell->widget<QTabWidget>("tabWidget_2")->setCurrentIndex(DATA_VISUALIZATION_TAB);
    }
    void cleanup() {
        // The shell goes first because it is still connected to the board, which must outlive it.
        shell.reset();
        delete board;
        board = nullptr;
    }

    // Points with values and a gap (an overflow), through the button and its dialog.
    void pointsAsCsvAndPlotAsPng() {
        shell->widget<QComboBox>("comboBox")->setCurrentIndex(1);
        // The exported start time must fall between these two readings. A millisecond of margin on
        // each side allows for the file keeping no finer fraction.
        const QDateTime beforeStart = QDateTime::currentDateTimeUtc().addMSecs(-1);
        page().viewModel().startStop();
        const QDateTime afterStart = QDateTime::currentDateTimeUtc().addMSecs(1);
        QVERIFY(QTest::qWaitFor([&] { return graph()->pointCount() >= 2; }, 5000));
        board->control("measure-overflow on");
        // Counted after the overflow is switched on, so the wait below ends on a point that came
        // later and has no value.
        const int before = graph()->pointCount();
        QVERIFY(QTest::qWaitFor(
            [&] { return std::isnan(graph()->yData().back()) && graph()->pointCount() > before; }, 5000));
        // The same call now stops the run. The points must not change any more, since the file and
        // the second screen image are compared with them.
        page().viewModel().startStop();
        // Redraws are coalesced, so the last points may not be drawn yet. Without this the image
        // taken here could differ from the one at the end.
        graph()->redrawNow();
        const QImage screen = graph()->toPixmap().toImage();
        QTemporaryDir dir;
        const QString csv = dir.filePath("run.csv");

        // The answer must be ready before the click, which opens the dialog.
        answerNextFileDialog(csv);
        QTest::mouseClick(shell->widget<QPushButton>("pushButton_exportGraph"), Qt::LeftButton);

        const QList<QByteArray> lines = csvLines(csv);
        // Board, DevEUI, channel, start time and the column names.
        constexpr int HEAD_LINES = 5;
        QCOMPARE(static_cast<size_t>(lines.size()), graph()->xData().size() + HEAD_LINES);
        const QString devEui = shell->model.lastDefaultParameters.DevEUI;
        // The file opens with the UTF-8 byte order mark. The literal is split because the B of
        // "Board" is a hex digit and would be read as part of the \xBF escape.
        QCOMPARE(lines.at(0), QByteArray("\xEF\xBB\xBF"
                                         "Board: PELORN\r"));
        QCOMPARE(lines.at(1), "DevEUI: " + devEui.toLatin1() + "\r");
        QCOMPARE(lines.at(2), QByteArray("Channel: channel 1 (mA)\r"));
        QVERIFY(lines.at(3).startsWith("Start (UTC): "));
        const QString utcFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        // "Start (UTC): " is 13 characters long; trimmed() takes off the carriage return.
        QDateTime start =
            QDateTime::fromString(QString::fromLatin1(lines.at(3).mid(13).trimmed()), utcFormat);
        // fromString() yields a local time. This relabels the same clock digits as UTC, where a
        // conversion would shift them by the zone's offset.
        start.setTimeSpec(Qt::UTC);
        QVERIFY2(start >= beforeStart && start <= afterStart, lines.at(3).constData());
        QCOMPARE(lines.at(4), QByteArray("time (UTC),time (s),value,unit\r"));
        for (size_t i = 0; i < graph()->xData().size(); ++i) {
            const double x = graph()->xData()[i];
            // Seconds are rounded to the nearest millisecond: 2.0416 s puts the row 2042 ms after
            // the start.
            const QByteArray time = start.addMSecs(std::llround(x * 1000.0)).toString(utcFormat).toLatin1();
            QCOMPARE(lines.at(static_cast<int>(i) + HEAD_LINES),
                     time + "," +
                         QByteArray::fromStdString(numberText(x) + "," + numberText(graph()->yData()[i]) +
                                                   ",mA\r"));
        }
        QVERIFY(lines.last().endsWith(",nan,mA\r"));

        // One answer to the dialog makes two files: the picture lies beside the CSV under the same
        // base name.
        const QImage png(dir.filePath("run.png"));
        QVERIFY(!png.isNull());
        if (!qEnvironmentVariableIsEmpty("OSTRELL_SCREENSHOTS"))
            png.save(QDir(qEnvironmentVariable("OSTRELL_SCREENSHOTS")).filePath("graph export.png"));
        // Width and height are raised to the minimum separately, so a small widget still gives a
        // picture of at least that size.
        QCOMPARE(png.size(), graph()->size().expandedTo(GraphWidget::EXPORT_MIN_SIZE));
        // The picture carries its title and axis captions; the screen keeps its own look.
        QVERIFY(png.convertToFormat(screen.format()) != screen.scaled(png.size()));
        // A title row left in the layout after the export would be counted here.
        QCOMPARE(graph()->plotLayout()->rowCount(), 1);
        QVERIFY(graph()->xAxis->label().isEmpty());
        QCOMPARE(graph()->yAxis->label(), QStringLiteral("mA"));
        QCOMPARE(graph()->toPixmap().toImage(), screen);
    }

    // Calls the export directly, with no dialog. The empty directory shows that neither the CSV
    // nor the PNG was begun.
    void emptyGraph_writesNothing() {
        QTemporaryDir dir;
        page().exportGraph(dir.filePath("run.csv"));
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(QTest::qWaitFor(
            [&] { return shell->debugText() == DataVisualizationView::NOTHING_TO_EXPORT_TEXT; }, 10000));
    }
};

// Written out instead of QTEST_MAIN because the shell needs OstrellApplication and the registered
// record types.
int main(int argc, char* argv[]) {
    // Qt reads the platform when the application object is built, so it is set before that. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstGraphExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphExport.moc"
