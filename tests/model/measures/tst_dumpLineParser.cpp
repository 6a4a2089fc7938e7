/*
 * Pins down how one line of a flash dump is sorted into three outcomes: a frame, a line to skip,
 * or a ProtocolError. A frame has three fields parted by a comma and a space: size, Unix time and
 * hexadecimal payload. Lines of another shape, and those with a field made of letters only, such
 * as a title, come back empty. A line that has the shape of a frame but a faulty field throws,
 * with the line number and the fault in its text. The first pair of slots covers frames and
 * skipped lines, the second the failures.
 */
#include "model/link/SerialErrors.h"
#include "model/measures/DumpLineParser.h"

#include <QtTest>
#include <limits>

class TestDumpLineParser : public QObject {
    Q_OBJECT
private slots:
    void parseDumpLine_data();
    void parseDumpLine();
    void parseDumpLineFailure_data();
    void parseDumpLineFailure();
};

void TestDumpLineParser::parseDumpLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isFrame");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray bytes = QByteArray::fromHex("010700FB");
    const QString example = QStringLiteral("2024-05-01 12:00:00+0000");
    const QString epoch = QStringLiteral("1970-01-01 00:00:00+0000");
    // Size and payload are given apart because the parser does not hold one against the other:
    // "12" with four bytes is still a frame of size 12.
    auto frame = [&](const char* name, const QByteArray& line, qint64 size, const QString& time,
                     const QByteArray& payload) {
        QTest::newRow(name) << line << true << size << time << payload;
    };
    // The last three columns are only fillers here; the test returns before it reads them.
    auto skipped = [](const char* name, const QByteArray& line) {
        QTest::newRow(name) << line << false << qint64(0) << QString() << QByteArray();
    };

    frame("example", "4, 1714564800, 010700FB", 4, example, bytes);
    frame("lower case", "4, 1714564800, 010700fb", 4, example, bytes);
    // Blanks may stand between bytes, in groups of any even number of digits, as the next row with
    // 01, 07 and 00FB shows.
    frame("spaces between bytes", "4, 1714564800, 01 07 00 FB", 4, example, bytes);
    frame("tabs and outer spaces", "4, 1714564800,  01\t07 00FB ", 4, example, bytes);
    frame("carriage return before the line feed", "4, 1714564800, 010700FB\r", 4, example, bytes);
    frame("size with white space", " 12 , 0, 010700FB", 12, epoch, bytes);
    frame("negative size", "-3, 0, 010700FB", -3, epoch, bytes);
    frame("size beyond 32 bits", "4294967296, 0, 010700FB", 4294967296LL, epoch, bytes);
    // The two ends of the 64-bit range are still accepted; one more, 9223372036854775808, is among
    // the failures.
    frame("largest 64-bit size", "9223372036854775807, 0, 010700FB", std::numeric_limits<qint64>::max(),
          epoch, bytes);
    frame("most negative 64-bit size", "-9223372036854775808, 0, 010700FB",
          std::numeric_limits<qint64>::min(), epoch, bytes);
    frame("timestamp 0", "4, 0, 010700FB", 4, epoch, bytes);
    // An empty payload field makes a frame without bytes. It does not count as a field of letters.
    frame("empty payload", "0, 0, ", 0, epoch, QByteArray());
    frame("payload of digits only", "2, 0, 1234", 2, epoch, QByteArray::fromHex("1234"));
    frame("letters mixed with digits", "2, 0, ab12", 2, epoch, QByteArray::fromHex("ab12"));
    skipped("title line", "Size, Timestamp, Payload");
    skipped("title line with carriage return", "Size, Timestamp, Payload\r");
    // Valid hexadecimal, but without a digit it cannot be told from a word in a title, so the line
    // is skipped. One digit is enough to make it a frame, as "ab12" does above.
    skipped("payload of hexadecimal letters only", "2, 0, abcd");
    skipped("size of letters only", "abc, 0, 0107");
    // The name for size holds two non-ASCII letters in UTF-8, so the test for letters must not
    // stop at A to Z. The literal is split because the e after \x9F would otherwise be read as
    // part of the escape.
    skipped("letters of another script", "Gr\xC3\xB6\xC3\x9F"
                                         "e, Zeit, Daten");
    skipped("result code line", "errorCode: 0");
    skipped("empty line", "");
    skipped("two fields", "4, 0");
    // The count of fields is settled first: in the next row even "4.5" and "zz" raise no error, as
    // four fields are never a frame.
    skipped("four fields", "4, 0, 0107, 00FB");
    skipped("four fields, none a number", "4.5, x, zz, 00FB");
    // Without the space there is no separator, so the whole line is one field.
    skipped("comma without space", "4,0,010700FB");
}

void TestDumpLineParser::parseDumpLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, isFrame);
    QFETCH(qint64, size);
    QFETCH(QString, time);
    QFETCH(QByteArray, payload);

    const auto frame = DumpLineParser::parseDumpLine(line, 1);
    QCOMPARE(frame.has_value(), isFrame);
    // A skipped line ends here, before the dereferences below.
    if (!frame)
        return;
    QCOMPARE(frame->size, size);
    QCOMPARE(frame->timestamp, time);
    // Compared as hexadecimal text, so a failure prints readable bytes.
    QCOMPARE(frame->payload.toHex(), payload.toHex());
}

void TestDumpLineParser::parseDumpLineFailure_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("fault");

    QTest::newRow("real size") << QByteArray("4.0, 0, 0107") << QStringLiteral("size is not a whole number");
    // An empty size is a fault and not a title, since it has no letters.
    QTest::newRow("empty size") << QByteArray(", 0, 0107") << QStringLiteral("size is not a whole number");
    QTest::newRow("size overflows 64 bits")
        << QByteArray("9223372036854775808, 0, 0107") << QStringLiteral("size is not a whole number");
    QTest::newRow("size far beyond 64 bits")
        << QByteArray("99999999999999999999, 0, 0107") << QStringLiteral("size is not a whole number");
    // Digits mixed with letters do not make a title either, so the line is refused and not
    // skipped.
    QTest::newRow("timestamp with letters")
        << QByteArray("4, 12a, 0107") << QStringLiteral("timestamp is not a whole number");
    QTest::newRow("timestamp overflows")
        << QByteArray("4, 99999999999999999999, 0107") << QStringLiteral("timestamp is not a whole number");
    // 253402300800 is the first second of the year 10000. It fits 64 bits, so it fails as a date
    // and not as a number.
    QTest::newRow("timestamp beyond year 9999")
        << QByteArray("4, 253402300800, 0107") << QStringLiteral("timestamp cannot be converted to a date");
    QTest::newRow("odd digit count") << QByteArray("4, 0, 0107F")
                                     << QStringLiteral("odd number of hexadecimal digits");
    // Digits are counted in each group between blanks: 0 and 107 are both odd, although together
    // they make four.
    QTest::newRow("space inside a byte")
        << QByteArray("4, 0, 0 107") << QStringLiteral("odd number of hexadecimal digits");
    QTest::newRow("not hexadecimal") << QByteArray("4, 0, 01G7") << QStringLiteral("not hexadecimal text");
    QTest::newRow("prefix") << QByteArray("4, 0, 0x0107") << QStringLiteral("not hexadecimal text");
}

void TestDumpLineParser::parseDumpLineFailure() {
    QFETCH(QByteArray, line);
    QFETCH(QString, fault);

    try {
        // Line number 7 has to turn up in the message checked below.
        DumpLineParser::parseDumpLine(line, 7);
        // Reached only if nothing was thrown; it marks the row as failed and returns.
        QFAIL("no failure");
    } catch (const ProtocolError& e) {
        const QString text = QString::fromUtf8(e.what());
        QVERIFY2(text.startsWith(QStringLiteral("Flash dump line 7:")), e.what());
        QVERIFY2(text.contains(fault), e.what());
    }
}

// Runs with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestDumpLineParser)
#include "tst_dumpLineParser.moc"
