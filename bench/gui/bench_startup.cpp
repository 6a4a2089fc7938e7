// The desktop program as a user starts it: from the process start to its
// main window mapped on an X server (Xvfb, started here unless DISPLAY names
// one), then its resident memory once idle. Each repetition is a new process;
// the median is the figure to read. A desktop session has a session bus; one
// is started here when there is none, or Qt's first use of the bus would
// launch one and be counted.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

const QByteArray WINDOW_TITLE = "Ostrell";

long residentKilobytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// An X server for the whole run: the caller's, or an Xvfb of our own on a
// display number nobody holds.
class XServer {
public:
    XServer() {
        display_ = qEnvironmentVariable("DISPLAY");
        if (!display_.isEmpty() && connect())
            return;
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (int n = 90; n < 200 && !connection_; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display_ = QStringLiteral(":%1").arg(n);
            server_ = std::make_unique<QProcess>();
            server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            server_->start(xvfb, {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
            for (int i = 0; i < 100 && server_->state() != QProcess::NotRunning && !connect(); ++i)
                QThread::msleep(100);
        }
    }
    ~XServer() {
        if (connection_)
            xcb_disconnect(connection_);
        if (server_) {
            server_->terminate();
            server_->waitForFinished(5000);
        }
    }

    bool ready() const { return connection_ != nullptr; }
    QString display() const { return display_; }

    // Waits up to timeoutMs for a top-level window titled Ostrell to be
    // mapped; true when it was.
    bool waitForMappedWindow(int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (clock.elapsed() < timeoutMs) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                    titled(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
                free(event);
                if (mapped)
                    return true;
            }
            poll(&fd, 1, 10);
        }
        return false;
    }

    // Drops what earlier runs left in the queue.
    void drain() {
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            free(event);
    }

private:
    bool connect() {
        xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        connection_ = c;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        return true;
    }

    bool titled(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64),
            nullptr);
        if (!reply)
            return false;
        const QByteArray title(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        free(reply);
        return title == WINDOW_TITLE;
    }

    QString display_;
    std::unique_ptr<QProcess> server_;
    xcb_connection_t* connection_ = nullptr;
};

XServer& xServer() {
    static XServer server;
    return server;
}

// The caller's session bus address, or one of a bus started for the run.
class SessionBus {
public:
    SessionBus() {
        address_ = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (!address_.isEmpty() || daemon.isEmpty())
            return;
        bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
        if (bus_.waitForStarted(5000) && bus_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    }
    ~SessionBus() {
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished(5000);
        }
    }
    QString address() const { return address_; }

private:
    QString address_;
    QProcess bus_;
};

SessionBus& sessionBus() {
    static SessionBus bus;
    return bus;
}

void BM_OstrellStartToWindowShown(benchmark::State& state) {
    // Another build's program (a before/after comparison) when named.
    const QString program = qEnvironmentVariableIsEmpty("OSTRELL_BENCH_PROGRAM")
                                ? QStringLiteral(OSTRELL_PATH)
                                : qEnvironmentVariable("OSTRELL_BENCH_PROGRAM");
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("build the Ostrell target first");
        return;
    }
    XServer& x = xServer();
    if (!x.ready()) {
        state.SkipWithError("no X server (install Xvfb or set DISPLAY)");
        return;
    }
    // A home of its own: settings and the support log start as on a
    // technician's first run, the same for every repetition after the first.
    static QTemporaryDir home;
    double megabytes = 0;
    for (auto _ : state) {
        x.drain();
        QProcess ostrell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        if (!sessionBus().address().isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus().address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("OSTRELL_VIRTUAL_PORTS"), QString());
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        ostrell.setProcessEnvironment(env);
        ostrell.setStandardOutputFile(QProcess::nullDevice());
        ostrell.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        ostrell.start(program, QStringList());
        const bool shown = x.waitForMappedWindow(20000);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (shown) {
            // Idle: the start-up's own work done, nothing asked of it.
            QThread::msleep(2000);
            megabytes = residentKilobytes(ostrell.processId()) / 1024.0;
        }
        ostrell.terminate();
        if (!ostrell.waitForFinished(5000)) {
            ostrell.kill();
            ostrell.waitForFinished(2000);
        }
        if (!shown) {
            state.SkipWithError("no Ostrell window was mapped");
            return;
        }
    }
    state.counters["idle_rss_MB"] = megabytes;
}
BENCHMARK(BM_OstrellStartToWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
