#pragma once
// The measures window: a saved-measures file read on a worker thread (a
// progress bar meanwhile), then one plot per unit sharing the time axis, zoom
// and pan with the mouse, "Fit", a cursor telling the time and the values
// under it, PNG and CSV export, and the lines that did not read in a panel.

#include "viewModel/measures/MeasuresViewModel.h"

#include <QWidget>
#include <memory>

class QCustomPlot;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class MeasuresPlot;

class MeasuresWindow : public QWidget {
    Q_OBJECT
public:
    explicit MeasuresWindow(QWidget* parent = nullptr);
    ~MeasuresWindow() override;

    static const QString WINDOW_TITLE; // %1: file name
    static const QString FIT_TEXT;
    static const QString EXPORT_PNG_TEXT;
    static const QString EXPORT_CSV_TEXT;
    static const QString PNG_FAILED_TEXT;
    static const QString EXPORTED_TEXT; // %1: path
    static const QString OPEN_TEXT;     // the menu entry
    static const QString OPEN_FILTER;
    // "Open saved file…": the file chooser, then the file in a window.
    static void chooseAndShow(QWidget* parent);

    void open(const QString& path);
    // A window of its own for the file, deleted when closed.
    static MeasuresWindow* showFile(const QString& path, QWidget* parent);
    MeasuresViewModel& viewModel() { return viewModel_; }

    // The exports the buttons make after their file dialog; false and a
    // message in the status line when the file could not be written.
    bool exportPng(const QString& path);
    bool exportCsv(const QString& path);

    QCustomPlot* plot() const { return plot_; }
    MeasuresPlot& measuresPlot() { return *measuresPlot_; }
    QLabel* statusLabel() const { return label_Summary; }
    QLabel* cursorLabel() const { return label_Cursor; }
    QProgressBar* progressBar() const { return progressBar_Reading; }
    QTableWidget* badLinesTable() const { return tableWidget_BadLines; }
    QPushButton* fitButton() const { return pushButton_Fit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void opened();
    void failed(const QString& why);
    void chooseAndExportPng();
    void chooseAndExportCsv();

    MeasuresViewModel viewModel_;
    QLabel* label_Summary = nullptr;
    QProgressBar* progressBar_Reading = nullptr;
    QPushButton* pushButton_Fit = nullptr;
    QPushButton* pushButton_ExportPng = nullptr;
    QPushButton* pushButton_ExportCsv = nullptr;
    QCustomPlot* plot_ = nullptr;
    QLabel* label_Cursor = nullptr;
    QLabel* label_BadLines = nullptr;
    QTableWidget* tableWidget_BadLines = nullptr;
    std::unique_ptr<MeasuresPlot> measuresPlot_;
};
