/*
 * Checks how UTC seconds since 1970 become fixed-width text, through UtcTimeText::text() and
 * through a reused DayCachedWriter. Qt Test calls a _data slot to build the table and then runs
 * the slot of the same name once per row, so the names and types in QFETCH must match the columns.
 * Literal strings and QDateTime pin text() itself. The writer is compared with text(), so its
 * results mean something only while the tests of text() pass.
 */
#include "text/UtcTimeText.h"

#include <QDateTime>
#include <QtTest>
#include <limits>
#include <stdexcept>

class TestUtcTimeText : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void agreesWithQDateTime();
    void outOfRange_data();
    void outOfRange();
    void dayCachedWriter_data();
    void dayCachedWriter();
};

void TestUtcTimeText::text_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("epoch") << qint64(0) << QStringLiteral("1970-01-01 00:00:00+0000");
    QTest::newRow("example") << qint64(1714564800) << QStringLiteral("2024-05-01 12:00:00+0000");
    QTest::newRow("leap day") << qint64(951782399) << QStringLiteral("2000-02-28 23:59:59+0000");
    // One second after the row above. 2000 divides by 400, so February has a 29th; 2100 divides by
    // 100 but not by 400, so its 1 March follows 28 February.
    QTest::newRow("leap day 2000") << qint64(951782400) << QStringLiteral("2000-02-29 00:00:00+0000");
    QTest::newRow("no leap day 2100") << qint64(4107542400) << QStringLiteral("2100-03-01 00:00:00+0000");
    QTest::newRow("before the epoch") << qint64(-1) << QStringLiteral("1969-12-31 23:59:59+0000");
    QTest::newRow("first") << qint64(-62135596800LL) << QStringLiteral("0001-01-01 00:00:00+0000");
    QTest::newRow("last") << qint64(253402300799LL) << QStringLiteral("9999-12-31 23:59:59+0000");
}

void TestUtcTimeText::text() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);

    QCOMPARE(UtcTimeText::text(seconds), expected);
}

void TestUtcTimeText::agreesWithQDateTime() {
    // Every day from 1600 to 2400 at a time of day that moves through the day.
    const qint64 first = QDateTime(QDate(1600, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 last = QDateTime(QDate(2400, 12, 31), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    qint64 timeOfDay = 0;
    for (qint64 day = first; day <= last; day += 86400) {
        const qint64 seconds = day + timeOfDay;
        // 3607 s is 1 h 0 min 7 s and shares no factor with 86400, so the walk 00:00:00, 01:00:07,
        // 02:00:14 and so on meets every second of the day before it repeats.
        timeOfDay = (timeOfDay + 3607) % 86400;
        const QString expected =
            QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral("+0000");
        const QString actual = UtcTimeText::text(seconds);
        // QCOMPARE leaves the function on a mismatch, so the first wrong day ends the loop.
        if (actual != expected)
            QCOMPARE(actual, expected);
    }
}

void TestUtcTimeText::outOfRange_data() {
    QTest::addColumn<qint64>("seconds");
    // This row and the next lie one second outside the first and last rows of text_data(), which
    // pins both bounds exactly.
    QTest::newRow("before year 1") << qint64(-62135596801LL);
    QTest::newRow("after year 9999") << qint64(253402300800LL);
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min();
}

void TestUtcTimeText::outOfRange() {
    QFETCH(qint64, seconds);
    QVERIFY_EXCEPTION_THROWN(UtcTimeText::text(seconds), std::out_of_range);
}

void TestUtcTimeText::dayCachedWriter_data() {
    QTest::addColumn<QList<qint64>>("times"); // written in this order by one writer

    QTest::newRow("same day") << QList<qint64>{1714564800, 1714564801, 1714608000 - 1};
    QTest::newRow("next day and back")
        << QList<qint64>{1714608000 - 1, 1714608000, 1714608000 - 1, 1714608000};
    QTest::newRow("same time of day, other day") << QList<qint64>{1714564800, 1714564800 + 86400, 1714564800};
    // Division that rounds toward zero would put -1 and 0 on the same day, yet -1 belongs to
    // 1969-12-31, which starts at -86400.
    QTest::newRow("around the epoch") << QList<qint64>{-86401, -86400, -1, 0, -1, 86399, 86400};
    QTest::newRow("first and last") << QList<qint64>{-62135596800LL, 253402300799LL, -62135596800LL + 86399};
}

void TestUtcTimeText::dayCachedWriter() {
    QFETCH(QList<qint64>, times);

    UtcTimeText::DayCachedWriter writer;
    for (qint64 seconds : times) {
        // A new buffer for each time, so the writer has to fill all SIZE characters even when the
        // day has not changed. The '#' behind them reveals a write past the end, such as a
        // terminating zero.
        char out[UtcTimeText::SIZE + 1];
        out[UtcTimeText::SIZE] = '#';
        QCOMPARE(static_cast<int>(writer.write(seconds, out) - out), UtcTimeText::SIZE);
        QCOMPARE(out[UtcTimeText::SIZE], '#');
        QCOMPARE(QString::fromLatin1(out, UtcTimeText::SIZE), UtcTimeText::text(seconds));
    }
}

QTEST_GUILESS_MAIN(TestUtcTimeText)
#include "tst_utcTimeText.moc"
