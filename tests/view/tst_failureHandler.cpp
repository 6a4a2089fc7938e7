// The failure handler: the message for each failure kind, and the three
// roads to it (guarded slots, worker task bodies, event dispatch).

#include "ShellFixture.h"
#include "model/link/SerialErrors.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/shell/FailureGuard.h"

#include <QThread>
#include <QThreadPool>
#include <QtTest>
#include <stdexcept>

// The signal carries two arguments of different types, so that the tests can connect slots taking
// none of them, the first only, or both.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(int value, const QString& text);
};

class Receiver : public QObject {
public:
    void take(int value, const QString& text) { got = QString("%1 %2").arg(value).arg(text); }
    QString got;
};

// Records what reaches the process-wide handler, and on which thread.
struct CapturedFailures {
    // The handler keeps `this`, so the object has to stay where it is until its destructor runs.
    // It is called on the thread that failed and the lists have no lock: read them only once the
    // failing task is over.
    CapturedFailures() {
        installFailureHandler([this](std::exception_ptr e) {
            messages.append(View::failureMessage(e));
            threads.append(QThread::currentThread());
        });
    }
    // An empty function takes the handler out before the lists are destroyed. It also leaves
    // hasFailureHandler() false, which guardedWithoutHandler_failureGoesOn() needs at its start.
    ~CapturedFailures() { installFailureHandler({}); }
    QStringList messages;
    QList<QThread*> threads;
};

class TstFailureHandler : public QObject {
    Q_OBJECT

private slots:
    void init() { setVirtualPorts({}); }

    // `kind` picks what failureMessage() throws. Kinds 0 and 1 expect the serial heading; the
    // others expect the general heading, then a type name and the text.
    void failureMessage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("serial port")
            << 0 << "Une erreur de communication série s'est produite : Input/output error";
        QTest::newRow("port not open")
            << 1 << "Une erreur de communication série s'est produite : The serial port is not open";
        QTest::newRow("malformed reply") << 2 << "Exception non gérée : ProtocolError: Missing key: PCB";
        QTest::newRow("bad value") << 3 << "Exception non gérée : ValueError: not a number";
        QTest::newRow("other runtime failure") << 4 << "Exception non gérée : RuntimeError: disk full";
        QTest::newRow("not a standard exception") << 5 << "Exception non gérée : Exception: unknown failure";
    }
    void failureMessage() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        std::exception_ptr failure;
        // An exception_ptr can only be taken from an exception in flight, so each kind is really
        // thrown. The pointer keeps the exception alive after the catch block ends.
        try {
            switch (kind) {
            case 0:
                throw SerialPortError("Input/output error");
            case 1:
                throw PortNotOpenError();
            case 2:
                throw ProtocolError("Missing key: PCB");
            case 3:
                throw std::invalid_argument("not a number");
            case 4:
                throw std::runtime_error("disk full");
            default:
                // An int does not derive from std::exception and has no what(), so the message has
                // to fall back on a fixed text.
                throw 42;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        QCOMPARE(View::failureMessage(failure), message);
    }

    void guardedSlot_failureEndsThatSlotOnly() {
        CapturedFailures failures;
        Emitter emitter;
        QStringList ran;
        connect(&emitter, &Emitter::fired, this, [&] { ran << "before"; });
        // Emitter and receiver share a thread, so the three slots run inside `emit`, in the order
        // they were connected. This one takes only the first of the signal's two arguments.
        connect(&emitter, &Emitter::fired, this, guarded([&](int) {
            ran << "failing";
            throw ProtocolError("bad reply");
            ran << "after the failure";
        }));
        connect(&emitter, &Emitter::fired, this, [&] { ran << "after"; });

        emit emitter.fired(1, "x");
        // Reached only if `emit` returned normally, so the failure did not unwind into the
        // emitter.
        ran << "emitter goes on";

        QCOMPARE(ran, (QStringList{"before", "failing", "after", "emitter goes on"}));
        QCOMPARE(failures.messages, QStringList{"Exception non gérée : ProtocolError: bad reply"});
    }

    void guardedMemberFunction_receivesTheSignalsArguments() {
        Emitter emitter;
        Receiver receiver;
        connect(&emitter, &Emitter::fired, &receiver, guarded(&receiver, &Receiver::take));
        emit emitter.fired(7, "seven");
        QCOMPARE(receiver.got, QStringLiteral("7 seven"));
    }

    void guardedWithoutHandler_failureGoesOn() {
        // Before the window exists nothing can report it: start-up must fail.
        QVERIFY(!hasFailureHandler());
        Emitter emitter;
        connect(&emitter, &Emitter::fired, this, guarded([] { throw SerialPortError("no port"); }));
        // A direct connection lets the exception climb from the slot through `emit` to this line,
        // with its type intact.
        QVERIFY_EXCEPTION_THROWN(emit emitter.fired(0, {}), SerialPortError);
    }

    void workerTaskBody_failureReachesHandlerAndEndsTheTask() {
        CapturedFailures failures;
        bool after = false;
        // Declared after `failures` and `after`, so the pool is destroyed first, and its
        // destructor waits for the task that refers to both.
        QThreadPool pool;
        pool.start([&] {
            runGuarded([&] {
                throw SerialPortError("device vanished");
                after = true;
            });
        });
        QVERIFY(pool.waitForDone(2000));
        QCOMPARE(failures.messages,
                 QStringList{"Une erreur de communication série s'est produite : device vanished"});
        // The comparison above leaves the test on a mismatch, so the handler has run once here and
        // front() has an entry.
        QVERIFY(failures.threads.front() != QThread::currentThread());
        QVERIFY(!after);
    }

    void eventDispatch_failureReachesHandler() {
        CapturedFailures failures;
        bool nextEventRan = false;
        // Neither call is wrapped in guarded() or runGuarded(), so the failure has to be caught
        // where the event is dispatched. Both are posted to the same object and run in that order:
        // once `nextEventRan` is true, the failure has been dealt with.
        QMetaObject::invokeMethod(
            this, [] { throw std::runtime_error("in a queued call"); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            this, [&] { nextEventRan = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(nextEventRan);
        QCOMPARE(failures.messages, QStringList{"Exception non gérée : RuntimeError: in a queued call"});
    }

    // No CapturedFailures here: the handler under test is the one in place while the Shell exists.
    void windowHandler_fromAWorkerThread_hidesWorkingAreaOnGuiThread() {
        Shell shell;
        shell.view.enableAllPanels(true);
        QVERIFY(shell.workingAreaShown());
        DebugLineRecorder shown(shell.debugLine());

        QThreadPool pool;
        pool.start([] { runGuarded([] { throw SerialPortError("link lost"); }); });
        // Waiting blocks the GUI thread without running its events, so the hiding is only seen
        // once QTRY_VERIFY below lets them through.
        QVERIFY(pool.waitForDone(2000));

        QTRY_VERIFY(!shell.workingAreaShown());
        QVERIFY(shown.waitFor("Une erreur de communication série s'est produite : link lost"));
    }
};

int main(int argc, char* argv[]) {
    // Qt reads the platform when the application object is built, so it must be set before that. A
    // platform the caller has chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    TstFailureHandler test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_failureHandler.moc"
