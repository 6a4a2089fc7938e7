#include "GraphWidget.h"

#include <cmath>

namespace {
QPen gridPen() {
    QColor blue(Qt::blue);
    blue.setAlphaF(0.7);
    QPen pen(blue, 0.6, Qt::DashLine);
    return pen;
}
} // namespace

GraphWidget::GraphWidget(QWidget* parent) : QCustomPlot(parent) {
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->grid()->setVisible(true);
        axis->grid()->setPen(gridPen());
        axis->grid()->setSubGridVisible(false);
    }
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    legend->setVisible(false);
}

void GraphWidget::updatePlot(double x, double y, const QString& legendLabel, const QString& yLabel) {
    if (!line_) {
        line_ = addGraph();
        line_->setPen(QPen(Qt::blue, 1.0, Qt::SolidLine));
        line_->setLineStyle(QCPGraph::lsLine);
        line_->setScatterStyle(QCPScatterStyle::ssNone);
        line_->setName(legendLabel);
        yAxis->setLabel(yLabel);
        legend->setVisible(true);
    }
    // Keys must stay ordered: a point without a time becomes a gap at the last one.
    if (std::isnan(x))
        x = lastX_;
    lastX_ = x;
    line_->addData(x, y);
    rescaleAxes();
    replot();
}

void GraphWidget::clearData() {
    if (line_) {
        removeGraph(line_);
        line_ = nullptr;
    }
    replot();
}

int GraphWidget::pointCount() const {
    return line_ ? line_->dataCount() : 0;
}
