#pragma once
// Records the console trace lines of a test while it is alive. Workers, the
// link thread and the GUI thread all trace, so the lines are kept under a
// lock and read back as a copy.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

class ConsoleRecorder {
public:
    ConsoleRecorder() {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().previous = qInstallMessageHandler(&ConsoleRecorder::record);
        state().active = true;
    }
    ~ConsoleRecorder() {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().active = false;
        qInstallMessageHandler(state().previous);
    }
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    QStringList lines() const {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().lines;
    }
    QStringList linesContaining(const QString& part) const { return lines().filter(part); }
    bool contains(const QString& part) const { return !linesContaining(part).isEmpty(); }
    QString text() const { return lines().join(QLatin1Char('\n')); }
    void clear() {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().lines.clear();
    }

private:
    struct State {
        std::mutex mutex;
        QStringList lines;
        QtMessageHandler previous = nullptr;
        bool active = false;
    };
    static State& state() {
        static State s;
        return s;
    }
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().active)
            state().lines.append(text);
    }
};
