/*
 * Reads a saved-measures file on a pool thread and keeps the result for the plots, the summary,
 * the cursor text and the CSV export. open() starts a task that fills a Loaded object and reports
 * back through queued calls, so the results are stored on this object's own thread. Each open()
 * cancels the read before it and raises the generation number; progress and results carrying an
 * older number are dropped. A failed read leaves the groups and bad lines held so far in place.
 */
#include "viewModel/measures/MeasuresViewModel.h"

#include "text/NumberText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

const QString MeasuresViewModel::READING_TEXT = QStringLiteral("Reading %1…");
const QString MeasuresViewModel::SUMMARY_TEXT = QStringLiteral("%1 lines read, %2 channels");
const QString MeasuresViewModel::BAD_LINES_TEXT = QStringLiteral("%1 lines do not read");
const QString MeasuresViewModel::BAD_LINES_CUT_TEXT = QStringLiteral("(the first %1 are listed)");
const QString MeasuresViewModel::CSV_FAILED_TEXT = QStringLiteral("The CSV file could not be written: %1");

// What one read brings back. The task fills it before posting finished() and does not touch it
// afterwards, so it needs no lock.
struct MeasuresViewModel::Loaded {
    std::vector<MeasuresPlotData::PlotGroup> groups;
    std::vector<SavedMeasuresReader::BadLine> badLines;
    qint64 badLineCount = 0;
    qint64 readLines = 0;
    QString failure;
    bool cancelled = false;
};

MeasuresViewModel::MeasuresViewModel(QObject* parent) : QObject(parent) {
    // With one thread, a new read waits until the cancelled one has ended.
    pool_.setMaxThreadCount(1);
}

// The task uses this object, so it must have ended before the members go; the flag makes its next
// progress call ask the reader to stop.
MeasuresViewModel::~MeasuresViewModel() {
    if (cancel_)
        *cancel_ = true;
    pool_.waitForDone();
}

void MeasuresViewModel::open(const QString& path) {
    if (cancel_)
        *cancel_ = true;
    // A fresh flag for each read: the earlier task holds the old one, and setting that back to
    // false would let it run on.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    path_ = path;
    reading_ = true;
    const int generation = ++generation_;
    const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    // Copied for the task, so a setChannels() call during a read counts from the next open().
    const QSet<int> channels = channels_;
    pool_.start(QRunnable::create([this, path, generation, cancel, channels] {
        auto loaded = std::make_shared<Loaded>();
        int lastPercent = -1;
        try {
            SavedMeasuresReader::Measures m =
                SavedMeasuresReader::readFile(path, [&](qint64 done, qint64 total) {
                    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
                    // Posts only when the whole percentage changes, which keeps a long file from
                    // flooding the event queue.
                    if (percent != lastPercent) {
                        lastPercent = percent;
                        QMetaObject::invokeMethod(
                            this,
                            [this, generation, percent] {
                                if (generation == generation_)
                                    emit signal_progress(percent);
                            },
                            Qt::QueuedConnection);
                    }
                    return !*cancel;
                });
            // The bad lines and counts are taken first, because m is then handed over to groups().
            loaded->badLines = std::move(m.badLines);
            loaded->badLineCount = m.badLineCount;
            loaded->readLines = m.readLines;
            loaded->groups = MeasuresPlotData::groups(std::move(m), channels);
        } catch (const SavedMeasuresReader::ReadCancelled&) {
            loaded->cancelled = true;
        } catch (const std::exception& e) {
            loaded->failure = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, generation, loaded] { finished(generation, loaded); }, Qt::QueuedConnection);
    }));
}

void MeasuresViewModel::finished(int generation, const std::shared_ptr<Loaded>& loaded) {
    // A stale result leaves reading_ alone: it now belongs to the newer read, whose own result
    // clears it.
    if (generation != generation_ || loaded->cancelled)
        return;
    reading_ = false;
    if (!loaded->failure.isEmpty()) {
        emit signal_failed(loaded->failure);
        return;
    }
    groups_ = std::move(loaded->groups);
    badLines_ = std::move(loaded->badLines);
    badLineCount_ = loaded->badLineCount;
    readLines_ = loaded->readLines;
    // The signals go out after the members are set, so a slot can read the new groups at once.
    emit signal_progress(100);
    emit signal_opened();
}

QString MeasuresViewModel::summary() const {
    size_t series = 0;
    for (const MeasuresPlotData::PlotGroup& g : groups_)
        series += g.series.size();
    QString text = SUMMARY_TEXT.arg(readLines_).arg(series);
    if (badLineCount_ > 0) {
        text += QStringLiteral("; ") + BAD_LINES_TEXT.arg(badLineCount_);
        // The list may be shorter than the count: 500 bad lines with 100 kept adds "(the first 100
        // are listed)".
        if (badLineCount_ > static_cast<qint64>(badLines_.size()))
            text += QLatin1Char(' ') + BAD_LINES_CUT_TEXT.arg(badLines_.size());
    }
    return text;
}

QString MeasuresViewModel::cursorText(double t) const {
    // t is in seconds and the call takes milliseconds: 12.5 becomes 12500. The text is in local
    // time, whereas the CSV uses UTC.
    QStringList parts{
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(t * 1000)), Qt::LocalTime)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    for (const MeasuresPlotData::PlotGroup& g : groups_)
        for (const MeasuresPlotData::PlotSeries& s : g.series) {
            const double v = MeasuresPlotData::valueAt(s, t);
            parts.append(QStringLiteral("%1: %2 %3").arg(s.name, numberQText(v), g.unitLabel));
        }
    return parts.join(QStringLiteral("   "));
}

QString MeasuresViewModel::exportCsv(const QString& path) const {
    // QSaveFile replaces the target only at commit(), so a failed export leaves an existing file
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return CSV_FAILED_TEXT.arg(file.errorString());
    const QByteArray text = MeasuresPlotData::csv(groups_);
    if (file.write(text) != text.size() || !file.commit())
        return CSV_FAILED_TEXT.arg(file.errorString());
    return QString();
}
