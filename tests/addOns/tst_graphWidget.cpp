// The live graph's plot: one line created on the first point, gaps for
// missing values, a time axis in plain numbers, and clearing.

#include "addOns/ui/GraphWidget.h"

#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

// Each test feeds its own plot through updatePlot(time, value, name, unit) and reads the outcome
// back from QCustomPlot's graph, axes and legend.
class TstGraphWidget : public QObject {
    Q_OBJECT

private slots:
    void firstPoint_createsTheLineWithItsLabels() {
        GraphWidget plot;
        QVERIFY(!plot.hasLine());

        plot.updatePlot(0.5, 12.0, "channel 2", "mm");

        QVERIFY(plot.hasLine());
        QCOMPARE(plot.graphCount(), 1);
        QCOMPARE(plot.graph(0)->name(), QStringLiteral("channel 2"));
        QCOMPARE(plot.yAxis->label(), QStringLiteral("mm"));
        QVERIFY(plot.legend->visible());
        // The legend is the first item in the axis rectangle's inset layout, so index 0 gives its
        // corner.
        QCOMPARE(plot.axisRect()->insetLayout()->insetAlignment(0), Qt::AlignTop | Qt::AlignLeft);
        QCOMPARE(plot.graph(0)->pen().style(), Qt::SolidLine);
        QCOMPARE(plot.graph(0)->pen().color(), QColor(Qt::blue));
        QCOMPARE(plot.xAxis->grid()->pen().style(), Qt::DashLine);
    }

    void laterPoints_extendTheLineAndKeepItsLabels() {
        GraphWidget plot;
        plot.updatePlot(0.0, 1.0, "channel 1", "°C");
        // The name and unit differ on purpose: only the call that creates the line may set the
        // labels.
        plot.updatePlot(1.0, 3.0, "other", "other unit");

        QCOMPARE(plot.pointCount(), 2);
        QCOMPARE(plot.graph(0)->name(), QStringLiteral("channel 1"));
        QCOMPARE(plot.yAxis->label(), QStringLiteral("°C"));
        // Both axes are rescaled to hold every point.
        QVERIFY(plot.yAxis->range().contains(1.0) && plot.yAxis->range().contains(3.0));
        QVERIFY(plot.xAxis->range().contains(0.0) && plot.xAxis->range().contains(1.0));
    }

    void missingValue_leavesAGap() {
        GraphWidget plot;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        plot.updatePlot(0.0, 1.0, "channel 1");
        plot.updatePlot(1.0, nan, "channel 1");
        // The count of 4 below shows that this point is stored too, even though it brings no time.
        plot.updatePlot(nan, nan, "channel 1"); // no time either
        plot.updatePlot(2.0, 2.0, "channel 1");

        QCOMPARE(plot.pointCount(), 4);
        // QCustomPlot breaks a line at a NaN value, so the NaN has to be kept and not replaced by
        // a number.
        QVERIFY(std::isnan(plot.graph(0)->data()->at(1)->value));
        // Any comparison with NaN is false, so this fails for a NaN key as well as for one that
        // goes backwards. The graph's data is searched by key and needs them in order.
        for (int i = 1; i < plot.pointCount(); ++i)
            QVERIFY(plot.graph(0)->data()->at(i)->key >= plot.graph(0)->data()->at(i - 1)->key);
    }

    // The time axis reads as plain numbers however long the run, never in
    // exponent form, each label the tick's value.
    void timeAxis_plainNumbers_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("first second") << 0.0 << 0.9;
        QTest::newRow("a minute") << 0.0 << 60.0;
        QTest::newRow("a day") << 0.0 << 86400.0;
        // From here on, six significant digits in a general number format would not do: 1200000
        // would read 1.2e+06, and 2000003 would read 2e+06 like its neighbours.
        QTest::newRow("two weeks") << 0.0 << 1.2e6;
        QTest::newRow("a year") << 0.0 << 3.2e7;
        QTest::newRow("seconds late in a long run") << 2000000.0 << 2000003.0;
    }
    void timeAxis_plainNumbers() {
        QFETCH(double, from);
        QFETCH(double, to);
        GraphWidget plot;
        plot.resize(800, 400);
        plot.updatePlot(from, 1.0, "channel 1");
        plot.updatePlot(to, 2.0, "channel 1");
        // QCustomPlot works out ticks and labels during a replot, so the redraw has to come before
        // they are read.
        plot.redrawNow();

        const QVector<double> ticks = plot.xAxis->tickVector();
        const QVector<QString> labels = plot.xAxis->tickVectorLabels();
        QVERIFY(ticks.size() >= 2);
        QCOMPARE(labels.size(), ticks.size());
        // Accepts "86400", "0.5" and "-3.25"; refuses "8.64e4", "1,000" and an empty label.
        static const QRegularExpression plain(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
        for (int i = 0; i < ticks.size(); ++i) {
            QVERIFY2(plain.match(labels[i]).hasMatch(), qPrintable(labels[i]));
            // The tolerance grows with the tick: 1e-9 near zero, 0.002 at 2000000. A label rounded
            // to the wrong second therefore fails even late in a run.
            QVERIFY2(std::abs(labels[i].toDouble() - ticks[i]) <= 1e-9 * std::max(1.0, std::abs(ticks[i])),
                     qPrintable(labels[i]));
        }
    }

    void clear_removesTheLineAndTheNextPointStartsAnew() {
        GraphWidget plot;
        plot.updatePlot(0.0, 1.0, "channel 1", "mV");
        // The graph itself goes, not just its points, so the next updatePlot() creates a line
        // again and takes the new name and unit.
        plot.clearData();
        QVERIFY(!plot.hasLine());
        QCOMPARE(plot.graphCount(), 0);
        plot.clearData(); // nothing to clear: no harm

        plot.updatePlot(5.0, 2.0, "channel 3", "mA");
        // A count of 1 shows that the point from before the clearing did not come back.
        QCOMPARE(plot.pointCount(), 1);
        QCOMPARE(plot.graph(0)->name(), QStringLiteral("channel 3"));
        QCOMPARE(plot.yAxis->label(), QStringLiteral("mA"));
    }
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TstGraphWidget)
#include "tst_graphWidget.moc"
