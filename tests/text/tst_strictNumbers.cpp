/*
 * Fixes which texts the strict readers toInt64, toInt and toReal take as numbers, and what trimmed
 * removes around them. Each row pairs a text with an optional value, where an empty one means that
 * the read must fail. The same row is run through several overloads, for a string view, a
 * QByteArray or a QString, so these cannot drift apart. The readers accept no surrounding blanks;
 * stripping them is a step of its own, tested last.
 */
#include "text/StrictNumbers.h"

#include <QtTest>
#include <limits>
#include <optional>

using namespace StrictNumbers;

// Qt Test stores the columns as meta types, so addColumn and QFETCH need these declarations for
// the optionals.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace QTest {
// Lets a failed QCOMPARE print the value. Qt Test frees the returned text with delete[], hence the
// copy by qstrdup, made while the temporary QByteArray still exists.
template <> char* toString(const std::optional<qint64>& v) {
    return qstrdup(v ? QByteArray::number(*v).constData() : "no value");
}
template <> char* toString(const std::optional<int>& v) {
    return qstrdup(v ? QByteArray::number(*v).constData() : "no value");
}
// 17 significant digits tell any two doubles apart; with the default of 6, two different values
// could print alike.
template <> char* toString(const std::optional<double>& v) {
    return qstrdup(v ? QByteArray::number(*v, 'g', 17).constData() : "no value");
}
} // namespace QTest

namespace {
// Typed empty values for the rows: what is streamed into a row must have exactly the column's
// type, which a bare std::nullopt does not.
const std::optional<qint64> noInteger;
const std::optional<double> noReal;

// Copies nothing, so the array must outlive the view. The explicit size keeps a nul inside the
// text.
std::string_view view(const QByteArray& text) {
    return {text.constData(), static_cast<size_t>(text.size())};
}
} // namespace

class TestStrictNumbers : public QObject {
    Q_OBJECT
private slots:
    void integers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<qint64>>("value"); // empty: the read fails

        QTest::newRow("plain") << QByteArray("42") << std::optional<qint64>(42);
        QTest::newRow("zero") << QByteArray("0") << std::optional<qint64>(0);
        QTest::newRow("leading zeros") << QByteArray("007") << std::optional<qint64>(7);
        QTest::newRow("minus") << QByteArray("-5") << std::optional<qint64>(-5);
        QTest::newRow("plus") << QByteArray("+5") << std::optional<qint64>(5);
        // One sign at most is allowed, and a digit must follow it directly.
        QTest::newRow("plus minus") << QByteArray("+-5") << noInteger;
        QTest::newRow("minus plus") << QByteArray("-+5") << noInteger;
        QTest::newRow("two minus") << QByteArray("--5") << noInteger;
        QTest::newRow("sign alone") << QByteArray("-") << noInteger;
        QTest::newRow("empty") << QByteArray("") << noInteger;
        QTest::newRow("blank before") << QByteArray(" 5") << noInteger;
        QTest::newRow("blank after") << QByteArray("5 ") << noInteger;
        QTest::newRow("blank inside") << QByteArray("1 000") << noInteger;
        QTest::newRow("blank after sign") << QByteArray("- 5") << noInteger;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << noInteger;
        QTest::newRow("underscore separator") << QByteArray("1_000") << noInteger;
        QTest::newRow("apostrophe separator") << QByteArray("1'000") << noInteger;
        QTest::newRow("comma") << QByteArray("1,5") << noInteger;
        QTest::newRow("point") << QByteArray("1.0") << noInteger;
        QTest::newRow("exponent") << QByteArray("1e3") << noInteger;
        QTest::newRow("inf") << QByteArray("inf") << noInteger;
        // An octal escape ends after three digits, so this is '1', a nul and '2'. The size of 3 is
        // needed to get past the nul; a reader that stopped there would wrongly return 1.
        QTest::newRow("nul inside") << QByteArray("1\0002", 3) << noInteger;
        // The two bytes are the UTF-8 form of U+0665, a digit five to Unicode; only ASCII digits
        // count here.
        QTest::newRow("arabic-indic digit") << QByteArray("\xd9\xa5") << noInteger;
        QTest::newRow("int max") << QByteArray("2147483647") << std::optional<qint64>(2147483647);
        QTest::newRow("int min") << QByteArray("-2147483648") << std::optional<qint64>(-2147483648LL);
        // Valid for toInt64 but one too many for toInt, which has to fail and not wrap to a
        // negative number.
        QTest::newRow("above int") << QByteArray("2147483648") << std::optional<qint64>(2147483648LL);
        QTest::newRow("int64 max") << QByteArray("9223372036854775807")
                                   << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808")
                                   << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("above int64") << QByteArray("9223372036854775808") << noInteger;
        QTest::newRow("far above int64") << QByteArray("999999999999999999999") << noInteger;
        QTest::newRow("below int64") << QByteArray("-9223372036854775809") << noInteger;
    }
    void integers() {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<qint64>, value);
        QCOMPARE(toInt64(view(text)), value);
        QCOMPARE(toInt64(text), value);
        // What toInt must give is derived from the 64-bit column: 2147483647 is expected as it is,
        // 2147483648 as no value. Testing value first keeps an empty optional from being
        // dereferenced.
        const bool fitsInt =
            value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max();
        const std::optional<int> asInt =
            fitsInt ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
        QCOMPARE(toInt(view(text)), asInt);
        QCOMPARE(toInt(QString::fromUtf8(text.constData(), text.size())), asInt);
    }

    void reals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<double>>("value"); // empty: the read fails

        QTest::newRow("whole") << QByteArray("1650") << std::optional<double>(1650.0);
        QTest::newRow("decimal") << QByteArray("1.25") << std::optional<double>(1.25);
        QTest::newRow("minus") << QByteArray("-3.5") << std::optional<double>(-3.5);
        QTest::newRow("plus") << QByteArray("+0.5") << std::optional<double>(0.5);
        QTest::newRow("no integer part") << QByteArray(".5") << std::optional<double>(0.5);
        QTest::newRow("minus no integer part") << QByteArray("-.5") << std::optional<double>(-0.5);
        QTest::newRow("trailing point") << QByteArray("5.") << std::optional<double>(5.0);
        QTest::newRow("exponent") << QByteArray("1e-05") << std::optional<double>(1e-05);
        QTest::newRow("exponent with plus") << QByteArray("1E+16") << std::optional<double>(1e16);
        QTest::newRow("exponent after point") << QByteArray("2.5e3") << std::optional<double>(2500.0);
        QTest::newRow("negative with exponent") << QByteArray("-1.5e-3") << std::optional<double>(-0.0015);
        // The smallest double is about 4.94e-324, and this text rounds to it. 1e-400 below is
        // nearer to zero, and has to fail instead of reading as 0.
        QTest::newRow("smallest subnormal")
            << QByteArray("4.9e-324") << std::optional<double>(std::numeric_limits<double>::denorm_min());
        QTest::newRow("largest") << QByteArray("1.7976931348623157e308")
                                 << std::optional<double>(std::numeric_limits<double>::max());
        // Above the largest double, about 1.8e308: a failure, not infinity.
        QTest::newRow("overflow") << QByteArray("1e309") << noReal;
        QTest::newRow("negative overflow") << QByteArray("-1e400") << noReal;
        QTest::newRow("underflow to zero") << QByteArray("1e-400") << noReal;
        // The exponent has 20 digits and does not even fit 64 bits, so it must not wrap into a
        // usable one.
        QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999") << noReal;
        QTest::newRow("exponent without digits") << QByteArray("1e") << noReal;
        QTest::newRow("exponent sign without digits") << QByteArray("1e+") << noReal;
        QTest::newRow("exponent with two signs") << QByteArray("1e+-5") << noReal;
        QTest::newRow("exponent alone") << QByteArray("e5") << noReal;
        QTest::newRow("point alone") << QByteArray(".") << noReal;
        QTest::newRow("two points") << QByteArray("1.2.3") << noReal;
        QTest::newRow("plus minus") << QByteArray("+-4") << noReal;
        QTest::newRow("two minus") << QByteArray("--4") << noReal;
        // The standard library's own readers, such as strtod and from_chars, accept inf and nan
        // spellings, so these rows demand that they are refused.
        QTest::newRow("inf") << QByteArray("inf") << noReal;
        QTest::newRow("minus inf") << QByteArray("-inf") << noReal;
        QTest::newRow("infinity") << QByteArray("infinity") << noReal;
        QTest::newRow("minus infinity") << QByteArray("-infinity") << noReal;
        QTest::newRow("upper INF") << QByteArray("INF") << noReal;
        QTest::newRow("nan") << QByteArray("nan") << noReal;
        QTest::newRow("minus nan") << QByteArray("-nan") << noReal;
        QTest::newRow("nan with payload") << QByteArray("nan(1)") << noReal;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << noReal;
        QTest::newRow("hexadecimal real") << QByteArray("0x1p3") << noReal;
        QTest::newRow("decimal comma") << QByteArray("1,5") << noReal;
        QTest::newRow("underscore separator") << QByteArray("1_000") << noReal;
        QTest::newRow("blank inside") << QByteArray("1 000.5") << noReal;
        QTest::newRow("blank before") << QByteArray(" 1.5") << noReal;
        // A carriage return left from a line end is enough to fail; trimmed takes it off.
        QTest::newRow("blank after") << QByteArray("1.5\r") << noReal;
        QTest::newRow("empty") << QByteArray("") << noReal;
    }
    void reals() {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<double>, value);
        // On optionals QCOMPARE uses plain ==, without the tolerance it has for bare doubles, so
        // the result must be the very same double.
        QCOMPARE(toReal(view(text)), value);
        QCOMPARE(toReal(text), value);
        QCOMPARE(toReal(QString::fromUtf8(text.constData(), text.size())), value);
    }

    void trimming_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("trimmedText");
        QTest::newRow("nothing to trim") << QByteArray("5") << QByteArray("5");
        QTest::newRow("line end") << QByteArray(" 18\r\n") << QByteArray("18");
        QTest::newRow("tabs and form feeds") << QByteArray("\t\v\f-4 \t") << QByteArray("-4");
        // Only the ends are trimmed. The blank left inside still makes the readers refuse the
        // text, as their "blank inside" rows show.
        QTest::newRow("inner blanks kept") << QByteArray(" 1 000 ") << QByteArray("1 000");
        QTest::newRow("blank only") << QByteArray(" \r\n") << QByteArray("");
    }
    void trimming() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, trimmedText);
        // Goes through std::string to a QByteArray, so both sides have one type that QCOMPARE can
        // print.
        QCOMPARE(QByteArray::fromStdString(std::string(trimmed(view(text)))), trimmedText);
    }
};

QTEST_GUILESS_MAIN(TestStrictNumbers)
#include "tst_strictNumbers.moc"
