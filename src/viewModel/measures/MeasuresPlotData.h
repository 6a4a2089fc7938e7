#pragma once
// What the measures window and `ostrell-cli plot` draw from a saved-measures
// file: one plot per unit, a line per channel. A recording gap (the board
// off, the flash full, frames lost) is a step between two points of a series
// longer than GAP_FACTOR times its median step; the line is broken there by
// a point without value, so no line is drawn across a gap.

#include "model/measures/SavedMeasuresReader.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <vector>

namespace MeasuresPlotData {

constexpr double GAP_FACTOR = 3.0;

struct PlotSeries {
    int channel = 0;
    QString unit; // as in the file
    QString name; // for the legend: "Channel 1", "TiltX"
    // Sorted by time; NaN values break the line (no value, or a gap).
    std::vector<double> keys;
    std::vector<double> values;
    // Indices of the points put in to break a gap; they are not measures.
    std::vector<size_t> gapPoints;
};

struct PlotGroup {
    QString unitLabel; // "°C", "mm", "Hz"
    std::vector<PlotSeries> series;
};

// The label of a unit as the file writes it: "DEGREES_CELSIUS" and
// "Temperature(°C)" are both "°C"; a unit not known here is shown as written.
QString unitLabel(const QString& unit);

// The step above which a series has a gap: GAP_FACTOR times its median
// positive step; infinite under two steps.
double gapThreshold(const std::vector<double>& times);

// Groups by unit label in order of first appearance; only the channels in
// `channels` when it is not empty. Consumes the measures' points.
std::vector<PlotGroup> groups(SavedMeasuresReader::Measures&& measures, const QSet<int>& channels = {});

// The value shown under the cursor at time t: the point at or just before t
// (NaN when there is none, or it is a gap).
double valueAt(const PlotSeries& series, double t);

// One row per time met in any series, one column per series: "time (UTC)",
// then "name (unit label)"; empty cells where a series has no point at that
// time, "nan" where it has no value. CR LF line ends, UTF-8.
QByteArray csv(const std::vector<PlotGroup>& groups);

} // namespace MeasuresPlotData
