// The measures window reached from the main window: "Show graph" on the
// Saved measures page after a Read data that saved a file, and the menu entry
// that opens any saved file.

#include "common/SimulatedBoard.h"
#include "view/SavedMeasuresView.h"
#include "view/ShellFixture.h"
#include "view/measures/MeasuresPlot.h"
#include "view/measures/MeasuresWindow.h"
#include "viewModel/SavedMeasuresViewModel.h"

#include <qcustomplot.h>

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Searches the application's top-level widgets for a visible measures window, so a closed but
// still existing one does not count. Gives null when none is open, which callers must check before
// use.
MeasuresWindow* openMeasuresWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MeasuresWindow*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

} // namespace

class TestShowGraph : public QObject {
    Q_OBJECT
private slots:
    void showGraphAfterReadData();
    void menuEntry();
};

void TestShowGraph::showGraphAfterReadData() {
    SimulatedBoard board;
    setVirtualPorts({board.virtualPortEntry(PELORN_USB)});
    Shell shell;
    shell.model.serial.setPauseAfterExchange(0);
    shell.clickConnect();
    QTemporaryDir folder;
    SavedMeasuresView& page = shell.view.savedMeasuresView();
    page.applyChosenFolder(folder.path());
    // Cleared first so that the dump holds just the two frames below, which the point count of 2
    // relies on.
    board.control("dump-clear");
    board.control("dump-line 4, 1714564800, 010700FB");
    board.control("dump-line 4, 1714565400, 010700FC");

    QPushButton* showGraph = shell.widget<QPushButton>("pushButton_ShowGraph");
    QCOMPARE(showGraph->text(), SavedMeasuresView::SHOW_GRAPH_TEXT);
    QVERIFY(showGraph->isHidden());
    shell.widget<QPushButton>("pushButton_4")->click();
    // The button was hidden before the read, so its appearance is the sign that the read has ended
    // with a saved file.
    QVERIFY(QTest::qWaitFor([&] { return !showGraph->isHidden(); }, 20000));

    showGraph->click();
    MeasuresWindow* window = openMeasuresWindow();
    QVERIFY(window);
    // The window is already visible when the click returns, but its plot fills later. Without this
    // wait, taking the first rect below could hit an empty list.
    QVERIFY(QTest::qWaitFor([&] { return !window->measuresPlot().rects().isEmpty(); }, 20000));
    // One text file in the folder, bearing the name the window holds, shows that the graph comes
    // from the file just saved.
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.txt")}, QDir::Files),
             QStringList{QFileInfo(window->viewModel().path()).fileName()});
    QCPGraph* graph = window->measuresPlot().rects().first()->graphs().first();
    QCOMPARE(graph->name(), QStringLiteral("Channel 1"));
    QCOMPARE(graph->data()->size(), 2);
    // The second frame's last two bytes, 00FC, are 252 in tenths of a degree: 25.2, where the
    // first frame's 00FB gives 25.1.
    QCOMPARE(graph->data()->at(1)->value, 25.2);
    window->close();

    // A new connection: the file was the previous board's.
    shell.clickConnect();
    QVERIFY(QTest::qWaitFor([&] { return showGraph->isHidden(); }, 20000));
}

void TestShowGraph::menuEntry() {
    Shell shell;
    QStringList entries; // menus' entries, then entries of the bar itself
    // Goes one level deep: a menu gives its entries and not its own title, and an entry placed
    // straight on the bar gives its own text.
    for (QAction* item : shell.view.menuBar()->actions()) {
        if (!item->menu()) {
            entries << item->text();
            continue;
        }
        for (QAction* action : item->menu()->actions())
            entries << action->text();
    }
    QVERIFY2(entries.contains(QStringLiteral("Open saved file\u2026")), qPrintable(entries.join(", ")));
    QVERIFY(shell.view.menuBar()->isVisible());
}

QTEST_MAIN(TestShowGraph)
#include "tst_showGraph.moc"
