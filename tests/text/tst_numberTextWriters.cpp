/*
 * Checks two writers that put a number's text into a caller's buffer and return the end of what
 * they wrote. The text is taken as the span from the buffer's start to that end, so no closing nul
 * is expected. Tables fix the result for chosen values, and a sweep then compares the quotient
 * writer with numberText on the same division done in double, character by character.
 */
#include "text/NumberText.h"

#include <QtTest>
#include <limits>

namespace {

// The buffer has one char more than the writer may use, and it holds '#'. If that mark is
// overwritten, the text returned matches no expected number and the comparison fails.
QString quotientText(qint64 raw, int divisor) {
    char out[MAX_NUMBER_TEXT + 1];
    out[MAX_NUMBER_TEXT] = '#';
    const char* end = writeQuotientText(out, raw, divisor);
    if (out[MAX_NUMBER_TEXT] != '#')
        return QStringLiteral("(wrote past its room)");
    return QString::fromLatin1(out, static_cast<int>(end - out));
}

} // namespace

// The buffer writers of the saved-measures file, which must give the texts
// numberText gives.
class TestNumberTextWriters : public QObject {
    Q_OBJECT
private slots:
    void wholeText_data();
    void wholeText();
    void quotientText_data();
    void quotientText();
    void quotientTextAgreesWithNumberText();
};

void TestNumberTextWriters::wholeText_data() {
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << quint64(0) << QStringLiteral("0");
    QTest::newRow("one digit") << quint64(9) << QStringLiteral("9");
    QTest::newRow("two digits") << quint64(10) << QStringLiteral("10");
    QTest::newRow("largest channel") << quint64(255) << QStringLiteral("255");
    QTest::newRow("largest") << std::numeric_limits<quint64>::max() << QStringLiteral("18446744073709551615");
}

void TestNumberTextWriters::wholeText() {
    QFETCH(quint64, value);
    QFETCH(QString, expected);

    char out[24];
    const char* end = writeWholeText(out, value);
    QCOMPARE(QString::fromLatin1(out, static_cast<int>(end - out)), expected);
}

void TestNumberTextWriters::quotientText_data() {
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tenths") << qint64(251) << 10 << QStringLiteral("25.1");
    QTest::newRow("negative whole") << qint64(-100) << 10 << QStringLiteral("-10.0");
    QTest::newRow("negative below one") << qint64(-1) << 10 << QStringLiteral("-0.1");
    QTest::newRow("thousandths") << qint64(4096) << 1000 << QStringLiteral("4.096");
    QTest::newRow("trailing zeros dropped") << qint64(-2000) << 1000 << QStringLiteral("-2.0");
    QTest::newRow("zero") << qint64(0) << 1000 << QStringLiteral("0.0");
    QTest::newRow("divisor 1") << qint64(42) << 1 << QStringLiteral("42.0");
    QTest::newRow("half") << qint64(145) << 2 << QStringLiteral("72.5");
    QTest::newRow("even over 2") << qint64(144) << 2 << QStringLiteral("72.0");
    QTest::newRow("negative half") << qint64(-3) << 2 << QStringLiteral("-1.5");
    QTest::newRow("smallest ten-thousandth") << qint64(1) << 10000 << QStringLiteral("0.0001");
    // One below 1e14, the last value before the range of the next row.
    QTest::newRow("largest exact") << qint64(99999999999999) << 10000 << QStringLiteral("9999999999.9999");
    QTest::newRow("from 1e14 on, as numberText")
        << qint64(100000000000000) << 1 << QStringLiteral("100000000000000.0");
    // Above 2^53 a double cannot hold every whole number: 12345678901234567 rounds to the even
    // neighbour ending in 568.
    QTest::newRow("exponent form") << qint64(12345678901234567) << 1
                                   << QStringLiteral("1.2345678901234568e+16");
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << 1
                                   << QStringLiteral("-9.223372036854776e+18");
    QTest::newRow("other divisor") << qint64(7) << 3 << QStringLiteral("2.3333333333333335");
    QTest::newRow("below 1e-4") << qint64(1) << 100000 << QStringLiteral("1e-05");
}

void TestNumberTextWriters::quotientText() {
    QFETCH(qint64, raw);
    QFETCH(int, divisor);
    QFETCH(QString, expected);

    // The :: is needed because the test method of the same name hides the helper.
    QCOMPARE(::quotientText(raw, divisor), expected);
}

void TestNumberTextWriters::quotientTextAgreesWithNumberText() {
    // Around every power of ten and the exact limit, both signs, each divisor.
    QList<qint64> raws;
    // The check before the next step keeps power from overflowing: it stops at 10^18, which is
    // above a tenth of the largest qint64. That makes 19 powers, 190 values with offsets and
    // signs, and 193 with the three added below.
    for (qint64 power = 1;; power *= 10) {
        for (qint64 offset : {-11, -1, 0, 1, 9})
            for (qint64 sign : {1, -1})
                raws << sign * (power + offset);
        if (power > std::numeric_limits<qint64>::max() / 10)
            break;
    }
    for (qint64 raw : {qint64(0), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        raws << raw;
    for (int divisor : {1, 2, 10, 100, 1000, 10000, 3, 1000000}) {
        for (qint64 raw : raws) {
            const QString expected =
                QString::fromStdString(numberText(static_cast<double>(raw) / static_cast<double>(divisor)));
            const QString actual = ::quotientText(raw, divisor);
            // Compared first, so that the message naming the raw value and divisor is built only
            // for a pair that differs.
            if (actual != expected)
                QCOMPARE(actual + QStringLiteral(" for %1 / %2").arg(raw).arg(divisor),
                         expected + QStringLiteral(" for %1 / %2").arg(raw).arg(divisor));
        }
    }
}

QTEST_GUILESS_MAIN(TestNumberTextWriters)
#include "tst_numberTextWriters.moc"
