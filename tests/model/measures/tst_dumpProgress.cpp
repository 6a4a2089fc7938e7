// A flash dump's progress against the memory the board says it uses: the
// board's texts read strictly, the percentage that never claims the end
// before the end, and a time left only once the speed can be judged.
#include "model/measures/DumpProgress.h"

#include <QtTest>
#include <cmath>

// Lets addColumn and QFETCH carry the optionals in a QVariant. The rows name the full optional
// type because a value must match its column's type exactly.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)

class TstDumpProgress : public QObject {
    Q_OBJECT

private slots:
    void sizeBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("bytes");
        // Units count in steps of 1024, so 8 MB is 8388608 bytes.
        QTest::newRow("8 MB") << "8 MB" << std::optional<qint64>(8LL * 1024 * 1024);
        QTest::newRow("no blank") << "16MB" << std::optional<qint64>(16LL * 1024 * 1024);
        QTest::newRow("kilobytes") << "512 KB" << std::optional<qint64>(512LL * 1024);
        // 1.5 * 1048576 = 1572864, written as 3 * 512 * 1024 to stay in whole numbers.
        QTest::newRow("a fraction") << "1.5 MB" << std::optional<qint64>(3LL * 512 * 1024);
        QTest::newRow("no unit") << "8" << std::optional<qint64>();
        QTest::newRow("unknown unit") << "8 XB" << std::optional<qint64>();
        QTest::newRow("a sign") << "-8 MB" << std::optional<qint64>();
        QTest::newRow("words") << "eight MB" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
        // About 1.07e17 bytes would still fit a qint64, so this is refused as implausible and not
        // for overflow.
        QTest::newRow("beyond a board's flash") << "99999999 GB" << std::optional<qint64>();
    }
    void sizeBytes() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, bytes);
        QCOMPARE(DumpProgress::sizeBytes(text), bytes);
    }

    void fraction_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::newRow("12 %") << "12 %" << std::optional<double>(0.12);
        QTest::newRow("no blank") << "12%" << std::optional<double>(0.12);
        QTest::newRow("decimals") << "12.5 %" << std::optional<double>(0.125);
        // Zero is a readable answer and differs from the empty optional for a text that cannot be
        // read.
        QTest::newRow("empty flash") << "0 %" << std::optional<double>(0.0);
        QTest::newRow("over 100") << "150 %" << std::optional<double>();
        QTest::newRow("no percent sign") << "12" << std::optional<double>();
        QTest::newRow("empty") << "" << std::optional<double>();
    }
    void fraction() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, fraction);
        // Optionals are compared with ==, without the tolerance QCOMPARE has for bare doubles.
        QCOMPARE(DumpProgress::fraction(text), fraction);
    }

    // 10 % of 8 MB in use; `share` of the expected dump received after elapsedMs.
    void estimate_data() {
        QTest::addColumn<double>("share");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<std::optional<int>>("percent");
        QTest::addColumn<std::optional<qint64>>("secondsLeft");
        // The percentage is rounded down, 25.5 to 25. At a steady speed the rest takes 30 s *
        // 0.745 / 0.255, about 88 s.
        QTest::newRow("a quarter in 30 s")
            << 0.255 << qint64(30000) << std::optional<int>(25) << std::optional<qint64>(88);
        QTest::newRow("half in a minute")
            << 0.5001 << qint64(60000) << std::optional<int>(50) << std::optional<qint64>(60);
        // Half a minute has passed, but 1.5 % is too small a share. The next row is the other way
        // round, 30 % after one second. Both conditions must be met before a time is given.
        QTest::newRow("too little yet to judge the speed")
            << 0.015 << qint64(30000) << std::optional<int>(1) << std::optional<qint64>();
        QTest::newRow("too soon to judge the speed")
            << 0.3 << qint64(1000) << std::optional<int>(30) << std::optional<qint64>();
        // The board holds more than its percentage said: never 100 before the end.
        QTest::newRow("past the estimate")
            << 1.2 << qint64(60000) << std::optional<int>(99) << std::optional<qint64>();
    }
    void estimate() {
        QFETCH(double, share);
        QFETCH(qint64, elapsedMs);
        QFETCH(std::optional<int>, percent);
        QFETCH(std::optional<qint64>, secondsLeft);
        DumpProgress progress(QStringLiteral("8 MB"), QStringLiteral("10 %"));
        // Stops here if the two texts gave no total, as the next line dereferences it.
        QVERIFY(progress.expectedDumpBytes());
        // The share is turned into whole bytes: 0.255 of 1971323 gives 502687 received.
        progress.update(std::llround(static_cast<double>(*progress.expectedDumpBytes()) * share), elapsedMs);
        QCOMPARE(progress.percent(), percent);
        // Rows with an empty optional demand that no time is offered, which is the branch below.
        if (secondsLeft) {
            QVERIFY(progress.secondsLeft());
            // One second of leeway, since the byte count and the seconds are both rounded.
            QVERIFY2(std::abs(*progress.secondsLeft() - *secondsLeft) <= 1,
                     qPrintable(QString::number(*progress.secondsLeft())));
        } else {
            QCOMPARE(progress.secondsLeft(), secondsLeft);
        }
        // With a known total a step is ten percent: 25 gives 2 and 99 gives 9. The expected
        // percentage is dereferenced, so every row has to supply one.
        QCOMPARE(progress.reportStep(), qint64(*percent / 10));
    }

    void text_data() {
        QTest::addColumn<QString>("occupied");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("text");
        // 10 % of 8 MB gives 1971323 bytes of dump.
        QTest::newRow("running") << "10 %" << qint64(985700) << qint64(60000) << false
                                 << "985.7 kB received, 50 % of the used memory, about 1 min 00 s left";
        // More arrived than was expected. Only finish() lifts the percentage from 99 to 100, and
        // the time left is dropped.
        QTest::newRow("ended") << "10 %" << qint64(2000000) << qint64(120000) << true
                               << "2.0 MB received, 100 % of the used memory";
        // A board that says its flash is empty, or says nothing readable.
        QTest::newRow("empty flash said")
            << "0 %" << qint64(1500000) << qint64(60000) << false << "1.5 MB received";
        QTest::newRow("unreadable occupancy")
            << "n/a" << qint64(1500000) << qint64(60000) << false << "1.5 MB received";
    }
    void text() {
        QFETCH(QString, occupied);
        QFETCH(qint64, received);
        QFETCH(qint64, elapsedMs);
        QFETCH(bool, finished);
        QFETCH(QString, text);
        DumpProgress progress(QStringLiteral("8 MB"), occupied);
        progress.update(received, elapsedMs);
        // Called after the last update, as at the end of a real dump.
        if (finished)
            progress.finish();
        QCOMPARE(progress.text(), text);
    }

    // With no total to take a percentage of, steps count whole mebibytes: 3145733 bytes are three
    // and five bytes over, which gives 3.
    void unknownTotal_stepsByMebibyte() {
        DumpProgress progress(QStringLiteral("8 MB"), QStringLiteral("0 %"));
        progress.update(3 * 1024 * 1024 + 5, 1000);
        QCOMPARE(progress.percent(), std::optional<int>());
        QCOMPARE(progress.reportStep(), qint64(3));
    }

    void durationText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << qint64(45) << "45 s";
        QTest::newRow("minutes") << qint64(80) << "1 min 20 s";
        // 7500 s is 2 h and 300 s. Minutes are padded to two digits after hours, and this form has
        // no seconds.
        QTest::newRow("hours") << qint64(7500) << "2 h 05 min";
    }
    void durationText() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(DumpProgress::durationText(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TstDumpProgress)
#include "tst_dumpProgress.moc"
