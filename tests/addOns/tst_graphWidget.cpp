// The live graph's plot: one line created on the first point, gaps for
// missing values, and clearing.

#include "GraphWidget.h"

#include <QtTest>
#include <cmath>
#include <limits>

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
        QCOMPARE(plot.axisRect()->insetLayout()->insetAlignment(0), Qt::AlignTop | Qt::AlignLeft);
        QCOMPARE(plot.graph(0)->pen().style(), Qt::SolidLine);
        QCOMPARE(plot.graph(0)->pen().color(), QColor(Qt::blue));
        QCOMPARE(plot.xAxis->grid()->pen().style(), Qt::DashLine);
    }

    void laterPoints_extendTheLineAndKeepItsLabels() {
        GraphWidget plot;
        plot.updatePlot(0.0, 1.0, "channel 1", "°C");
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
        plot.updatePlot(nan, nan, "channel 1"); // no time either
        plot.updatePlot(2.0, 2.0, "channel 1");

        QCOMPARE(plot.pointCount(), 4);
        QVERIFY(std::isnan(plot.graph(0)->data()->at(1)->value));
        for (int i = 1; i < plot.pointCount(); ++i)
            QVERIFY(plot.graph(0)->data()->at(i)->key >= plot.graph(0)->data()->at(i - 1)->key);
    }

    void clear_removesTheLineAndTheNextPointStartsAnew() {
        GraphWidget plot;
        plot.updatePlot(0.0, 1.0, "channel 1", "mV");
        plot.clearData();
        QVERIFY(!plot.hasLine());
        QCOMPARE(plot.graphCount(), 0);
        plot.clearData(); // nothing to clear: no harm

        plot.updatePlot(5.0, 2.0, "channel 3", "mA");
        QCOMPARE(plot.pointCount(), 1);
        QCOMPARE(plot.graph(0)->name(), QStringLiteral("channel 3"));
        QCOMPARE(plot.yAxis->label(), QStringLiteral("mA"));
    }
};

QTEST_MAIN(TstGraphWidget)
#include "tst_graphWidget.moc"
