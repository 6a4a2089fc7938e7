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
#include <memory>
#include <vector>

namespace MeasuresPlotData {

constexpr double GAP_FACTOR = 3.0;

// The times of a series. Channels written on the same lines have the same
// times: they share one copy, which a million-line file makes worth having.
class SeriesKeys {
public:
    SeriesKeys() : keys_(std::make_shared<const std::vector<double>>()) {}
    SeriesKeys(std::vector<double> keys) // NOLINT: a series is given its times
        : keys_(std::make_shared<const std::vector<double>>(std::move(keys))) {}

    size_t size() const { return keys_->size(); }
    bool empty() const { return keys_->empty(); }
    double operator[](size_t i) const { return (*keys_)[i]; }
    std::vector<double>::const_iterator begin() const { return keys_->begin(); }
    std::vector<double>::const_iterator end() const { return keys_->end(); }
    const std::vector<double>& vector() const { return *keys_; }

    // Takes other's copy when both hold the same times; says whether it did.
    bool shareWith(const SeriesKeys& other) {
        if (keys_ == other.keys_ || *keys_ != *other.keys_)
            return keys_ == other.keys_;
        keys_ = other.keys_;
        return true;
    }

private:
    std::shared_ptr<const std::vector<double>> keys_;
};

struct PlotSeries {
    int channel = 0;
    QString unit; // as in the file
    QString name; // for the legend: "Channel 1", "TiltX"
    // Sorted by time; NaN values break the line (no value, or a gap).
    SeriesKeys keys;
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
