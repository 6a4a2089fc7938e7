// ostrell-cli plot: a saved-measures file written by the save drawn into a
// PNG picture without a display, the report it prints, and the command lines
// and files it refuses.
#include "config/configFileUi.h"
#include "model/SavedMeasuresModel.h"
#include "model/measures/SavedMeasuresReader.h"
#include "model/measures/SavedMeasuresTestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The status stays at -1 when the program did not finish in time, a value that no row expects.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end and returns status and both outputs. After 60 seconds it returns an
// empty Run, and the QProcess destructor kills what is still running.
Run cli(const QStringList& arguments) {
    QProcess process;
    // No display at all: the command brings its own platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(OSTRELL_CLI_PATH), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray dumpLine(qint64 timestamp, const char* payload) {
    return "4, " + QByteArray::number(timestamp) + ", " + payload + "\n";
}

} // namespace

// The first step writes one saved-measures file that both table tests then draw from. The picture
// and the report are checked where drawing succeeds. Where it is refused, the status and message
// are checked, and that nothing was produced.
class TestCliPlot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void plot_data();
    void plot();
    void refused_data();
    void refused();

private:
    // Lives as long as the test object, so the file written in initTestCase is still there for all
    // later rows.
    QTemporaryDir dir_;
    QString saved_;
};

void TestCliPlot::initTestCase() {
    saved_ = dir_.filePath(QStringLiteral("pelorn.txt"));
    // Each frame holds an item for channel 1 and one for channel 2. In the first, 01 07 00FB is
    // channel 1 in degrees Celsius with 0xFB = 251, which is 25.1. The second frame, 600 seconds
    // later, has 0xFC, so 25.2.
    QByteArray dump = dumpLine(1714564800, "010700FB02061000") + dumpLine(1714565400, "010700FC02061001");
    QVERIFY(!SavedMeasuresModel::saveDumpToFile(dump, BoardName::PELORN, SavedMeasuresTestSupport::DEV_EUI,
                                                saved_)
                 .failure);
    QFile file(saved_);
    QVERIFY(file.open(QIODevice::Append));
    file.write("not a measure\r\n");
}

void TestCliPlot::plot_data() {
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QString>("plots");
    QTest::addColumn<int>("height");
    // The two channels have different units and get a plot each. The heights show 320 pixels for
    // each plot: 640 for two here, 320 for the single one in the next row.
    QTest::newRow("all") << QStringList{}
                         << QStringLiteral("[{\"series\":[\"Channel 1\"],\"unit\":\"\u00B0C\"},"
                                           "{\"series\":[\"Channel 2\"],\"unit\":\"mA\"}]")
                         << 640;
    QTest::newRow("channel 2") << QStringList{QStringLiteral("--channels"), QStringLiteral("2")}
                               << QStringLiteral("[{\"series\":[\"Channel 2\"],\"unit\":\"mA\"}]") << 320;
}

void TestCliPlot::plot() {
    QFETCH(QStringList, channels);
    QFETCH(QString, plots);
    QFETCH(int, height);
    const QString png = dir_.filePath(QStringLiteral("plot.png"));
    // Both rows write to the same name. Without the removal, a picture left by the row before
    // could be measured in place of a missing one.
    QFile::remove(png);
    const Run run = cli(QStringList{QStringLiteral("plot"), saved_, QStringLiteral("--out"), png} + channels);
    QCOMPARE(run.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    // Comparing compact text checks the whole array at once, its order and any surplus field
    // included. QJsonObject writes its keys sorted, so "series" stands before "unit".
    QCOMPARE(QJsonDocument(report.value(QStringLiteral("plots")).toArray()).toJson(QJsonDocument::Compact),
             plots.toUtf8());
    QCOMPARE(report.value(QStringLiteral("readLines")).toInt(), 2);
    QCOMPARE(report.value(QStringLiteral("badLineCount")).toInt(), 1);
    QCOMPARE(report.value(QStringLiteral("badLines"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("line"))
                 .toInt(),
             3);
    // A picture that is missing or cannot be read gives a null QImage of size 0 by 0, so the size
    // check also covers loading.
    const QImage image(png);
    QCOMPARE(image.size(), QSize(1400, height));
}

void TestCliPlot::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Status 2 is for a command line that is wrong in itself, status 3 for one that is well formed
    // but does not fit the file.
    QTest::newRow("channel not a number")
        << QStringList{QStringLiteral("--channels"), QStringLiteral("1,x")} << 2
        << QStringLiteral("--channels: \"x\" is not a channel number from 0 to 255");
    QTest::newRow("channel not in the file") << QStringList{QStringLiteral("--channels"), QStringLiteral("9")}
                                             << 3 << QStringLiteral("none of the channels asked for is in");
    // NOT_MEASURES is a marker for the test below and is not passed to the program.
    QTest::newRow("not a saved-measures file")
        << QStringList{QStringLiteral("NOT_MEASURES")} << 3 << SavedMeasuresReader::NOT_MEASURES_TEXT;
}

void TestCliPlot::refused() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QString file = saved_;
    // Writes a line of the board's raw dump, which has not been through the save. The marker is
    // then cleared, so the command line is an ordinary one and the file alone is the cause of the
    // refusal.
    if (arguments == QStringList{QStringLiteral("NOT_MEASURES")}) {
        file = dir_.filePath(QStringLiteral("dump.txt"));
        QFile dump(file);
        QVERIFY(dump.open(QIODevice::WriteOnly));
        dump.write(dumpLine(1714564800, "010700FB"));
        arguments.clear();
    }
    const QString png = dir_.filePath(QStringLiteral("refused.png"));
    const Run run = cli(QStringList{QStringLiteral("plot"), file, QStringLiteral("--out"), png} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    // A refusal leaves neither a picture nor a report. The name differs from the one the plot test
    // uses, so a picture from there cannot disturb the check.
    QVERIFY(!QFile::exists(png));
    QVERIFY(run.out.isEmpty());
}

QTEST_MAIN(TestCliPlot)
#include "tst_cliPlot.moc"
