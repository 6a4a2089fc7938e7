// The saved-measures worker task: how often it calls its function, what it
// reports after each failure and at the end, and that it always ends.

#include "model/SerialComModel.h"
#include "viewModel/FailureGuard.h"
#include "viewModel/SavedMeasuresThread.h"

#include <QtTest>
#include <stdexcept>

// Drives SavedMeasuresThread through run() on the test's own thread and compares what the
// callbacks recorded once it returns. The worker lambda takes its outcomes from a prepared list
// and returns its call number as data, so a result can be traced to the call that produced it. The
// throwing test replaces the failure handler for the length of the run and then clears it, as the
// handler is not part of the task.
class TstSavedMeasuresThread : public QObject {
    Q_OBJECT

private slots:
    void retries_data() {
        QTest::addColumn<int>("retryCount");
        QTest::addColumn<QList<bool>>("errors"); // isError of successive calls
        QTest::addColumn<int>("calls");
        QTest::addColumn<QList<int>>("failureCounts");
        QTest::addColumn<bool>("lastIsError");
        QTest::newRow("once, success") << 1 << QList<bool>{false} << 1 << QList<int>{} << false;
        // One attempt is allowed, so the false that follows must stay unused; reaching it would
        // turn the expected error into a success.
        QTest::newRow("once, failure") << 1 << QList<bool>{true, false} << 1 << QList<int>{1} << true;
        QTest::newRow("third call succeeds")
            << 3 << QList<bool>{true, true, false} << 3 << QList<int>{1, 2} << false;
        // The third failure is reported like the first two, and the error result follows it.
        QTest::newRow("every call fails")
            << 3 << QList<bool>{true, true, true, false} << 3 << QList<int>{1, 2, 3} << true;
        // Even a count of 0 gives one attempt, with failure number 1 reported and an error as the
        // result.
        QTest::newRow("no retry count still calls once")
            << 0 << QList<bool>{true} << 1 << QList<int>{1} << true;
    }
    void retries() {
        QFETCH(int, retryCount);
        QFETCH(QList<bool>, errors);
        QFETCH(int, calls);
        QFETCH(QList<int>, failureCounts);
        QFETCH(bool, lastIsError);
        int made = 0;
        QVariantList given;
        QList<int> reported;
        QList<QPair<bool, QVariant>> results;
        bool ended = false;
        SavedMeasuresThread task(
            [&](const QVariantList& parameters) {
                given = parameters;
                // Reads the outcome with the count before it is raised: the first call uses entry
                // 0 and returns 1 as its data.
                const bool isError = errors.at(made);
                ++made;
                return TaskResult{isError, QVariant(made)};
            },
            {"p"}, retryCount,
            [&](bool isError, const QVariant& data) {
                results.append({isError, data});
            },
            [&](int failures) { reported.append(failures); }, [&] { ended = true; });

        task.run();

        QCOMPARE(made, calls);
        QCOMPARE(given, QVariantList{"p"});
        QCOMPARE(reported, failureCounts);
        // Two failures followed by a success still give one result; the failures show up in the
        // reported counts instead.
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().first, lastIsError);
        QCOMPARE(results.first().second, QVariant(calls)); // the last call's data
        QVERIFY(ended);
    }

    // A function that throws: no result, the failure goes to the handler,
    // and the task still says it has ended.
    void failingFunction_reportedAndEnded() {
        QStringList failures;
        // Rethrowing inside the handler is how the message is recovered from the exception_ptr.
        installFailureHandler([&](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures << e.what();
            }
        });
        bool resulted = false, ended = false;
        SavedMeasuresThread task(
            [](const QVariantList&) -> TaskResult { throw std::runtime_error("port gone"); }, {}, 1,
            [&](bool, const QVariant&) { resulted = true; }, [](int) {}, [&] { ended = true; });

        task.run();
        // Cleared before the checks because the handler holds a reference to a local, and a
        // failing check would leave the function early.
        installFailureHandler({});

        QCOMPARE(failures, QStringList{"port gone"});
        // An exception is not turned into an error result: the result callback stays silent and
        // only the end callback runs.
        QVERIFY(!resulted);
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(TstSavedMeasuresThread)
#include "tst_savedMeasuresThread.moc"
