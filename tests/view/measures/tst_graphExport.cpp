// The live graph's Export: the points shown as CSV (time in seconds, value,
// unit) and the plot as PNG, from the real page against the simulated board.
#include "view/FileDialogAnswer.h"
#include "view/ShellFixture.h"
#include "addOns/ui/GraphWidget.h"
#include "common/SimulatedBoard.h"
#include "text/NumberText.h"
#include "view/DataVisualizationView.h"
#include "view/shell/OstrellApplication.h"

#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {
constexpr int DATA_VISUALIZATION_TAB = 1;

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
        shell.reset();
        delete board;
        board = nullptr;
    }

    // Points with values and a gap (an overflow), through the button and its dialog.
    void pointsAsCsvAndPlotAsPng() {
        shell->widget<QComboBox>("comboBox")->setCurrentIndex(1);
        page().viewModel().startStop();
        QVERIFY(QTest::qWaitFor([&] { return graph()->pointCount() >= 2; }, 5000));
        board->control("measure-overflow on");
        const int before = graph()->pointCount();
        QVERIFY(QTest::qWaitFor(
            [&] { return std::isnan(graph()->yData().back()) && graph()->pointCount() > before; }, 5000));
        page().viewModel().startStop();
        QTemporaryDir dir;
        const QString csv = dir.filePath("run.csv");

        answerNextFileDialog(csv);
        QTest::mouseClick(shell->widget<QPushButton>("pushButton_exportGraph"), Qt::LeftButton);

        const QList<QByteArray> lines = csvLines(csv);
        QCOMPARE(static_cast<size_t>(lines.size()), graph()->xData().size() + 1);
        QCOMPARE(lines.first(), QByteArray("time (s),value,unit\r"));
        for (size_t i = 0; i < graph()->xData().size(); ++i)
            QCOMPARE(lines.at(static_cast<int>(i) + 1),
                     QByteArray::fromStdString(numberText(graph()->xData()[i]) + "," +
                                               numberText(graph()->yData()[i]) + ",mA\r"));
        QVERIFY(lines.last().endsWith(",nan,mA\r"));
        const QImage png(dir.filePath("run.png"));
        QVERIFY(!png.isNull());
        QCOMPARE(png.size(), graph()->size());
    }

    void emptyGraph_writesNothing() {
        QTemporaryDir dir;
        page().exportGraph(dir.filePath("run.csv"));
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(QTest::qWaitFor(
            [&] { return shell->debugText() == DataVisualizationView::NOTHING_TO_EXPORT_TEXT; }, 10000));
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstGraphExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphExport.moc"
