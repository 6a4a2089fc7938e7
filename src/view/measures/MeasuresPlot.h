#pragma once
// Draws the plot groups of a saved-measures file into a QCustomPlot: one
// axis rect per unit, stacked, sharing the time axis (local time); a line and
// a legend entry per series; a cursor line across all of them. Used by the
// measures window and by `ostrell-cli plot`.

#include "viewModel/measures/MeasuresPlotData.h"

#include <QColor>
#include <QList>
#include <QString>
#include <vector>

class QCustomPlot;
class QCPAxisRect;
class QCPItemStraightLine;

class MeasuresPlot {
public:
    // plot is the caller's; its layout is replaced.
    explicit MeasuresPlot(QCustomPlot& plot);

    // Draws groups and fits them; does not replot.
    void setGroups(const std::vector<MeasuresPlotData::PlotGroup>& groups);
    // Every point in view.
    void fit();
    // The time under a pixel column of the plot.
    double timeAt(int x) const;
    // The cursor line at time t, or hidden; redraws only its own layer.
    void showCursor(double t);
    void hideCursor();

    QList<QCPAxisRect*> rects() const { return rects_; }
    static QColor colour(int index);

private:
    void shareTimeRange(QCPAxisRect* from);

    QCustomPlot& plot_;
    QList<QCPAxisRect*> rects_;
    QList<QCPItemStraightLine*> cursors_;
    bool syncing_ = false;
};
