#pragma once
// The live graph: one set of axes with a dashed grid and at most one line,
// whose legend sits in the upper left corner.
//
// A board can answer faster than a screen refreshes and a run can last for
// days, so two things are kept apart:
// - the line's points, all of them, for as long as the line exists;
// - what is drawn: at most MAX_DRAWN_BUCKETS runs of consecutive points, each
//   drawn by its first, lowest, highest and last point, with a gap between
//   two drawn points wherever a value is missing between them. That draws the
//   same pixels as the whole line while the cost of a redraw stays bounded by
//   the screen, not by the run's length.
// Points are appended at once (axes rescaled, cheap); the canvas is redrawn
// by a timer, at most REDRAW_INTERVAL_MS apart, and only when points came.

#include <qcustomplot.h>

#include <QTimer>
#include <cstdint>
#include <vector>

class GraphWidget : public QCustomPlot {
    Q_OBJECT
public:
    explicit GraphWidget(QWidget* parent = nullptr);

    // Adds one point, creating the line (with its legend label and vertical
    // axis title) if there is none. A NaN value leaves a gap in the line; a
    // NaN time puts the point at the time of the previous one (0 for the
    // first), and times never go back.
    void updatePlot(double x, double y, const QString& legendLabel, const QString& yLabel = QString());
    // Removes the line; axes, grid and legend box stay until the next line.
    void clearData();

    bool hasLine() const { return line_ != nullptr; }
    // Points of the line, drawn or not.
    int pointCount() const { return static_cast<int>(xs_.size()); }
    const std::vector<double>& xData() const { return xs_; }
    const std::vector<double>& yData() const { return ys_; }

    // Saves the plot as shown, at its size but at least EXPORT_MIN_SIZE, as
    // a PNG with a title row above it and the two axes labelled; the screen
    // is left as it was.
    static constexpr QSize EXPORT_MIN_SIZE{960, 540};
    bool savePngWithCaptions(const QString& path, const QString& title, const QString& xLabel,
                             const QString& yLabel);

    // Draws what is pending now instead of at the next timer tick.
    void redrawNow();
    bool redrawPending() const { return redrawTimer_.isActive(); }

    static constexpr int REDRAW_INTERVAL_MS = 33;
    static constexpr int MAX_DRAWN_BUCKETS = 2048;

private:
    // A run of consecutive points: index of its first, lowest, highest and
    // last finite point.
    struct Bucket {
        std::int64_t count = 0;
        std::int64_t firstIndex = -1;
        std::int64_t minIndex = -1;
        std::int64_t maxIndex = -1;
        std::int64_t lastIndex = -1;
    };

    void addToBuckets(std::int64_t index, double y);
    void halveBuckets();
    void rebuildDrawnLine();
    void fitAxes();
    void scheduleRedraw();

    QCPGraph* line_ = nullptr;
    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<Bucket> buckets_;
    // Indexes of the points without value, ascending.
    std::vector<std::int64_t> gaps_;
    std::int64_t bucketSize_ = 1;
    bool drawnLineStale_ = false;
    bool hasValue_ = false;
    double minValue_ = 0.0;
    double maxValue_ = 0.0;
    QTimer redrawTimer_;
};
