#include "addOns/ui/GraphWidget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
QPen gridPen() {
    QColor blue(Qt::blue);
    blue.setAlphaF(0.7);
    QPen pen(blue, 0.6, Qt::DashLine);
    return pen;
}

// As QCPAxis::rescale: a range of one value keeps the axis' current size
// around that value.
void fitAxis(QCPAxis* axis, double lower, double upper) {
    if (QCPRange::validRange(lower, upper)) {
        axis->setRange(lower, upper);
        return;
    }
    const double centre = (lower + upper) / 2.0;
    const double half = axis->range().size() / 2.0;
    axis->setRange(centre - half, centre + half);
}

// Elapsed seconds as plain numbers at any length of run (1000000, never
// 1e+06), with the decimals the tick step needs and no more.
class PlainNumberTicker : public QCPAxisTicker {
protected:
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale&, QChar, int) override {
        const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
        int decimals = 0;
        for (double scaled = step; decimals < MAX_DECIMALS; scaled *= 10.0, ++decimals)
            if (std::abs(scaled - std::round(scaled)) <= 1e-6 * std::abs(scaled))
                break;
        QVector<QString> labels;
        labels.reserve(ticks.size());
        for (double tick : ticks) {
            // A tick at zero reached by steps may come out as a tiny negative.
            if (std::abs(tick) < 1e-9 * std::abs(step))
                tick = 0.0;
            labels.append(QString::number(tick, 'f', decimals));
        }
        return labels;
    }

private:
    static constexpr int MAX_DECIMALS = 9;
};

std::int64_t pickLower(std::int64_t a, std::int64_t b, const std::vector<double>& ys) {
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return ys[static_cast<size_t>(b)] < ys[static_cast<size_t>(a)] ? b : a;
}

std::int64_t pickHigher(std::int64_t a, std::int64_t b, const std::vector<double>& ys) {
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return ys[static_cast<size_t>(b)] > ys[static_cast<size_t>(a)] ? b : a;
}
} // namespace

GraphWidget::GraphWidget(QWidget* parent) : QCustomPlot(parent) {
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setVisible(true);
        axis->grid()->setPen(gridPen());
        axis->grid()->setSubGridVisible(false);
    }
    xAxis->setTicker(QSharedPointer<PlainNumberTicker>::create());
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    legend->setVisible(false);
    setPlottingHint(QCP::phFastPolylines, true);

    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(REDRAW_INTERVAL_MS);
    connect(&redrawTimer_, &QTimer::timeout, this, &GraphWidget::redrawNow);
}

void GraphWidget::updatePlot(double x, double y, const QString& legendLabel, const QString& yLabel) {
    if (!line_) {
        line_ = addGraph();
        line_->setPen(QPen(Qt::blue, 1.0, Qt::SolidLine));
        line_->setLineStyle(QCPGraph::lsLine);
        line_->setScatterStyle(QCPScatterStyle::ssNone);
        // The buckets below already reduce the line to what the screen shows.
        line_->setAdaptiveSampling(false);
        line_->setName(legendLabel);
        yAxis->setLabel(yLabel);
        legend->setVisible(true);
    } else if (yAxis->label().isEmpty() && !yLabel.isEmpty()) {
        // A line that began without a value takes the unit of its first value.
        yAxis->setLabel(yLabel);
    }

    // Keys stay ordered: a point without a time, or with an earlier one,
    // goes at the time of the previous point.
    if (!xs_.empty() && !(x >= xs_.back()))
        x = xs_.back();
    else if (std::isnan(x))
        x = 0.0;

    const auto index = static_cast<std::int64_t>(xs_.size());
    xs_.push_back(x);
    ys_.push_back(y);
    if (!std::isnan(y)) {
        minValue_ = hasValue_ ? std::min(minValue_, y) : y;
        maxValue_ = hasValue_ ? std::max(maxValue_, y) : y;
        hasValue_ = true;
    }
    addToBuckets(index, y);
    if (bucketSize_ == 1)
        line_->addData(x, y);
    else
        drawnLineStale_ = true;

    fitAxes();
    scheduleRedraw();
}

void GraphWidget::clearData() {
    if (line_) {
        removeGraph(line_);
        line_ = nullptr;
    }
    xs_.clear();
    ys_.clear();
    buckets_.clear();
    gaps_.clear();
    bucketSize_ = 1;
    drawnLineStale_ = false;
    hasValue_ = false;
    scheduleRedraw();
}

void GraphWidget::redrawNow() {
    redrawTimer_.stop();
    if (drawnLineStale_)
        rebuildDrawnLine();
    replot();
}

bool GraphWidget::savePngWithCaptions(const QString& path, const QString& title, const QString& xLabel,
                                      const QString& yLabel) {
    // A picture read away from the program says what it shows; the screen
    // keeps its own, barer look.
    const QString screenXLabel = xAxis->label();
    const QString screenYLabel = yAxis->label();
    plotLayout()->insertRow(0);
    QFont titleFont = font();
    titleFont.setBold(true);
    auto* titleElement = new QCPTextElement(this, title, titleFont);
    plotLayout()->addElement(0, 0, titleElement);
    xAxis->setLabel(xLabel);
    yAxis->setLabel(yLabel);
    // Read away from the window, a picture as narrow as a small window's
    // plot would cut its title.
    const QSize picture = size().expandedTo(EXPORT_MIN_SIZE);
    const bool saved = savePng(path, picture.width(), picture.height());
    plotLayout()->remove(titleElement);
    plotLayout()->simplify();
    xAxis->setLabel(screenXLabel);
    yAxis->setLabel(screenYLabel);
    replot();
    return saved;
}

void GraphWidget::scheduleRedraw() {
    if (!redrawTimer_.isActive())
        redrawTimer_.start();
}

void GraphWidget::addToBuckets(std::int64_t index, double y) {
    if (buckets_.empty() || buckets_.back().count == bucketSize_) {
        if (static_cast<int>(buckets_.size()) == MAX_DRAWN_BUCKETS)
            halveBuckets();
        if (buckets_.empty() || buckets_.back().count == bucketSize_)
            buckets_.emplace_back();
    }
    Bucket& b = buckets_.back();
    ++b.count;
    if (std::isnan(y)) {
        gaps_.push_back(index);
        return;
    }
    if (b.firstIndex < 0)
        b.firstIndex = index;
    b.lastIndex = index;
    b.minIndex = pickLower(b.minIndex, index, ys_);
    b.maxIndex = pickHigher(b.maxIndex, index, ys_);
}

void GraphWidget::halveBuckets() {
    const size_t pairs = buckets_.size() / 2;
    for (size_t i = 0; i < pairs; ++i) {
        const Bucket& a = buckets_[2 * i];
        const Bucket& b = buckets_[2 * i + 1];
        Bucket merged;
        merged.count = a.count + b.count;
        merged.firstIndex = a.firstIndex >= 0 ? a.firstIndex : b.firstIndex;
        merged.lastIndex = b.lastIndex >= 0 ? b.lastIndex : a.lastIndex;
        merged.minIndex = pickLower(a.minIndex, b.minIndex, ys_);
        merged.maxIndex = pickHigher(a.maxIndex, b.maxIndex, ys_);
        buckets_[i] = merged;
    }
    if (buckets_.size() % 2 == 1) {
        buckets_[pairs] = buckets_.back();
        buckets_.resize(pairs + 1);
    } else {
        buckets_.resize(pairs);
    }
    bucketSize_ *= 2;
    drawnLineStale_ = true;
}

void GraphWidget::rebuildDrawnLine() {
    drawnLineStale_ = false;
    if (!line_)
        return;
    QVector<QCPGraphData> drawn;
    drawn.reserve(static_cast<int>(buckets_.size()) * 7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::int64_t previous = -1;
    for (const Bucket& b : buckets_) {
        std::array<std::int64_t, 4> picks = {b.firstIndex, b.minIndex, b.maxIndex, b.lastIndex};
        std::sort(picks.begin(), picks.end());
        for (const std::int64_t i : picks) {
            if (i < 0 || i == previous)
                continue;
            // Any missing value between two drawn points breaks the segment
            // that would join them, inside a bucket as between two.
            const auto gap = std::upper_bound(gaps_.begin(), gaps_.end(), previous);
            if (gap != gaps_.end() && *gap < i)
                drawn.append(QCPGraphData(xs_[static_cast<size_t>(*gap)], nan));
            previous = i;
            drawn.append(QCPGraphData(xs_[static_cast<size_t>(i)], ys_[static_cast<size_t>(i)]));
        }
    }
    // Missing values after the last one drawn still end the line in a gap.
    const auto trailing = std::upper_bound(gaps_.begin(), gaps_.end(), previous);
    if (trailing != gaps_.end())
        drawn.append(QCPGraphData(xs_[static_cast<size_t>(*trailing)], nan));
    line_->data()->set(drawn, true);
}

void GraphWidget::fitAxes() {
    if (xs_.empty())
        return;
    fitAxis(xAxis, xs_.front(), xs_.back());
    if (hasValue_)
        fitAxis(yAxis, minValue_, maxValue_);
}
