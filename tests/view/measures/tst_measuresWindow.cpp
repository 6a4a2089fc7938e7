/*
 * Turns short board dumps into measures files with the program's own saving code, opens them in a
 * real window and compares what it plots, says and exports with texts written out here. The
 * refused file is the exception: it holds a raw dump that was not saved that way. An opening ends
 * with a signal, so the tests go through openAndWait() before they look at the window. plotText()
 * flattens a plot into strings, which lets a whole plot be compared at once. The files share one
 * temporary directory and are kept apart by their names.
 */
#include "config/configFileUi.h"
#include "model/SavedMeasuresModel.h"
#include "model/measures/SavedMeasuresTestSupport.h"
#include "text/NumberText.h"
#include "view/measures/MeasuresPlot.h"
#include "view/measures/MeasuresWindow.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Graph keys are seconds since the epoch. Whole seconds of this size are exact in a double, so key
// - T0 gives 600 and not a rounded fraction.
constexpr double T0 = 1714564800; // 2024-05-01 12:00:00 UTC
const QString DEV_EUI = SavedMeasuresTestSupport::DEV_EUI;

QByteArray dumpLine(qint64 timestamp, const char* payload) {
    return "4, " + QByteArray::number(timestamp) + ", " + payload + "\n";
}

// A plot as text: per axis rect its unit, then each graph's legend name and
// points "seconds after T0=value".
QStringList plotText(const MeasuresWindow& window) {
    QStringList rects;
    // The cast is there to reach the plot from a const window; the function just reads from it.
    for (QCPAxisRect* rect : const_cast<MeasuresWindow&>(window).measuresPlot().rects()) {
        QStringList graphs{rect->axis(QCPAxis::atLeft)->label()};
        for (QCPGraph* graph : rect->graphs()) {
            QStringList points;
            // Points without a value are written too, as "=nan", so a break in the line shows up
            // in the comparison.
            for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
                points.append(QStringLiteral("%1=%2").arg(it->key - T0).arg(numberQText(it->value)));
            graphs.append(graph->name() + QStringLiteral(": ") + points.join(QLatin1Char(' ')));
        }
        rects.append(graphs.join(QStringLiteral("; ")));
    }
    return rects;
}

} // namespace

// The measures window on files the save writes: the plotted series against
// the file (values, units, gaps), the lines that do not read, refused files,
// the cursor, Fit and the exports.
class TestMeasuresWindow : public QObject {
    Q_OBJECT
private slots:
    void plotsSavedFile_data();
    void plotsSavedFile();
    void badLinesListed();
    void refusedFile();
    void zoomSharedAndFit();
    void cursorTellsValues();
    void exports();

private:
    QString save(const QString& kind, const QByteArray& dump, const QString& name);
    bool openAndWait(MeasuresWindow& window, const QString& path);
    // Lives as long as the test object, so files of earlier tests are still there: a new test
    // needs a file name of its own.
    QTemporaryDir dir_;
};

// A failed save gives an empty path, which plotsSavedFile() checks before it opens the window.
QString TestMeasuresWindow::save(const QString& kind, const QByteArray& dump, const QString& name) {
    const QString path = dir_.filePath(name);
    return SavedMeasuresModel::saveDumpToFile(dump, kind, DEV_EUI, path).failure ? QString() : path;
}

// The spies exist before open() is called, so a signal sent during that call is counted as well.
// True means that the opening ended, in success or in failure; refusedFile() relies on this. The
// caller has to check the window to tell which. False means that neither signal came within 20
// seconds.
bool TestMeasuresWindow::openAndWait(MeasuresWindow& window, const QString& path) {
    QSignalSpy opened(&window.viewModel(), &MeasuresViewModel::signal_opened);
    QSignalSpy failed(&window.viewModel(), &MeasuresViewModel::signal_failed);
    window.open(path);
    return QTest::qWaitFor([&] { return !opened.isEmpty() || !failed.isEmpty(); }, 20000);
}

// Each row gives a board kind, its dump and the expected plotText(), one string per axis rect.
// Channels are grouped into rects by unit.
void TestMeasuresWindow::plotsSavedFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QStringList>("plots");

    // The 6000 s step is more than three times the 600 s one: a point without
    // value halfway breaks the line there.
    QTest::newRow("pelorn: two units, a gap and a value missing")
        << BoardName::PELORN
        << dumpLine(T0, "010700FB02061000") + dumpLine(T0 + 600, "01077FFF02061001") +
               dumpLine(T0 + 1200, "010700FC02061002") + dumpLine(T0 + 7200, "010700FD02061003") +
               dumpLine(T0 + 7800, "010700FE02061004")
        << QStringList{
               QStringLiteral("\u00B0C; Channel 1: 0=25.1 600=nan 1200=25.2 4200=nan 7200=25.3 7800=25.4"),
               QStringLiteral("mA; Channel 2: 0=4.096 600=4.097 1200=4.098 4200=nan 7200=4.099 7800=4.1")};
    // Four channels make two rects, as two share each unit. The channels of a pair rise by
    // different steps, 0.001 and 0.002 Hz, so a mix-up between them would show.
    QTest::newRow("carvet: hertz and millimetres on four channels")
        << BoardName::CARVET
        << dumpLine(T0, "01160F424002160F424003090186A004090186A0") +
               dumpLine(T0 + 600, "01160F424102160F424203090186A104090186A2")
        << QStringList{
               QStringLiteral("Hz; Channel 1: 0=1000.0 600=1000.001; Channel 2: 0=1000.0 600=1000.002"),
               QStringLiteral("mm; Channel 3: 0=10.0 600=10.0001; Channel 4: 0=10.0 600=10.0002")};
    // One dump line feeds three rects. The frame number has no unit, so its rect is labelled with
    // words instead.
    QTest::newRow("sumbra: tilts together, temperature, frame number")
        << BoardName::SUMBRA
        << dumpLine(T0, "00003039FFFFFF9C00035B600000002A000DBBA0") +
               dumpLine(T0 + 600, "0000303AFFFFFF9C00035B600000002B000DBBA0")
        << QStringList{
               QStringLiteral("\u00B0; TiltX: 0=1.2345 600=1.2346; TiltY: 0=429496.7196 600=429496.7196; "
                              "TiltZ: 0=90.0 600=90.0"),
               QStringLiteral("\u00B0C; Temperature: 0=22.0 600=22.0"),
               QStringLiteral("frame number; Frame number: 0=42.0 600=43.0")};
}

void TestMeasuresWindow::plotsSavedFile() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, dump);
    QFETCH(QStringList, plots);
    // The file is named after the board kind, so two rows of the same kind would write to the same
    // file.
    const QString path = save(kind, dump, kind + QStringLiteral(".txt"));
    QVERIFY(!path.isEmpty());
    MeasuresWindow window;
    window.show();
    QVERIFY(openAndWait(window, path));
    QCOMPARE(plotText(window), plots);
    QVERIFY(window.fitButton()->isEnabled());
    QVERIFY(window.progressBar()->isHidden());
    // isHidden() tells whether that very widget was hidden, not one of its parents. The table sits
    // in a panel that is hidden as a whole, so the panel is asked.
    QVERIFY(window.badLinesTable()->parentWidget()->isHidden());
    QCOMPARE(window.windowTitle(), MeasuresWindow::WINDOW_TITLE.arg(kind + QStringLiteral(".txt")));
}

void TestMeasuresWindow::badLinesListed() {
    const QString saved = save(BoardName::PELORN, dumpLine(T0, "010700FB") + dumpLine(T0 + 600, "010700FC"),
                               QStringLiteral("bad lines.txt"));
    QByteArray content = SavedMeasuresTestSupport::readAll(saved);
    content.insert(content.indexOf("\r\n") + 2,
                   "garbage\r\n2024-05-01 12:05:00+0000,NA,NA,NA,x,1,DEGREES_CELSIUS,hot\r\n");
    QFile file(saved);
    // WriteOnly empties the file first, and without the Text flag the \r\n line ends are written
    // as they are.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    MeasuresWindow window;
    window.show();
    QVERIFY(openAndWait(window, saved));
    // The good lines on both sides are still plotted and stay joined: no point without value
    // appears between 0 and 600.
    QCOMPARE(plotText(window), QStringList{QStringLiteral("\u00B0C; Channel 1: 0=25.1 600=25.2")});
    QCOMPARE(window.statusLabel()->text(), QStringLiteral("2 lines read, 1 channels; 2 lines do not read"));
    QTableWidget* table = window.badLinesTable();
    // isVisible() also needs the parents to be shown, so this covers the panel around the table.
    QVERIFY(table->isVisible());
    QCOMPARE(table->rowCount(), 2);
    // The first column is the line's number in the file, counted from one.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("2"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("fewer than five fields (time, NA, NA, NA, DevEUI)"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("3"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("the value \"hot\" of channel 1 is not a number"));
}

void TestMeasuresWindow::refusedFile() {
    const QString path = dir_.filePath(QStringLiteral("dump.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(dumpLine(T0, "010700FB"));
    file.close();
    MeasuresWindow window;
    window.show();
    // True here as well, since a refusal also ends the opening. The checks below tell it from a
    // success.
    QVERIFY(openAndWait(window, path));
    QCOMPARE(window.statusLabel()->text(), SavedMeasuresReader::NOT_MEASURES_TEXT);
    QVERIFY(window.measuresPlot().rects().isEmpty());
    QVERIFY(!window.fitButton()->isEnabled());
}

void TestMeasuresWindow::zoomSharedAndFit() {
    const QString path =
        save(BoardName::PELORN, dumpLine(T0, "010700FB02061000") + dumpLine(T0 + 600, "010700FC02061001"),
             QStringLiteral("zoom.txt"));
    MeasuresWindow window;
    window.show();
    QVERIFY(openAndWait(window, path));
    const QList<QCPAxisRect*> rects = window.measuresPlot().rects();
    // Also guards the use of rects[1] below.
    QCOMPARE(rects.size(), 2);
    const QCPRange fitted = rects[0]->axis(QCPAxis::atBottom)->range();
    // The fit runs from the first point to the last, with no margin.
    QCOMPARE(fitted, QCPRange(T0, T0 + 600));

    // The wheel over the second plot zooms the time of both.
    QCustomPlot* plot = window.plot();
    // The position decides which rect takes the wheel, so the event is aimed at the middle of the
    // second one.
    const QPoint centre = rects[1]->rect().center();
    // An angle of 240 is two notches of an ordinary wheel, turned forward to zoom in.
    QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() returns after the event is handled, so the new range can be read at once.
    QApplication::sendEvent(plot, &wheel);
    const QCPRange zoomed = rects[1]->axis(QCPAxis::atBottom)->range();
    QVERIFY(zoomed.size() < fitted.size());
    QCOMPARE(rects[0]->axis(QCPAxis::atBottom)->range(), zoomed);

    QTest::mouseClick(window.fitButton(), Qt::LeftButton);
    QCOMPARE(rects[0]->axis(QCPAxis::atBottom)->range(), fitted);
    QCOMPARE(rects[1]->axis(QCPAxis::atBottom)->range(), fitted);
}

void TestMeasuresWindow::cursorTellsValues() {
    const QString path =
        save(BoardName::PELORN, dumpLine(T0, "010700FB02061000") + dumpLine(T0 + 600, "010700FC02061001"),
             QStringLiteral("cursor.txt"));
    MeasuresWindow window;
    window.show();
    QVERIFY(openAndWait(window, path));
    QCPAxis* time = window.measuresPlot().rects()[0]->axis(QCPAxis::atBottom);
    // The mouse can stand on whole pixels only. The time 300 s after T0 is rounded to one, then
    // turned back into the time of that pixel, which is what the label has to show.
    const int x = static_cast<int>(std::lround(time->coordToPixel(T0 + 300)));
    const double t = time->pixelToCoord(x);
    QTest::mouseMove(window.plot(), QPoint(x, window.measuresPlot().rects()[0]->rect().center().y()));
    // The label shows local time, unlike the CSV export, which is in UTC. Building the text in
    // local time too lets the test pass in any time zone.
    const QString when = QDateTime::fromMSecsSinceEpoch(std::llround(t * 1000), Qt::LocalTime)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The cursor is about halfway between the points, yet the values are those measured at T0:
    // 25.1, not something between 25.1 and 25.2.
    QCOMPARE(window.cursorLabel()->text(),
             when + QStringLiteral("   Channel 1: 25.1 \u00B0C   Channel 2: 4.096 mA"));
}

// The dump covers the cases a CSV row can meet: both channels present, a channel absent from the
// line, a value missing, and a long step in time.
void TestMeasuresWindow::exports() {
    const QString path =
        save(BoardName::PELORN,
             dumpLine(T0, "010700FB02061000") + dumpLine(T0 + 600, "010700FC") +
                 dumpLine(T0 + 1200, "01077FFF02061001") + dumpLine(T0 + 9000, "010700FD02061002"),
             QStringLiteral("export.txt"));
    MeasuresWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(openAndWait(window, path));

    const QString csv = dir_.filePath(QStringLiteral("export.csv"));
    QVERIFY(window.exportCsv(csv));
    // A channel absent from a line leaves its field empty, while one that was read without a value
    // gives "nan". The step from 1200 to 9000 s is long enough to break the plotted line, but the
    // point added for that is not exported: four dump lines give four rows. The header literal is
    // split before the C, a hex digit that would otherwise join the \xB0 escape.
    QCOMPARE(SavedMeasuresTestSupport::readAll(csv), QByteArray("time (UTC),Channel 1 (\xC2\xB0"
                                                                "C),Channel 2 (mA)\r\n"
                                                                "2024-05-01 12:00:00+0000,25.1,4.096\r\n"
                                                                "2024-05-01 12:10:00+0000,25.2,\r\n"
                                                                "2024-05-01 12:20:00+0000,nan,4.097\r\n"
                                                                "2024-05-01 14:30:00+0000,25.3,4.098\r\n"));

    const QString png = dir_.filePath(QStringLiteral("export.png"));
    QVERIFY(window.exportPng(png));
    const QImage image(png);
    // The picture has the size of the plot on screen, not that of the whole window.
    QCOMPARE(image.size(), window.plot()->size());

    // The directory "missing" does not exist, so the file cannot be created. Just the start of the
    // message is compared, as the reason after it can differ between systems.
    QVERIFY(!window.exportCsv(dir_.filePath(QStringLiteral("missing/export.csv"))));
    QVERIFY(window.statusLabel()->text().startsWith(QStringLiteral("The CSV file could not be written: ")));
}

QTEST_MAIN(TestMeasuresWindow)
#include "tst_measuresWindow.moc"
