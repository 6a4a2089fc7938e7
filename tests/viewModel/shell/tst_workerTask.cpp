// The worker task: how often it calls its function, what it reports after
// each failure and at the end, that it always ends, and that a hold on the
// link lasts exactly as long as the task.

#include "model/SerialComModel.h"
#include "model/link/SerialErrors.h"
#include "viewModel/shell/FailureGuard.h"
#include "viewModel/shell/WorkerTask.h"

#include <QtTest>
#include <stdexcept>

// Calls run() directly with recording lambdas and compares what they collected as soon as it
// returns, so the callbacks have to be made before run() ends. The lambdas write to locals of the
// test by reference, which is why those locals are declared before the task. The failure handler
// is installed separately from the task and would outlast it, so tests that install one put an
// empty one back right after run(). The link test also hands the task a hold taken from SerialCom
// and samples busyJob() from inside the callbacks.
class TstWorkerTask : public QObject {
    Q_OBJECT

private slots:
    // A row's error list needs at least as many entries as the calls it expects, because the
    // worker function reads one per call with at().
    void retries_data() {
        QTest::addColumn<int>("retryCount");
        QTest::addColumn<QList<bool>>("errors"); // isError of successive calls
        QTest::addColumn<int>("calls");
        QTest::addColumn<QList<int>>("failureCounts");
        QTest::addColumn<bool>("lastIsError");
        QTest::addColumn<bool>("oneMore"); // the firmware upload's variant
        QTest::newRow("once, success") << 1 << QList<bool>{false} << 1 << QList<int>{} << false << false;
        // The spare false at the end catches a call too many: a second call would succeed, giving
        // two calls and a good result instead of one call and an error.
        QTest::newRow("once, failure")
            << 1 << QList<bool>{true, false} << 1 << QList<int>{1} << true << false;
        QTest::newRow("third call succeeds")
            << 3 << QList<bool>{true, true, false} << 3 << QList<int>{1, 2} << false << false;
        QTest::newRow("every call fails")
            << 3 << QList<bool>{true, true, true, false} << 3 << QList<int>{1, 2, 3} << true << false;
        // A count of 0 acts like 1 here: one call is made, its failure is reported as number 1,
        // and the error is still delivered as the result.
        QTest::newRow("no retry count still calls once")
            << 0 << QList<bool>{true} << 1 << QList<int>{1} << true << false;
        // With RetryCountPlusOne a count of 2 allows three calls, so failures 1, 2 and 3 are
        // reported before the error result.
        QTest::newRow("one more call: every call fails")
            << 2 << QList<bool>{true, true, true, false} << 3 << QList<int>{1, 2, 3} << true << true;
        // Success comes on call 3, beyond the count of 2. Under plain RetryCount the task would
        // have stopped after call 2 with an error.
        QTest::newRow("one more call: the last one succeeds")
            << 2 << QList<bool>{true, true, false} << 3 << QList<int>{1, 2} << false << true;
    }
    void retries() {
        QFETCH(int, retryCount);
        QFETCH(QList<bool>, errors);
        QFETCH(int, calls);
        QFETCH(QList<int>, failureCounts);
        QFETCH(bool, lastIsError);
        QFETCH(bool, oneMore);
        int made = 0;
        QVariantList given;
        QList<int> reported;
        QList<QPair<bool, QVariant>> results;
        bool ended = false;
        WorkerTask task(
            [&](const QVariantList& parameters) {
                given = parameters;
                const bool isError = errors.at(made);
                // Counted before the return, so the data is the 1-based number of the call: the
                // third call returns 3, which identifies the call a result came from.
                ++made;
                return TaskResult{isError, QVariant(made)};
            },
            {"p"}, retryCount,
            [&](bool isError, const QVariant& data) {
                results.append({isError, data});
            },
            [&](int failures) { reported.append(failures); }, [&] { ended = true; },
            oneMore ? WorkerTask::Attempts::RetryCountPlusOne : WorkerTask::Attempts::RetryCount);

        task.run();

        QCOMPARE(made, calls);
        QCOMPARE(given, QVariantList{"p"});
        QCOMPARE(reported, failureCounts);
        // Failed attempts go to the failure callback alone; the result callback runs once, after
        // the last attempt, even when three calls were made.
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().first, lastIsError);
        QCOMPARE(results.first().second, QVariant(calls)); // the last call's data
        QVERIFY(ended);
    }

    // A function that throws: no result, the failure goes to the handler,
    // and the task still says it has ended.
    void failingFunction_reportedAndEnded() {
        QStringList failures;
        // An exception_ptr can't be read directly, so the handler rethrows it to get at the
        // message.
        installFailureHandler([&](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures << e.what();
            }
        });
        bool resulted = false, ended = false;
        // The return type is spelled out because the body only throws, and the lambda would
        // otherwise be deduced to return void.
        WorkerTask task([](const QVariantList&) -> TaskResult { throw std::runtime_error("port gone"); }, {},
                        1, [&](bool, const QVariant&) { resulted = true; }, [](int) {},
                        [&] { ended = true; });

        task.run();
        // The handler refers to the local list of failures, so it has to go before this function
        // returns. Doing it ahead of the checks matters, since a failed QCOMPARE returns at once.
        installFailureHandler({});

        QCOMPARE(failures, QStringList{"port gone"});
        QVERIFY(!resulted);
        QVERIFY(ended);
    }

    // The link is held while the function runs, free before the result and
    // the end are told, whether the task gave a result, failed or was
    // cancelled.
    void linkHold_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("result") << "result";
        QTest::newRow("failure") << "failure";
        QTest::newRow("cancelled") << "cancelled";
    }
    void linkHold() {
        QFETCH(QString, outcome);
        installFailureHandler([](std::exception_ptr) {});
        SerialCom serial;
        // "unset" tells a callback that was never made from one that found the link free, which
        // reads as an empty string.
        QString heldDuringCall, heldAtResult = "unset", heldAtEnd = "unset";
        bool cancelled = false;
        WorkerTask task(
            [&](const QVariantList&) -> TaskResult {
                heldDuringCall = serial.busyJob();
                if (outcome == "failure")
                    throw std::runtime_error("port gone");
                // Cancelling is signalled by throwing this type from the function; the task then
                // runs the onCancelled callback and gives no result.
                if (outcome == "cancelled")
                    throw OperationCancelledError("Cancelled");
                return TaskResult{false, QVariant()};
            },
            {}, 1, [&](bool, const QVariant&) { heldAtResult = serial.busyJob(); }, {},
            [&] { heldAtEnd = serial.busyJob(); });
        LinkHold hold = serial.tryHold("reading the flash");
        QVERIFY(hold);
        // A second hold is refused while the first one lives, so the test starts from a link that
        // is really taken.
        QVERIFY(!serial.tryHold("erasing the flash"));
        // Moving the hold makes the task its owner. Kept in the local variable, it would last
        // until the end of the test and the link would still be busy in the end callback.
        task.setLinkHold(std::move(hold));
        task.setOnCancelled([&] { cancelled = true; });

        task.run();
        installFailureHandler({});

        QCOMPARE(heldDuringCall, QString("reading the flash"));
        QCOMPARE(heldAtResult, outcome == "result" ? QString() : QString("unset"));
        QCOMPARE(heldAtEnd, QString());
        QCOMPARE(cancelled, outcome == "cancelled");
        // The task object still exists here, so the link was released by run() and not by the
        // task's destructor.
        QVERIFY(serial.tryHold("erasing the flash"));
    }
};

QTEST_GUILESS_MAIN(TstWorkerTask)
#include "tst_workerTask.moc"
