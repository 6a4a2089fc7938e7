// What the plots are made of: the unit a plot is labelled with, the step
// above which a recording has a gap, the value under the cursor.
#include "viewModel/measures/MeasuresPlotData.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace MeasuresPlotData;

// Checks how recorded series become plots, from the small rules up to the whole. The data-driven
// slots hand a unit text or a list of times to a free function and compare the label or the gap
// threshold that comes back. Another check reads a hand-built series at chosen times. The last one
// sends whole measures through the grouping, where the rules meet: the unit decides the plot, and
// the threshold decides where a line is broken.
class TestMeasuresPlotData : public QObject {
    Q_OBJECT
private slots:
    void label_data();
    void label();
    void gap_data();
    void gap();
    void valueUnderCursor();
    void channelsOfTheSameLinesShareTheirTimes();
};

void TestMeasuresPlotData::label_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("label");
    QTest::newRow("typed") << QStringLiteral("DEGREES_CELSIUS") << QStringLiteral("\u00B0C");
    // The label is the text between the parentheses; the quantity's name in front of them is
    // dropped.
    QTest::newRow("Sumbra temperature")
        << QStringLiteral("Temperature(\u00B0C)") << QStringLiteral("\u00B0C");
    QTest::newRow("Sumbra tilt") << QStringLiteral("TiltX(\u00B0)") << QStringLiteral("\u00B0");
    QTest::newRow("typed tilt") << QStringLiteral("DEGREES_X") << QStringLiteral("\u00B0");
    QTest::newRow("Sumbra frame number") << QStringLiteral("Frame number") << QStringLiteral("frame number");
    QTest::newRow("typed frame number") << QStringLiteral("FRAME_NUMBER") << QStringLiteral("frame number");
    QTest::newRow("unknown unit shown as written") << QStringLiteral("UNKNOWN") << QStringLiteral("UNKNOWN");
}

void TestMeasuresPlotData::label() {
    QFETCH(QString, unit);
    QFETCH(QString, label);
    QCOMPARE(unitLabel(unit), label);
}

void TestMeasuresPlotData::gap_data() {
    QTest::addColumn<std::vector<double>>("times");
    QTest::addColumn<double>("threshold");
    const double none = std::numeric_limits<double>::infinity();
    // The threshold is three times the median step: 600, 600, 600 and 7200 have the median 600,
    // hence 1800.
    QTest::newRow("10-minute frames") << std::vector<double>{0, 600, 1200, 1800, 9000} << 1800.0;
    // Infinity stands for "no gap", since no step between two times can exceed it.
    QTest::newRow("one step: no gap can be told") << std::vector<double>{0, 600} << none;
    QTest::newRow("repeated times are not steps") << std::vector<double>{0, 0, 0, 60, 120} << 180.0;
    // With an even number of steps the upper middle one counts: 10, 20, 30 and 40 give 30, hence
    // 90. The mean of the middle two would give 75.
    QTest::newRow("median of uneven steps") << std::vector<double>{0, 10, 30, 60, 100} << 90.0;
}

void TestMeasuresPlotData::gap() {
    QFETCH(std::vector<double>, times);
    QFETCH(double, threshold);
    QCOMPARE(gapThreshold(times), threshold);
}

void TestMeasuresPlotData::valueUnderCursor() {
    PlotSeries s;
    s.keys = std::vector<double>{0, 600, 1200};
    s.values = {1.5, std::nan(""), 3.5};
    QVERIFY(std::isnan(valueAt(s, -1)));
    QCOMPARE(valueAt(s, 0), 1.5);
    // A value holds until the next key, without interpolation: 599 still reads the value of key 0.
    QCOMPARE(valueAt(s, 599), 1.5);
    QVERIFY(std::isnan(valueAt(s, 600)));
    QCOMPARE(valueAt(s, 5000), 3.5);
}

// Channels written on the same lines hold one copy of their times, in any
// plot; a channel with times of its own keeps them, gaps and all.
void TestMeasuresPlotData::channelsOfTheSameLinesShareTheirTimes() {
    const std::vector<double> common{0, 600, 1200, 1800, 9000};
    SavedMeasuresReader::Measures measures;
    measures.series = {{1, "DEGREES_CELSIUS", common, {1, 2, 3, 4, 5}},
                       {2, "MILLI_AMP", common, {6, 7, 8, 9, 10}},
                       {3, "DEGREES_CELSIUS", {0, 600, 1200}, {1, 2, 3}}};
    const std::vector<PlotGroup> plots = groups(std::move(measures));
    QCOMPARE(plots.size(), size_t(2));
    const PlotSeries& first = plots[0].series[0];
    const PlotSeries& second = plots[1].series[0];
    const PlotSeries& own = plots[0].series[1];
    // Compares addresses, not contents: equal but separate copies would fail here.
    QCOMPARE(&first.keys.vector(), &second.keys.vector());
    // The step from 1800 to 9000 exceeds the threshold of 1800, so a key is added halfway, at
    // 5400.
    QCOMPARE(first.keys.vector(), (std::vector<double>{0, 600, 1200, 1800, 5400, 9000}));
    // The added key carries NaN in each series that shares the times, which moves the fifth value
    // from index 4 to 5.
    QVERIFY(std::isnan(second.values[4]));
    QCOMPARE(second.values[5], 10.0);
    QVERIFY(&own.keys.vector() != &first.keys.vector());
    QCOMPARE(own.keys.vector(), (std::vector<double>{0, 600, 1200}));
}

QTEST_GUILESS_MAIN(TestMeasuresPlotData)
#include "tst_measuresPlotData.moc"
