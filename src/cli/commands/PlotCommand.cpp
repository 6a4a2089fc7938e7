// plot: a saved-measures file drawn as the measures window draws it, into a
// PNG picture, without a display (main() starts the offscreen platform for
// this command).
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "model/measures/SavedMeasuresReader.h"
#include "text/StrictNumbers.h"
#include "view/measures/MeasuresPlot.h"
#include "viewModel/measures/MeasuresPlotData.h"

#include <qcustomplot.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <stdexcept>

namespace {

constexpr int WIDTH = 1400;
// The height of one plot, not of the picture: three units give 1400 by 960 pixels.
constexpr int PLOT_HEIGHT = 320;

// An empty set stands for no restriction, the default. Repeats collapse, so "1,2,2" gives channels
// 1 and 2, while "256" or "-1" refuses the whole option and does not just skip the item.
QSet<int> channelsOption(const CliArguments& args) {
    QSet<int> channels;
    if (!args.isSet(QStringLiteral("channels")))
        return channels;
    for (const QString& item : args.value(QStringLiteral("channels")).split(QLatin1Char(','))) {
        const std::optional<int> channel = StrictNumbers::toInt(item);
        if (!channel || *channel < 0 || *channel > 255)
            throw UsageError{
                QStringLiteral("--channels: \"%1\" is not a channel number from 0 to 255").arg(item)};
        channels.insert(*channel);
    }
    return channels;
}

int runPlot(const CliArguments& args) {
    // Parsed first, so a mistyped channel list is reported before a possibly large file is read.
    const QSet<int> channels = channelsOption(args);
    const QString in = args.positional().at(0);
    const QString out = args.value(QStringLiteral("out"));
    SavedMeasuresReader::Measures measures = SavedMeasuresReader::readFile(in);

    // The counts and bad lines have to be copied into the report now, because measures is moved
    // from when the groups are built.
    QJsonObject report{{QStringLiteral("file"), QDir::toNativeSeparators(in)},
                       {QStringLiteral("picture"), QDir::toNativeSeparators(out)},
                       {QStringLiteral("lines"), measures.lines},
                       {QStringLiteral("readLines"), measures.readLines},
                       {QStringLiteral("badLineCount"), measures.badLineCount}};
    QJsonArray badLines;
    for (const SavedMeasuresReader::BadLine& bad : measures.badLines)
        badLines.append(QJsonObject{{QStringLiteral("line"), bad.number}, {QStringLiteral("why"), bad.why}});
    report.insert(QStringLiteral("badLines"), badLines);

    const std::vector<MeasuresPlotData::PlotGroup> groups =
        MeasuresPlotData::groups(std::move(measures), channels);
    // Stops before a picture is created, and guarantees at least one group below, so the height is
    // never 0.
    if (groups.empty())
        throw std::runtime_error("none of the channels asked for is in " + in.toStdString());
    QJsonArray plots;
    for (const MeasuresPlotData::PlotGroup& group : groups) {
        // Lists the series names under their unit, in the order of the groups, so a reader of the
        // JSON knows what each plot in the picture shows.
        QJsonArray series;
        for (const MeasuresPlotData::PlotSeries& s : group.series)
            series.append(s.name);
        plots.append(
            QJsonObject{{QStringLiteral("unit"), group.unitLabel}, {QStringLiteral("series"), series}});
    }
    report.insert(QStringLiteral("plots"), plots);

    QCustomPlot plot;
    MeasuresPlot measuresPlot(plot);
    measuresPlot.setGroups(groups);
    const int height = PLOT_HEIGHT * static_cast<int>(groups.size());
    // The widget is never shown, so no layout gives it a size; it is set by hand to match the
    // picture.
    plot.resize(WIDTH, height);
    if (!plot.savePng(out, WIDTH, height))
        throw std::runtime_error("cannot write the picture " + out.toStdString());
    // Printed last: a report on standard output means that the picture was written.
    printJson(report);
    return CliExit::OK;
}

} // namespace

CliCommand plotCommand() {
    return {QStringLiteral("plot"),
            QStringLiteral("draw a saved-measures file into a PNG picture, one plot per unit"),
            {requiredOption("out", "PNG", "the picture to write"),
             valueOption("channels", "LIST", "only these channels, e.g. 1,2 (default: all)")},
            {{QStringLiteral("FILE"), QStringLiteral("the saved-measures file")}},
            runPlot};
}
