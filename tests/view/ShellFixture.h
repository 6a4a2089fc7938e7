/*
 * Brings up the real window on its model and gives view tests a way to drive it: helpers look
 * widgets up by object name, pick a device row, click buttons and read back what is shown. The
 * virtual ports go through the environment, so set them before a Shell is made, or click refresh
 * after changing them. The two recorders attach to widgets of a running Shell and keep their
 * successive values, so a test can check a text or value that has already been replaced.
 */
#pragma once
// The application shell as main() builds it: Model, ViewModel, View, the
// failure handler installed, the window shown (offscreen in tests).

#include "model/Model.h"
#include "view/UserInteractionDisplay.h"
#include "view/View.h"
#include "viewModel/ViewModel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

// Boards the shell finds at start: "path=VID:PID" entries.
inline void setVirtualPorts(const QStringList& entries) {
    // Entries are joined with semicolons, as in "a=239A:800C;b=239A:800E", so a path must not
    // contain one.
    qputenv("OSTRELL_VIRTUAL_PORTS", entries.join(QLatin1Char(';')).toUtf8());
}

inline const QString PELORN_USB = QStringLiteral("239A:800C");
inline const QString CARVET_USB = QStringLiteral("239A:800E");

struct Shell {
    // The order matters: each member takes a reference to the one before it, and destruction runs
    // the other way, view first.
    Model model;
    ViewModel viewModel{model};
    View view{viewModel};

    Shell() {
        view.installAsFailureHandler();
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("window not exposed");
    }

    template <class T> T* widget(const char* name) {
        // The lookup needs both the object name and the type to match. qFatal ends the program on
        // a miss, so callers need no null check.
        T* w = view.findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QTextBrowser* debugLine() { return widget<QTextBrowser>("textBrowser"); }
    QString debugText() { return debugLine()->toPlainText(); }
    QProgressBar* progressBar() { return widget<QProgressBar>("progressBar"); }
    QWidget* workingArea() { return widget<QWidget>("widget_4"); }
    bool workingAreaShown() { return workingArea()->isVisible(); }
    QListView* deviceList() { return widget<QListView>("listView_AvailableDevices"); }
    QStringList deviceRows() {
        QStringList rows;
        for (int r = 0; r < deviceList()->model()->rowCount(); ++r)
            rows.append(deviceList()->model()->index(r, 0).data().toString());
        return rows;
    }
    QStringList selectedRows() {
        QStringList rows;
        for (const QModelIndex& i : deviceList()->selectionModel()->selectedRows())
            rows.append(i.data().toString());
        return rows;
    }
    // A row of -1, as indexOf gives for an unknown device, makes an invalid index, and no row
    // becomes current.
    void selectRow(int row) { deviceList()->setCurrentIndex(deviceList()->model()->index(row, 0)); }
    void clickConnect() { QTest::mouseClick(widget<QPushButton>("pushButton_Connect"), Qt::LeftButton); }
    void clickRefresh() { QTest::mouseClick(widget<QPushButton>("pushButton_RefreshList"), Qt::LeftButton); }
};

// Every text the debug line shows, with the moment it appeared.
class DebugLineRecorder {
public:
    explicit DebugLineRecorder(QTextBrowser* line) {
        clock_.start();
        QObject::connect(line, &QTextBrowser::textChanged, line, [this, line] {
            const QString text = line->toPlainText();
            // Only a repeat of the latest text is dropped: A, A, B, A is kept as A, B, A. Both
            // lists grow together, so index i of one belongs to index i of the other.
            if (texts.isEmpty() || texts.back() != text) {
                texts.append(text);
                shownAtMs.append(clock_.elapsed());
            }
        });
    }
    bool waitFor(const QString& text, int timeoutMs = 15000) {
        // Matches a whole text, not a part of it, and succeeds at once if that text was shown
        // earlier.
        return QTest::qWaitFor([&] { return texts.contains(text); }, timeoutMs);
    }
    QStringList texts;
    QList<qint64> shownAtMs;

private:
    QElapsedTimer clock_;
};

// Values the progress bar takes, in order.
class ProgressRecorder {
public:
    explicit ProgressRecorder(QProgressBar* bar) {
        // The signal fires on a change only, so setting the same value twice adds one entry.
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this](int v) { values.append(v); });
    }
    QList<int> values;
};
