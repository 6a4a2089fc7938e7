#pragma once
// The measures window's logic: reads a saved-measures file on its own pool
// thread (with progress, cancelled when another file is opened or the window
// goes), then holds the plot groups, the lines that did not read, the text
// under the cursor and the CSV export. Links no widget.

#include "model/measures/SavedMeasuresReader.h"
#include "viewModel/measures/MeasuresPlotData.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

class MeasuresViewModel : public QObject {
    Q_OBJECT
public:
    explicit MeasuresViewModel(QObject* parent = nullptr);
    ~MeasuresViewModel() override;

    static const QString READING_TEXT;   // %1: file name
    static const QString SUMMARY_TEXT;   // %1 lines read, %2 channels
    static const QString BAD_LINES_TEXT; // %1 lines that do not read
    static const QString BAD_LINES_CUT_TEXT;
    static const QString CSV_FAILED_TEXT; // %1: why

    // Only these channels are plotted; all when empty.
    void setChannels(const QSet<int>& channels) { channels_ = channels; }
    // Starts reading; signal_opened or signal_failed follows.
    void open(const QString& path);
    bool isReading() const { return reading_; }

    QString path() const { return path_; }
    const std::vector<MeasuresPlotData::PlotGroup>& groups() const { return groups_; }
    const std::vector<SavedMeasuresReader::BadLine>& badLines() const { return badLines_; }
    qint64 badLineCount() const { return badLineCount_; }
    // "1000 lines read, 4 channels", and how many lines did not read.
    QString summary() const;
    // Time (local) and each series' value at t.
    QString cursorText(double t) const;
    // The file, one column per series; empty on success, else why not.
    QString exportCsv(const QString& path) const;

signals:
    void signal_progress(int percent);
    void signal_opened();
    void signal_failed(const QString& why);

private:
    struct Loaded;
    void finished(int generation, const std::shared_ptr<Loaded>& loaded);

    QSet<int> channels_;
    QString path_;
    bool reading_ = false;
    int generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::vector<MeasuresPlotData::PlotGroup> groups_;
    std::vector<SavedMeasuresReader::BadLine> badLines_;
    qint64 badLineCount_ = 0;
    qint64 readLines_ = 0;
    // Last: joined first on destruction, while the rest still exists.
    QThreadPool pool_;
};
