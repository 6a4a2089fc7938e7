// The status message worker on its own pool: order, display time, many
// writers, stop, and a GUI thread that is slow to show a message.

#include "view/UiDebugZone.h"

#include <QElapsedTimer>
#include <QTextBrowser>
#include <QThread>
#include <QThreadPool>
#include <QtTest>
#include <memory>

namespace {
// Stands for the window: shows each text (records it) and confirms it.
struct Screen {
    QStringList texts;
    // Runs in step with texts: shownAtMs[i] is the clock's reading when texts[i] arrived, so the
    // difference of two neighbours is how long the earlier text stayed.
    QList<qint64> shownAtMs;
    QElapsedTimer clock;
    bool confirm = true;
};
} // namespace

class TstUiDebugZone : public QObject {
    Q_OBJECT

    std::unique_ptr<QTextBrowser> line;
    std::unique_ptr<UiDebugZone> zone;
    std::unique_ptr<QThreadPool> pool;
    Screen screen;

    // Passing this as the context queues texts emitted on the pool's thread to the test's thread,
    // so screen needs no lock, but a text arrives only while the event loop runs. The QTRY and
    // qWait calls below provide that.
    void start(std::chrono::milliseconds minDisplay) {
        zone->minDisplayDuration = minDisplay;
        screen.clock.start();
        connect(zone->workerSignals, &WorkerSignals::update_label, this, [this](const QString& text) {
            screen.texts.append(text);
            screen.shownAtMs.append(screen.clock.elapsed());
            if (screen.confirm)
                zone->confirmShown();
        });
        // The pool gets a bare pointer while zone keeps ownership, so the pool must not delete the
        // runnable when it ends.
        pool->start(zone.get());
    }

private slots:
    void init() {
        line = std::make_unique<QTextBrowser>();
        zone = std::make_unique<UiDebugZone>(line.get());
        pool = std::make_unique<QThreadPool>();
        screen = Screen{};
    }
    void cleanup() {
        // The order matters: stop() lets the worker's run end, the wait makes sure it has, and
        // only then may the zone it runs on be destroyed.
        zone->stop();
        QVERIFY(pool->waitForDone(2000));
        pool.reset();
        zone.reset();
    }

    void messages_inOrderEachForTheMinimumTime() {
        start(std::chrono::milliseconds(200));
        const QStringList messages{"a", "b", "c", "d"};
        for (const QString& m : messages)
            zone->setDebugText(m);

        QTRY_COMPARE(screen.texts, messages);
        for (int i = 1; i < screen.texts.size(); ++i)
            QVERIFY(screen.shownAtMs[i] - screen.shownAtMs[i - 1] >= 200);
    }

    void messagesFromManyThreads_noneLostEachWritersOrderKept() {
        start(std::chrono::milliseconds(0));
        constexpr int writers = 4, perWriter = 25;
        // Writers get their own pool so that they cannot take the worker's thread.
        QThreadPool writersPool;
        for (int w = 0; w < writers; ++w)
            writersPool.start([this, w] {
                for (int i = 0; i < perWriter; ++i)
                    zone->setDebugText(QString("%1:%2").arg(w).arg(i));
            });
        QVERIFY(writersPool.waitForDone(5000));

        QTRY_COMPARE(screen.texts.size(), writers * perWriter);
        for (int w = 0; w < writers; ++w) {
            // next is the number this writer's next text must carry. For writer 2, "2:0" must come
            // before "2:1", whatever other writers put between them, and the final 25 shows that
            // none is missing.
            int next = 0;
            for (const QString& t : screen.texts)
                if (t.section(':', 0, 0).toInt() == w)
                    QCOMPARE(t.section(':', 1, 1).toInt(), next++);
            QCOMPARE(next, perWriter);
        }
    }

    void stop_endsAtOnceAndDropsWhatIsQueued() {
        start(std::chrono::milliseconds(1000));
        for (int i = 0; i < 10; ++i)
            zone->setDebugText(QString::number(i));
        QTRY_COMPARE(screen.texts, QStringList{"0"});

        zone->stop();

        QVERIFY(pool->waitForDone(10000));
        // Runs the event loop once more, so that a text emitted just before the stop would still
        // arrive and fail the comparison.
        QTest::qWait(50);
        QCOMPARE(screen.texts, QStringList{"0"});
        QVERIFY(!zone->isRunning());
    }

    void slowScreen_displayTimeCountsFromWhenShown() {
        screen.confirm = false; // the GUI thread is busy: the first text is not on screen yet
        start(std::chrono::milliseconds(100));
        zone->setDebugText("first");
        zone->setDebugText("second");
        QTRY_COMPARE(screen.texts, QStringList{"first"});

        QTest::qWait(300);
        QCOMPARE(screen.texts, QStringList{"first"});

        // Set before confirmShown() so that the slot confirms "second" by itself.
        screen.confirm = true;
        zone->confirmShown();
        QTRY_COMPARE(screen.texts, (QStringList{"first", "second"}));
        // 300 ms unconfirmed plus 100 ms of display time gives 400. Counted from the emission,
        // "second" would have come after about 100.
        QVERIFY(screen.shownAtMs[1] - screen.shownAtMs[0] >= 400);
    }

    void idleWorker_showsAMessageQueuedLater() {
        start(std::chrono::milliseconds(0));
        QTest::qWait(100);
        QVERIFY(screen.texts.isEmpty());
        zone->setDebugText("late");
        QTRY_COMPARE(screen.texts, QStringList{"late"});
    }
};

QTEST_MAIN(TstUiDebugZone)
#include "tst_uiDebugZone.moc"
