// The live graph's plot under long runs: every point is kept while what is
// drawn stays bounded and keeps the line's extremes, ends and gaps; redraws
// are coalesced.

#include "addOns/ui/GraphWidget.h"

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Keys and values the plot draws.
struct Drawn {
    std::vector<double> x, y;
};
Drawn drawnLine(GraphWidget& plot) {
    Drawn d;
    const QSharedPointer<QCPGraphDataContainer> data = plot.graph(0)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        d.x.push_back(it->key);
        d.y.push_back(it->value);
    }
    return d;
}
} // namespace

class TstDataVisualizationPlot : public QObject {
    Q_OBJECT

private slots:
    // A line with a spike, a dip and a run of missing values in the middle.
    void longLine_drawnWithinBoundsAndFaithful_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("drawnAsIs");
        QTest::newRow("short: every point") << GraphWidget::MAX_DRAWN_BUCKETS << true;
        QTest::newRow("10^5 points") << 100000 << false;
        QTest::newRow("10^6 points") << 1000000 << false;
    }
    void longLine_drawnWithinBoundsAndFaithful() {
        QFETCH(int, points);
        QFETCH(bool, drawnAsIs);
        GraphWidget plot;
        plot.resize(800, 400);
        const int spike = points / 3, dip = points / 2 + 7;
        const int gapFrom = points / 4, gapTo = gapFrom + points / 50;
        for (int i = 0; i < points; ++i) {
            double y = std::sin(i / 500.0);
            if (i == spike)
                y = 50.0;
            if (i == dip)
                y = -40.0;
            if (i >= gapFrom && i < gapTo)
                y = NaN;
            plot.updatePlot(i * 0.1, y, "channel 1", "mm");
        }
        plot.redrawNow();

        QCOMPARE(plot.pointCount(), points);
        QCOMPARE(plot.yData()[static_cast<size_t>(spike)], 50.0);
        const Drawn drawn = drawnLine(plot);
        if (drawnAsIs)
            QCOMPARE(static_cast<int>(drawn.x.size()), points);
        else
            QVERIFY(drawn.x.size() <= 5u * GraphWidget::MAX_DRAWN_BUCKETS);
        QVERIFY(std::is_sorted(drawn.x.begin(), drawn.x.end()));
        QCOMPARE(drawn.x.front(), 0.0);
        QCOMPARE(drawn.x.back(), (points - 1) * 0.1);
        QCOMPARE(
            *std::max_element(drawn.y.begin(), drawn.y.end(),
                              [](double a, double b) { return std::isnan(a) || (!std::isnan(b) && a < b); }),
            50.0);
        QVERIFY(std::find(drawn.y.begin(), drawn.y.end(), -40.0) != drawn.y.end());
        // The run of missing values is a gap inside its span of time.
        bool gapDrawn = false;
        for (size_t i = 0; i < drawn.x.size(); ++i)
            gapDrawn = gapDrawn ||
                       (std::isnan(drawn.y[i]) && drawn.x[i] >= gapFrom * 0.1 && drawn.x[i] < gapTo * 0.1);
        QVERIFY(gapDrawn);
        // Fitted to the values, missing ones aside.
        QCOMPARE(plot.yAxis->range().lower, -40.0);
        QCOMPARE(plot.yAxis->range().upper, 50.0);
        QCOMPARE(plot.xAxis->range().upper, (points - 1) * 0.1);
    }

    // Short runs of missing values scattered along a long line: however the
    // points are grouped for drawing, no drawn segment joins two values that
    // have a missing one between them.
    void decimatedLine_neverBridgesAGap_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("period"); // a gap pattern repeats every `period` points
        QTest::addColumn<QList<int>>("gapsInPeriod");
        // Two gaps a few points apart fall into one group once groups grow.
        QTest::newRow("two gaps close together") << 100000 << 997 << QList<int>{5, 9};
        QTest::newRow("three single gaps") << 300000 << 4099 << QList<int>{100, 140, 190};
        QTest::newRow("gap at a group's edge") << 65536 << 64 << QList<int>{0, 63};
    }
    void decimatedLine_neverBridgesAGap() {
        QFETCH(int, points);
        QFETCH(int, period);
        QFETCH(QList<int>, gapsInPeriod);
        GraphWidget plot;
        plot.resize(800, 400);
        for (int i = 0; i < points; ++i) {
            // Extremes right between the gaps, so they are the points drawn.
            const double y = gapsInPeriod.contains(i % period) ? NaN : std::sin(i * 0.37) * (1 + i % 7);
            plot.updatePlot(i * 0.5, y, "channel 1");
        }
        plot.redrawNow();

        const Drawn drawn = drawnLine(plot);
        QVERIFY(drawn.x.size() < static_cast<size_t>(points));
        for (size_t k = 1; k < drawn.x.size(); ++k) {
            if (std::isnan(drawn.y[k - 1]) || std::isnan(drawn.y[k]))
                continue;
            const auto from = static_cast<int>(std::lround(drawn.x[k - 1] / 0.5));
            const auto to = static_cast<int>(std::lround(drawn.x[k] / 0.5));
            for (int i = from + 1; i < to; ++i)
                if (std::isnan(plot.yData()[static_cast<size_t>(i)]))
                    QFAIL(qPrintable(QStringLiteral("segment from point %1 to %2 crosses the gap at %3")
                                         .arg(from)
                                         .arg(to)
                                         .arg(i)));
        }
    }

    // Many points between two timer ticks make one redraw; no new point, no
    // redraw.
    void burstOfPoints_redrawnOnce() {
        GraphWidget plot;
        plot.resize(400, 300);
        QTest::qWait(10); // the plot's own first drawing
        QSignalSpy replots(&plot, &QCustomPlot::afterReplot);
        for (int i = 0; i < 1000; ++i)
            plot.updatePlot(i, i % 7, "channel 1");
        QCOMPARE(replots.count(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(replots.count(), 1, 2000);
        QTest::qWait(3 * GraphWidget::REDRAW_INTERVAL_MS);
        QCOMPARE(replots.count(), 1);

        plot.updatePlot(1000, 1, "channel 1");
        QTRY_COMPARE_WITH_TIMEOUT(replots.count(), 2, 2000);
        QVERIFY(!plot.redrawPending());
    }

    void lineStartedWithoutValue_takesTheFirstUnit() {
        GraphWidget plot;
        plot.updatePlot(0.0, NaN, "channel 1");
        QCOMPARE(plot.yAxis->label(), QString());
        plot.updatePlot(1.0, 4.0, "channel 1", "mA");
        plot.updatePlot(2.0, 5.0, "channel 1", "mV");
        QCOMPARE(plot.yAxis->label(), QStringLiteral("mA"));
    }

    // A time earlier than the previous one (or none) keeps the keys ordered.
    void timeNeverGoesBack() {
        GraphWidget plot;
        plot.updatePlot(NaN, 1.0, "channel 1");
        plot.updatePlot(5.0, 2.0, "channel 1");
        plot.updatePlot(3.0, 3.0, "channel 1");
        QCOMPARE(plot.xData(), (std::vector<double>{0.0, 5.0, 5.0}));
    }
};

QTEST_MAIN(TstDataVisualizationPlot)
#include "tst_dataVisualizationPlot.moc"
