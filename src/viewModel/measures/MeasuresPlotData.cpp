/*
 * Turns the series of a saved-measures file into plot groups, finds the value at a given time, and
 * writes the groups as CSV. groups() moves the points out of the measures, puts them in time
 * order, breaks each line at recording gaps, lets equal time lists share one copy, then files the
 * series under its unit label. The points added for gaps stay among the keys and values; gapPoints
 * holds their indices so that csv() can leave them out again. Both valueAt() and csv() rely on the
 * keys being in time order.
 */
#include "viewModel/measures/MeasuresPlotData.h"

#include "text/NumberText.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace MeasuresPlotData {

namespace {

const QHash<QString, QString>& typedUnitLabels() {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("DEGREES_CELSIUS"), QStringLiteral("\u00B0C")},
        {QStringLiteral("DEGREES"), QStringLiteral("\u00B0")},
        {QStringLiteral("DEGREES_X"), QStringLiteral("\u00B0")},
        {QStringLiteral("DEGREES_Y"), QStringLiteral("\u00B0")},
        {QStringLiteral("DEGREES_Z"), QStringLiteral("\u00B0")},
        {QStringLiteral("MILLI_METER"), QStringLiteral("mm")},
        {QStringLiteral("METER"), QStringLiteral("m")},
        {QStringLiteral("HERTZ"), QStringLiteral("Hz")},
        {QStringLiteral("MILLI_AMP"), QStringLiteral("mA")},
        {QStringLiteral("MILLI_VOLT"), QStringLiteral("mV")},
        {QStringLiteral("MILLI_OHM"), QStringLiteral("m\u03A9")},
        {QStringLiteral("RELATIVE_HUMIDITY"), QStringLiteral("%RH")},
        {QStringLiteral("KILO_PASCALE"), QStringLiteral("kPa")},
        {QStringLiteral("PERCENT"), QStringLiteral("%")},
        {QStringLiteral("MICRO_AMP_HOUR"), QStringLiteral("\u00B5Ah")},
        {QStringLiteral("VOLUMETRIC_WATER_CONTENT"), QStringLiteral("% VWC")},
        {QStringLiteral("MILLI_SIEMENS_PER_CM"), QStringLiteral("mS/cm")},
        {QStringLiteral("PERMITIVITY"), QStringLiteral("permittivity")},
        {QStringLiteral("FRAME_NUMBER"), QStringLiteral("frame number")},
        {QStringLiteral("WATCHDOG_UNIT"), QStringLiteral("watchdog")},
        {QStringLiteral("ERROR_CODE_UNIT"), QStringLiteral("error code")},
        {QStringLiteral("HARD_FAULT"), QStringLiteral("hard fault")},
        {QStringLiteral("DOWNLINK_STATUS"), QStringLiteral("downlink status")},
    };
    return labels;
}

// A unit counts as typed when it holds nothing but upper-case letters, digits and underscores:
// "MILLI_AMP" passes, "TiltX(°)" fails at its first lower-case letter. An empty unit passes too,
// so its series is named by channel.
bool isTyped(const QString& unit) {
    for (QChar c : unit)
        if (!(c.isUpper() || c.isDigit() || c == QLatin1Char('_')))
            return false;
    return true;
}

// "TiltX(°)" names its quantity and its unit; "Frame number" only the quantity.
QString quantityOf(const QString& unit) {
    // A '(' at index 0 does not count, so a unit such as "(mm)" is kept whole instead of giving an
    // empty name.
    const int open = unit.indexOf(QLatin1Char('('));
    return open > 0 && unit.endsWith(QLatin1Char(')')) ? unit.left(open) : unit;
}

// Rebuilds the points with one NaN point halfway across each step longer than the threshold. Times
// 0, 10, 20, 100 have a median step of 10 and so a threshold of 30: the step of 80 gets a point at
// 60, and gapPoints holds 3.
void insertGaps(PlotSeries& s, double threshold) {
    // An infinite threshold means too few steps to judge by, so nothing is inserted.
    if (!std::isfinite(threshold))
        return;
    std::vector<double> keys, values;
    keys.reserve(s.keys.size() + 16);
    values.reserve(s.keys.size() + 16);
    for (size_t i = 0; i < s.keys.size(); ++i) {
        if (i > 0 && s.keys[i] - s.keys[i - 1] > threshold) {
            // Taken before the push, so it is the index in the rebuilt list, the one csv()
            // compares its position with.
            s.gapPoints.push_back(keys.size());
            keys.push_back((s.keys[i] + s.keys[i - 1]) / 2);
            values.push_back(std::numeric_limits<double>::quiet_NaN());
        }
        keys.push_back(s.keys[i]);
        values.push_back(s.values[i]);
    }
    if (s.gapPoints.empty())
        return;
    s.keys = std::move(keys);
    s.values = std::move(values);
}

// The cast drops fractions of a second, so rows less than a second apart can show the same time.
QByteArray utcText(double seconds) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               .toLatin1() +
           "+0000";
}

QByteArray csvCell(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

} // namespace

QString unitLabel(const QString& unit) {
    const auto typed = typedUnitLabels().constFind(unit);
    if (typed != typedUnitLabels().constEnd())
        return *typed;
    // For "TiltX(°)" the '(' is at 5 and the size is 8, so mid(6, 1) gives "°".
    const int open = unit.indexOf(QLatin1Char('('));
    if (open > 0 && unit.endsWith(QLatin1Char(')')))
        return unit.mid(open + 1, unit.size() - open - 2);
    // Gives the same label as the typed "FRAME_NUMBER", so both spellings land in one plot.
    if (unit.compare(QStringLiteral("Frame number"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("frame number");
    return unit;
}

double gapThreshold(const std::vector<double>& times) {
    std::vector<double> steps;
    steps.reserve(times.size());
    // Repeated or backward times give no step, so duplicates do not pull the median towards zero.
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] > times[i - 1])
            steps.push_back(times[i] - times[i - 1]);
    if (steps.size() < 2)
        return std::numeric_limits<double>::infinity();
    // nth_element puts just the middle step in its sorted place, which costs less than a full
    // sort. With an even count it is the upper of the two middle ones: steps 10, 10, 40, 50 give
    // 40, hence a threshold of 120.
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return GAP_FACTOR * *middle;
}

std::vector<PlotGroup> groups(SavedMeasuresReader::Measures&& measures, const QSet<int>& channels) {
    std::vector<PlotGroup> result;
    for (SavedMeasuresReader::Series& s : measures.series) {
        if (!channels.isEmpty() && !channels.contains(s.channel))
            continue;
        PlotSeries p;
        p.channel = s.channel;
        p.unit = s.unit;
        p.name = isTyped(s.unit) ? QStringLiteral("Channel %1").arg(s.channel) : quantityOf(s.unit);
        p.keys = std::move(s.times);
        p.values = std::move(s.values);
        if (!std::is_sorted(p.keys.begin(), p.keys.end())) {
            // A board whose clock was set back: the plot needs time order.
            std::vector<size_t> order(p.keys.size());
            std::iota(order.begin(), order.end(), size_t(0));
            // Sorts indices rather than points, so keys and values are reordered alike; being
            // stable, it keeps points of equal time in the order they were read.
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return p.keys[a] < p.keys[b]; });
            std::vector<double> keys(order.size()), values(order.size());
            for (size_t i = 0; i < order.size(); ++i) {
                keys[i] = p.keys[order[i]];
                values[i] = p.values[order[i]];
            }
            p.keys = std::move(keys);
            p.values = std::move(values);
        }
        // Must follow the sort, since a gap is a step forward in time, and precede the sharing, so
        // that the times compared already include the gap points.
        insertGaps(p, gapThreshold(p.keys.vector()));
        // Called on the spot: its return leaves both loops at the first series with equal times,
        // in whichever group that is. Without a match the series keeps its own copy.
        [&] {
            for (const PlotGroup& g : result)
                for (const PlotSeries& other : g.series)
                    if (p.keys.shareWith(other.keys))
                        return;
        }();

        const QString label = unitLabel(s.unit);
        auto group = std::find_if(result.begin(), result.end(),
                                  [&](const PlotGroup& g) { return g.unitLabel == label; });
        if (group == result.end()) {
            result.push_back({label, {}});
            // push_back may move the vector's storage and invalidates the end iterator, so group
            // is taken afresh.
            group = result.end() - 1;
        }
        for (PlotSeries& other : group->series)
            if (other.name == p.name) {
                // Two quantities of one name in one plot: the units tell them apart.
                other.name = QStringLiteral("%1 (%2)").arg(other.name, other.unit);
                // Channel 1 in DEGREES_X and in DEGREES_Y share the label "°" and would both read
                // "Channel 1"; they become "Channel 1 (DEGREES_X)" and "Channel 1 (DEGREES_Y)".
                p.name = QStringLiteral("%1 (%2)").arg(p.name, p.unit);
            }
        group->series.push_back(std::move(p));
    }
    return result;
}

// upper_bound finds the first key past t, and the point before it is the answer. After the last
// key the last value holds on. With points at 20 and 100 and a gap point at 60, t = 50 still gives
// the value at 20, while t = 70 gives NaN.
double valueAt(const PlotSeries& series, double t) {
    const auto after = std::upper_bound(series.keys.begin(), series.keys.end(), t);
    if (after == series.keys.begin())
        return std::numeric_limits<double>::quiet_NaN();
    return series.values[static_cast<size_t>(after - series.keys.begin()) - 1];
}

QByteArray csv(const std::vector<PlotGroup>& groups) {
    std::vector<const PlotSeries*> columns;
    QByteArray out = "time (UTC)";
    for (const PlotGroup& g : groups)
        for (const PlotSeries& s : g.series) {
            columns.push_back(&s);
            out += ',' + csvCell(QStringLiteral("%1 (%2)").arg(s.name, g.unitLabel));
        }
    out += "\r\n";
    // Merge of the columns by time; the points put in for gaps are left out.
    std::vector<size_t> next(columns.size(), 0), nextGap(columns.size(), 0);
    // Moves column c past gap points at its position. It runs before the merge and after each
    // point written, so next[c] does not rest on a gap point and gap times make no row.
    auto skipGaps = [&](size_t c) {
        const PlotSeries& s = *columns[c];
        while (nextGap[c] < s.gapPoints.size() && s.gapPoints[nextGap[c]] == next[c]) {
            ++next[c];
            ++nextGap[c];
        }
    };
    for (size_t c = 0; c < columns.size(); ++c)
        skipGaps(c);
    for (;;) {
        // Each row takes the smallest time still waiting in any column; infinity left over means
        // all columns are used up. Columns with times 0, 10 and 10, 20 give rows 0, 10 and 20,
        // both filled at 10.
        double t = std::numeric_limits<double>::infinity();
        for (size_t c = 0; c < columns.size(); ++c)
            if (next[c] < columns[c]->keys.size())
                t = std::min(t, columns[c]->keys[next[c]]);
        if (!std::isfinite(t))
            break;
        out += utcText(t);
        for (size_t c = 0; c < columns.size(); ++c) {
            out += ',';
            // Exact comparison works because t was copied from one of these keys. A column gives
            // one point per row, so a time repeated within a series makes several rows.
            if (next[c] < columns[c]->keys.size() && columns[c]->keys[next[c]] == t) {
                out += numberText(columns[c]->values[next[c]]).c_str();
                ++next[c];
                skipGaps(c);
            }
        }
        out += "\r\n";
    }
    return out;
}

} // namespace MeasuresPlotData
