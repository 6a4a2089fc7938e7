/*
 * Rebuilds the whole plot from the groups in setGroups(), which keeps each new axis rect and its
 * cursor line in two lists and ends with fit(). A change of one time axis runs through
 * shareTimeRange() to the others, so fit() and timeAt() need to deal with the first rect alone.
 * After setGroups() or fit() the caller has to replot, while the cursor methods redraw their own
 * layer themselves.
 */
#include "view/measures/MeasuresPlot.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString CURSOR_LAYER = QStringLiteral("cursor");

} // namespace

MeasuresPlot::MeasuresPlot(QCustomPlot& plot) : plot_(plot) {
    // Each series is added by hand to the legend of its own rect, not to the plot's default
    // legend.
    plot_.setAutoAddPlottableToLegend(false);
    plot_.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_.setPlottingHint(QCP::phFastPolylines, true);
    // The cursor moves on a layer of its own, so the millions of points
    // below are not drawn again for it.
    plot_.addLayer(CURSOR_LAYER, plot_.layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    // Buffered mode gives the layer its own paint buffer; without it, replot() on the layer would
    // redraw the whole plot.
    plot_.layer(CURSOR_LAYER)->setMode(QCPLayer::lmBuffered);
}

QColor MeasuresPlot::colour(int index) {
    static const QColor palette[] = {QColor(31, 119, 180),  QColor(214, 39, 40),   QColor(44, 160, 44),
                                     QColor(255, 127, 14),  QColor(148, 103, 189), QColor(140, 86, 75),
                                     QColor(227, 119, 194), QColor(23, 190, 207)};
    // Colours repeat after eight: index 8 gives the blue of index 0 again. The index must not be
    // negative, as -1 % 8 is -1 in C++.
    return palette[index % 8];
}

void MeasuresPlot::setGroups(const std::vector<MeasuresPlotData::PlotGroup>& groups) {
    plot_.clearItems();
    plot_.clearGraphs();
    // Deletes the old rects with their axes and legends, so the pointers kept in the two lists
    // must go as well. The range connections end with the axes that send them.
    plot_.plotLayout()->clear();
    rects_.clear();
    cursors_.clear();
    // Gives all rects the same left and right margins, however wide their value labels are, so one
    // pixel column means the same time in each of them. timeAt() relies on this.
    auto* margins = new QCPMarginGroup(&plot_);
    // One ticker serves all time axes. It reads the keys as seconds since the epoch.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeSpec(Qt::LocalTime);
    ticker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nHH:mm:ss"));

    int row = 0;
    int index = 0; // across plots: every channel keeps a colour of its own
    for (const MeasuresPlotData::PlotGroup& group : groups) {
        auto* rect = new QCPAxisRect(&plot_);
        plot_.plotLayout()->addElement(row++, 0, rect);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
        rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
        QCPAxis* time = rect->axis(QCPAxis::atBottom);
        time->setTicker(ticker);
        rect->axis(QCPAxis::atLeft)->setLabel(group.unitLabel);
        auto* legend = new QCPLegend;
        rect->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignRight);
        // Comes after addElement(), because the legend finds the layer by name through the plot it
        // was attached to.
        legend->setLayer(QStringLiteral("legend"));
        legend->setBrush(QColor(255, 255, 255, 200));

        for (const MeasuresPlotData::PlotSeries& s : group.series) {
            QCPGraph* graph = plot_.addGraph(time, rect->axis(QCPAxis::atLeft));
            graph->setName(s.name);
            // One pixel wide: a wider pen strokes the whole sampled line as a
            // path, seconds for a million points.
            graph->setPen(QPen(colour(index++), 1));
            graph->setAdaptiveSampling(true);
            QVector<QCPGraphData> points;
            points.reserve(static_cast<int>(s.keys.size()));
            // Runs over the keys, so a series needs at least as many values as keys.
            for (size_t i = 0; i < s.keys.size(); ++i)
                points.append(QCPGraphData(s.keys[i], s.values[i]));
            // The true promises that the keys are already in ascending order and skips the sort.
            // Unsorted keys would upset drawing and the key range that fit() asks for.
            graph->data()->set(points, true);
            graph->addToLegend(legend);
        }
        auto* cursor = new QCPItemStraightLine(&plot_);
        cursor->setLayer(CURSOR_LAYER);
        cursor->setClipAxisRect(rect);
        cursor->point1->setAxes(time, rect->axis(QCPAxis::atLeft));
        cursor->point2->setAxes(time, rect->axis(QCPAxis::atLeft));
        cursor->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        cursor->setVisible(false);
        cursors_.append(cursor);
        rects_.append(rect);
        QObject::connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), &plot_,
                         [this, rect](const QCPRange&) { shareTimeRange(rect); });
    }
    fit();
}

void MeasuresPlot::shareTimeRange(QCPAxisRect* from) {
    // setRange() below makes the other axes emit rangeChanged, which leads back here. With three
    // rects, dragging one sets the two others, and their two nested calls return at this test.
    if (syncing_)
        return;
    syncing_ = true;
    const QCPRange range = from->axis(QCPAxis::atBottom)->range();
    for (QCPAxisRect* rect : rects_)
        if (rect != from)
            rect->axis(QCPAxis::atBottom)->setRange(range);
    syncing_ = false;
}

void MeasuresPlot::fit() {
    // Starts as an inverted range, so the first graph with data sets both ends.
    double lower = std::numeric_limits<double>::infinity(), upper = -lower;
    for (QCPAxisRect* rect : rects_) {
        for (QCPGraph* graph : rect->graphs()) {
            bool found = false;
            const QCPRange keys = graph->data()->keyRange(found);
            if (found) {
                lower = std::min(lower, keys.lower);
                upper = std::max(upper, keys.upper);
            }
        }
        QCPAxis* values = rect->axis(QCPAxis::atLeft);
        values->rescale();
        QCPRange range = values->range();
        // Leaves 5 percent free above and below: values from 10 to 20 get a pad of 0.5 and an axis
        // from 9.5 to 20.5.
        const double pad =
            range.size() > 0 ? range.size() * 0.05 : std::max(1.0, std::fabs(range.center()) * 0.05);
        values->setRange(range.lower - pad, range.upper + pad);
    }
    // Still infinite when no graph has a point; the time axes then keep their range.
    if (!std::isfinite(lower))
        return;
    // All points at one moment would give a range of no width, so it becomes two minutes: 1000
    // turns into 940 to 1060.
    if (upper <= lower) {
        lower -= 60;
        upper += 60;
    }
    if (!rects_.isEmpty())
        rects_.first()->axis(QCPAxis::atBottom)->setRange(lower, upper);
}

double MeasuresPlot::timeAt(int x) const {
    return rects_.isEmpty() ? 0 : rects_.first()->axis(QCPAxis::atBottom)->pixelToCoord(x);
}

void MeasuresPlot::showCursor(double t) {
    for (QCPItemStraightLine* cursor : cursors_) {
        // Two points with the same time make a vertical line. It runs on without end, so the
        // values 0 and 1 need not be in view.
        cursor->point1->setCoords(t, 0);
        cursor->point2->setCoords(t, 1);
        cursor->setVisible(true);
    }
    plot_.layer(CURSOR_LAYER)->replot();
}

void MeasuresPlot::hideCursor() {
    for (QCPItemStraightLine* cursor : cursors_)
        cursor->setVisible(false);
    plot_.layer(CURSOR_LAYER)->replot();
}
