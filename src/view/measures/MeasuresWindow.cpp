/*
 * Shows one saved-measures file, with the reading left to the view model. open() resets the
 * widgets and starts the read; progress moves the bar, and the read ends in opened(), which fills
 * the plots and the table of bad lines, or in failed(), which shows the reason. The buttons work
 * only between a successful read and the next open(). The plot's mouse events come in through
 * eventFilter(), which moves the cursor line and updates the text below it.
 */
#include "view/measures/MeasuresWindow.h"

#include "view/measures/MeasuresPlot.h"

#include <qcustomplot.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#ifdef __GLIBC__
#include <malloc.h>
#endif

const QString MeasuresWindow::WINDOW_TITLE = QStringLiteral("Saved measures - %1");
const QString MeasuresWindow::FIT_TEXT = QStringLiteral("Fit");
const QString MeasuresWindow::EXPORT_PNG_TEXT = QStringLiteral("Export PNG");
const QString MeasuresWindow::EXPORT_CSV_TEXT = QStringLiteral("Export CSV");
const QString MeasuresWindow::PNG_FAILED_TEXT = QStringLiteral("The picture could not be written to %1");
const QString MeasuresWindow::EXPORTED_TEXT = QStringLiteral("Exported to %1");
const QString MeasuresWindow::OPEN_TEXT = QStringLiteral("Open saved file\u2026");
const QString MeasuresWindow::OPEN_FILTER = QStringLiteral("Saved measures (*.txt);;All files (*)");

// Qt::Window makes this a top-level window even when it has a parent.
MeasuresWindow::MeasuresWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    resize(1100, 750);
    auto* top = new QHBoxLayout;
    label_Summary = new QLabel(this);
    label_Summary->setObjectName(QStringLiteral("label_Summary"));
    // File names and messages are shown as they are; with automatic detection, text that looks
    // like HTML would be rendered.
    label_Summary->setTextFormat(Qt::PlainText);
    label_Summary->setWordWrap(true);
    progressBar_Reading = new QProgressBar(this);
    progressBar_Reading->setObjectName(QStringLiteral("progressBar_Reading"));
    progressBar_Reading->setRange(0, 100);
    progressBar_Reading->hide();
    pushButton_Fit = new QPushButton(FIT_TEXT, this);
    pushButton_Fit->setObjectName(QStringLiteral("pushButton_Fit"));
    pushButton_ExportPng = new QPushButton(EXPORT_PNG_TEXT, this);
    pushButton_ExportPng->setObjectName(QStringLiteral("pushButton_ExportPng"));
    pushButton_ExportCsv = new QPushButton(EXPORT_CSV_TEXT, this);
    pushButton_ExportCsv->setObjectName(QStringLiteral("pushButton_ExportCsv"));
    top->addWidget(label_Summary, 1);
    top->addWidget(progressBar_Reading);
    top->addWidget(pushButton_Fit);
    top->addWidget(pushButton_ExportPng);
    top->addWidget(pushButton_ExportCsv);

    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("plot_Measures"));
    // Without tracking, move events come only while a mouse button is held, and the cursor line
    // would not follow the mouse.
    plot_->setMouseTracking(true);
    plot_->installEventFilter(this);
    // Keeps a reference to the plot. As a member it is destroyed before the base class deletes the
    // child widgets, so the reference does not outlive the plot.
    measuresPlot_ = std::make_unique<MeasuresPlot>(*plot_);
    label_Cursor = new QLabel(this);
    label_Cursor->setObjectName(QStringLiteral("label_Cursor"));
    label_Cursor->setTextFormat(Qt::PlainText);
    label_Cursor->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* badLines = new QWidget(this);
    auto* badLayout = new QVBoxLayout(badLines);
    badLayout->setContentsMargins(0, 0, 0, 0);
    label_BadLines = new QLabel(badLines);
    label_BadLines->setTextFormat(Qt::PlainText);
    tableWidget_BadLines = new QTableWidget(0, 2, badLines);
    tableWidget_BadLines->setObjectName(QStringLiteral("tableWidget_BadLines"));
    tableWidget_BadLines->setHorizontalHeaderLabels({QStringLiteral("Line"), QStringLiteral("Why")});
    tableWidget_BadLines->horizontalHeader()->setStretchLastSection(true);
    tableWidget_BadLines->verticalHeader()->hide();
    tableWidget_BadLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    badLayout->addWidget(label_BadLines);
    badLayout->addWidget(tableWidget_BadLines);
    // Hides the label and the table together, leaving the whole splitter to the plot until
    // opened() has bad lines to show.
    badLines->hide();

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(plot_);
    splitter->addWidget(badLines);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(label_Cursor);

    // Nothing to fit or export before a file has been read.
    for (QPushButton* b : {pushButton_Fit, pushButton_ExportPng, pushButton_ExportCsv})
        b->setEnabled(false);
    connect(pushButton_Fit, &QPushButton::clicked, this, [this] {
        measuresPlot_->fit();
        plot_->replot();
    });
    connect(pushButton_ExportPng, &QPushButton::clicked, this, &MeasuresWindow::chooseAndExportPng);
    connect(pushButton_ExportCsv, &QPushButton::clicked, this, &MeasuresWindow::chooseAndExportCsv);
    connect(&viewModel_, &MeasuresViewModel::signal_progress, progressBar_Reading, &QProgressBar::setValue);
    connect(&viewModel_, &MeasuresViewModel::signal_opened, this, &MeasuresWindow::opened);
    connect(&viewModel_, &MeasuresViewModel::signal_failed, this, &MeasuresWindow::failed);
}

// Defaulted here and not in the header, because the unique_ptr needs the complete MeasuresPlot
// type to delete it.
MeasuresWindow::~MeasuresWindow() = default;

void MeasuresWindow::open(const QString& path) {
    setWindowTitle(WINDOW_TITLE.arg(QFileInfo(path).fileName()));
    label_Summary->setText(MeasuresViewModel::READING_TEXT.arg(QDir::toNativeSeparators(path)));
    progressBar_Reading->setValue(0);
    progressBar_Reading->show();
    // Off until opened() turns them on again, so no export starts during a read. Plots of an
    // earlier file stay on screen until then.
    for (QPushButton* b : {pushButton_Fit, pushButton_ExportPng, pushButton_ExportCsv})
        b->setEnabled(false);
    // Called last, so that a signal sent during the call finds the bar and the label ready and its
    // text is not overwritten.
    viewModel_.open(path);
}

MeasuresWindow* MeasuresWindow::showFile(const QString& path, QWidget* parent) {
    auto* window = new MeasuresWindow(parent);
    // The window deletes itself on closing, so a caller must not use the returned pointer after
    // that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open(path);
    window->show();
    return window;
}

void MeasuresWindow::chooseAndShow(QWidget* parent) {
    // Static, so the folder is remembered across calls until the program ends. It starts at the
    // home folder, and a cancelled dialog leaves it unchanged.
    static QString lastFolder = QDir::homePath();
    const QString path = QFileDialog::getOpenFileName(parent, OPEN_TEXT, lastFolder, OPEN_FILTER);
    if (path.isEmpty())
        return;
    lastFolder = QFileInfo(path).absolutePath();
    showFile(path, parent);
}

void MeasuresWindow::opened() {
    progressBar_Reading->hide();
    label_Summary->setText(viewModel_.summary());
    measuresPlot_->setGroups(viewModel_.groups());
    // setGroups() draws nothing on screen by itself.
    plot_->replot();
#ifdef __GLIBC__
    // Reading a large file freed tens of megabytes on the reading thread's
    // heap, which the C library otherwise keeps for later.
    malloc_trim(0);
#endif

    const auto& bad = viewModel_.badLines();
    tableWidget_BadLines->setRowCount(static_cast<int>(bad.size()));
    for (int row = 0; row < static_cast<int>(bad.size()); ++row) {
        const SavedMeasuresReader::BadLine& line = bad[static_cast<size_t>(row)];
        tableWidget_BadLines->setItem(row, 0, new QTableWidgetItem(QString::number(line.number)));
        tableWidget_BadLines->setItem(row, 1, new QTableWidgetItem(line.why));
    }
    // The number comes from badLineCount(), not from the rows filled in above.
    label_BadLines->setText(MeasuresViewModel::BAD_LINES_TEXT.arg(viewModel_.badLineCount()));
    // The parent is the panel around the label and the table, so both disappear when every line
    // could be read.
    tableWidget_BadLines->parentWidget()->setVisible(!bad.empty());
    for (QPushButton* b : {pushButton_Fit, pushButton_ExportPng, pushButton_ExportCsv})
        b->setEnabled(true);
}

// The buttons stay disabled, as open() left them.
void MeasuresWindow::failed(const QString& why) {
    progressBar_Reading->hide();
    label_Summary->setText(why);
}

bool MeasuresWindow::eventFilter(QObject* watched, QEvent* event) {
    // Without groups there is no time axis to read a time from, so the cursor stays out of play.
    if (watched == plot_ && !viewModel_.groups().empty()) {
        if (event->type() == QEvent::MouseMove) {
            // The event was sent to the plot, so its position is already in the plot's own pixels,
            // as timeAt() expects.
            const double t = measuresPlot_->timeAt(static_cast<QMouseEvent*>(event)->pos().x());
            measuresPlot_->showCursor(t);
            label_Cursor->setText(viewModel_.cursorText(t));
        } else if (event->type() == QEvent::Leave) {
            // The text below keeps the last time and values, where they can still be selected with
            // the mouse.
            measuresPlot_->hideCursor();
        }
    }
    // Passes the base class's answer on instead of claiming the event, so the plot still gets the
    // mouse moves it needs for dragging.
    return QWidget::eventFilter(watched, event);
}

bool MeasuresWindow::exportPng(const QString& path) {
    // The picture has the widget's current size and shows the current zoom, not the whole file.
    if (!plot_->savePng(path, plot_->width(), plot_->height())) {
        label_Summary->setText(PNG_FAILED_TEXT.arg(QDir::toNativeSeparators(path)));
        return false;
    }
    label_Summary->setText(EXPORTED_TEXT.arg(QDir::toNativeSeparators(path)));
    return true;
}

bool MeasuresWindow::exportCsv(const QString& path) {
    // An empty string means success; otherwise it is the message to show.
    const QString failure = viewModel_.exportCsv(path);
    label_Summary->setText(failure.isEmpty() ? EXPORTED_TEXT.arg(QDir::toNativeSeparators(path)) : failure);
    return failure.isEmpty();
}

void MeasuresWindow::chooseAndExportPng() {
    // Drops the last suffix only: north.a.txt is offered as north.a.png, in the folder of the file
    // that was read.
    const QString base = QFileInfo(viewModel_.path()).completeBaseName();
    const QString path = QFileDialog::getSaveFileName(
        this, EXPORT_PNG_TEXT, QFileInfo(viewModel_.path()).dir().filePath(base + QStringLiteral(".png")),
        QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty())
        exportPng(path);
}

void MeasuresWindow::chooseAndExportCsv() {
    const QString base = QFileInfo(viewModel_.path()).completeBaseName();
    const QString path = QFileDialog::getSaveFileName(
        this, EXPORT_CSV_TEXT, QFileInfo(viewModel_.path()).dir().filePath(base + QStringLiteral(".csv")),
        QStringLiteral("CSV (*.csv)"));
    // The path is empty when the dialog was cancelled.
    if (!path.isEmpty())
        exportCsv(path);
}
