#pragma once
// The live graph: one set of axes with a dashed grid and at most one line,
// whose legend sits in the upper left corner.

#include <qcustomplot.h>

class GraphWidget : public QCustomPlot {
    Q_OBJECT
public:
    explicit GraphWidget(QWidget* parent = nullptr);

    // Adds one point, creating the line (with its legend label and vertical
    // axis title) if there is none. A NaN value leaves a gap in the line.
    void updatePlot(double x, double y, const QString& legendLabel, const QString& yLabel = QString());
    // Removes the line; axes, grid and legend box stay until the next line.
    void clearData();

    bool hasLine() const { return line_ != nullptr; }
    int pointCount() const;

private:
    QCPGraph* line_ = nullptr;
    double lastX_ = 0.0;
};
