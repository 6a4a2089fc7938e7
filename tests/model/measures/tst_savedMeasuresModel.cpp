/*
 * Feeds flash dumps and single payloads to the saved measures code and compares the records, lines
 * and files that come out. The small tests take one step each: whether a dump is whole, how a
 * payload turns into records, how records turn into a line of text. The saveDump tests run the
 * steps together into a scratch folder and look at the file's exact bytes or at the counts in
 * SaveResult. The last test builds its expected file from the single steps, so the two routes
 * check each other. Logging rules are global, so a test that changes them puts them back.
 */
#include "config/configFileUi.h"
#include "model/CayenneProtocolModel.h"
#include "model/SavedMeasuresModel.h"
#include "model/link/SerialErrors.h"
#include "model/measures/SavedMeasuresTestSupport.h"
#include "text/NumberText.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace SavedMeasuresModel;
using namespace SavedMeasuresTestSupport;

namespace {

// Text makes a failed QCOMPARE readable. The arg call with two strings fills both places at once,
// so a percent sign in a unit is not taken for a marker.
QStringList describe(const QList<CayenneFormat>& records) {
    QStringList out;
    for (const CayenneFormat& r : records)
        out << QStringLiteral("%1,%2,%3").arg(r.channel).arg(r.unit, numberQText(r.data));
    return out;
}

// A Sumbra payload: tilt X, tilt Y, temperature, frame number, tilt Z.
QByteArray sumbraPayload(quint32 x, quint32 y, quint32 temperature, quint32 frame, quint32 z) {
    // Each word goes out most significant byte first: 12345 is 0x00003039 and becomes 00 00 30 39.
    // Five words make the 20 bytes of a full frame.
    QByteArray bytes;
    for (quint32 v : {x, y, temperature, frame, z})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(static_cast<char>((v >> shift) & 0xFF));
    return bytes;
}

QByteArray crlfLines(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

// Console lines of this process while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() {
        // The list outlives the object, so it must be emptied here or lines of an earlier capture
        // would count.
        lines().clear();
        // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
        // reaches the list through a static method. While it is installed, messages go to the list
        // instead of the previous handler.
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); });
    }
    ~ConsoleCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

} // namespace

class TestSavedMeasuresModel : public QObject {
    Q_OBJECT
private slots:
    // Only a dump that ends with the board's end line is whole.
    void dumpEnded_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<bool>("ended");
        QTest::newRow("frames, end line") << QByteArray("4, 1714564800, 010700FB\nerrorCode: 0\n") << true;
        QTest::newRow("end line with CR LF")
            << QByteArray("4, 1714564800, 010700FB\r\nerrorCode: 0\r\n") << true;
        QTest::newRow("end line alone") << QByteArray("errorCode: 0\n") << true;
        QTest::newRow("stopped after a frame") << QByteArray("4, 1714564800, 010700FB\n") << false;
        QTest::newRow("stopped inside a frame") << QByteArray("4, 1714564800, 0107") << false;
        QTest::newRow("end line without its line end")
            << QByteArray("4, 1714564800, 010700FB\nerrorCode: 0") << false;
        QTest::newRow("end line not last") << QByteArray("errorCode: 0\n4, 1714564800, 010700FB\n") << false;
        QTest::newRow("code not a number") << QByteArray("4, 1714564800, 010700FB\nerrorCode: x\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void dumpEnded() {
        QFETCH(QByteArray, dump);
        QFETCH(bool, ended);
        QCOMPARE(SavedMeasuresModel::dumpEnded(dump), ended);
    }

    void initTestCase();

    void sumbra_data();
    void sumbra();
    void sumbraTemperatureRounding_data();
    void sumbraTemperatureRounding();
    void cayenneForwards();

    void formatForTxtFiles_data();
    void formatForTxtFiles();

    void saveDump_data();
    void saveDump();
    void saveDumpCountsWhatItCouldNotDecode_data();
    void saveDumpCountsWhatItCouldNotDecode();
    void saveDumpMatchesLineFormatter();
};

void TestSavedMeasuresModel::initTestCase() {
    // Cut-short payloads are expected here; their console lines are noise.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*.warning=false"));
}

void TestSavedMeasuresModel::sumbra_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("expected"); // empty: no list

    // Listed in the order of the decoder's records, X, Y, Z, temperature, frame number, which is
    // not the order of the payload.
    const QStringList example{
        QStringLiteral("0,TiltX(\u00B0),1.2345"), QStringLiteral("0,TiltY(\u00B0),429496.7196"),
        QStringLiteral("0,TiltZ(\u00B0),90.0"),   QStringLiteral("0,Temperature(\u00B0C),22.0"),
        QStringLiteral("0,Frame number,42.0"),
    };
    // The words are 12345, 4294967196, 220000, 42 and 900000. Divided by 10000 they give 1.2345,
    // 429496.7196, 22.0 and 90.0, with 42 left as it is. The tilt is unsigned here: FFFFFF9C is
    // not read as -100.
    const QByteArray frame = QByteArray::fromHex("00003039FFFFFF9C00035B600000002A000DBBA0");
    QTest::newRow("example frame") << frame << example;
    QTest::newRow("extra bytes ignored") << frame + QByteArray::fromHex("DEADBEEF") << example;
    QTest::newRow("frame number is not scaled")
        << sumbraPayload(0, 0, 0, 0xFFFFFFFF, 0)
        << QStringList{QStringLiteral("0,TiltX(\u00B0),0.0"), QStringLiteral("0,TiltY(\u00B0),0.0"),
                       QStringLiteral("0,TiltZ(\u00B0),0.0"), QStringLiteral("0,Temperature(\u00B0C),0.0"),
                       QStringLiteral("0,Frame number,4294967295.0")};
    // One byte short of five 4-byte words: no list at all, rather than the four values that are
    // complete.
    QTest::newRow("19 bytes") << frame.left(19) << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void TestSavedMeasuresModel::sumbra() {
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, expected);

    const auto records = process_sumbra_bytes(payload);
    QCOMPARE(records.has_value(), !expected.isEmpty());
    if (records)
        QCOMPARE(describe(*records), expected);
}

void TestSavedMeasuresModel::sumbraTemperatureRounding_data() {
    // Raw values are ten-thousandths of a degree and the result has two decimals: 234551 is
    // 23.4551 and gives 23.46, 149999 is 14.9999 and gives 15.0, 5 is 0.0005 and gives 0.0.
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<QString>("expected");

    // 23.455 is stored just below the half: the exact value rounds down.
    QTest::newRow("234550") << quint32(234550) << QStringLiteral("23.45");
    QTest::newRow("234551") << quint32(234551) << QStringLiteral("23.46");
    QTest::newRow("234549") << quint32(234549) << QStringLiteral("23.45");
    QTest::newRow("149999") << quint32(149999) << QStringLiteral("15.0");
    QTest::newRow("5") << quint32(5) << QStringLiteral("0.0");
    QTest::newRow("largest") << quint32(0xFFFFFFFF) << QStringLiteral("429496.73");
}

void TestSavedMeasuresModel::sumbraTemperatureRounding() {
    QFETCH(quint32, raw);
    QFETCH(QString, expected);

    const auto records = process_sumbra_bytes(sumbraPayload(0, 0, raw, 0, 0));
    QVERIFY(records);
    // Index 3 because the three tilts come first in the list, although temperature is the third
    // word of the payload.
    QCOMPARE(records->at(3).unit, QStringLiteral("Temperature(\u00B0C)"));
    QCOMPARE(numberQText(records->at(3).data), expected);
}

void TestSavedMeasuresModel::cayenneForwards() {
    // Channel 1, unit code 7, value 0x00FB = 251 in tenths: 25.1. In the second payload unit code
    // 5 has just two value bytes, too few, so there is no list.
    const auto records = process_cayenne_bytes(QByteArray::fromHex("010700FB"));
    QVERIFY(records);
    QCOMPARE(describe(*records), QStringList{QStringLiteral("1,DEGREES_CELSIUS,25.1")});
    QVERIFY(!process_cayenne_bytes(QByteArray::fromHex("01050001")));
}

void TestSavedMeasuresModel::formatForTxtFiles_data() {
    QTest::addColumn<QList<CayenneFormat>>("records");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one value")
        << QList<CayenneFormat>{{1, QStringLiteral("DEGREES_CELSIUS"), 25.1}}
        << QStringLiteral("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS,25.1");
    QTest::newRow("no values") << QList<CayenneFormat>{}
                               << QStringLiteral("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677");
    QTest::newRow("whole, nan and unknown values")
        << QList<CayenneFormat>{{0, QStringLiteral("FRAME_NUMBER"), 42.0},
                                {3, QStringLiteral("MILLI_VOLT"), qQNaN()},
                                {255, QStringLiteral("UNKNOWN"), qQNaN()}}
        << QStringLiteral("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,0,FRAME_NUMBER,42.0,"
                          "3,MILLI_VOLT,nan,255,UNKNOWN,nan");
    QTest::newRow("small value in exponent form")
        << QList<CayenneFormat>{{2, QStringLiteral("MILLI_AMP"), 0.00001}}
        << QStringLiteral("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,2,MILLI_AMP,1e-05");
}

void TestSavedMeasuresModel::formatForTxtFiles() {
    QFETCH(QList<CayenneFormat>, records);
    QFETCH(QString, expected);

    QCOMPARE(
        SavedMeasuresModel::formatForTxtFiles(records, DEV_EUI, QStringLiteral("2024-05-01 12:00:00+0000")),
        expected);
}

void TestSavedMeasuresModel::saveDump_data() {
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<QByteArray>>("lines"); // empty: no file
    QTest::addColumn<int>("undecodable");

    const QString pelorn = BoardName::PELORN;
    const QString sumbra = BoardName::SUMBRA;
    // 1714564800 is 2024-05-01 12:00:00 UTC and 0 is the epoch, so a row picks its line start by
    // the timestamp in its frame.
    const QByteArray head = "2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677";
    const QByteArray epoch = "1970-01-01 00:00:00+0000,NA,NA,NA,0011223344556677";
    const QByteArray celsius = ",1,DEGREES_CELSIUS,25.1";

    // 0x1000 is 4096, in thousandths for unit code 6: 4.096. Neither the title line nor the
    // errorCode line adds a line to the file.
    QTest::newRow("title line and two frames")
        << QByteArray("Size, Timestamp, Payload\n4, 1714564800, 010700FB\n4, 0, 02061000\nerrorCode: 0\n")
        << pelorn << QList<QByteArray>{head + celsius, epoch + ",2,MILLI_AMP,4.096"} << 0;
    QTest::newRow("result code line only")
        << QByteArray("errorCode: 0\n") << pelorn << QList<QByteArray>{} << 0;
    QTest::newRow("empty dump") << QByteArray() << pelorn << QList<QByteArray>{} << 0;
    QTest::newRow("timestamp 0") << QByteArray("4, 0, 010700FB\n") << pelorn
                                 << QList<QByteArray>{epoch + celsius} << 0;
    // Still a frame: it gives a line with its time and no values, and does not count as
    // undecodable.
    QTest::newRow("empty payload") << QByteArray("0, 1714564800, \n") << pelorn << QList<QByteArray>{head}
                                   << 0;
    QTest::newRow("spaced payload") << QByteArray("4, 1714564800, 01 07 00 FB\n") << pelorn
                                    << QList<QByteArray>{head + celsius} << 0;
    // The abcd line is passed over as if it were no frame: no output line, no failure, nothing
    // counted as undecodable.
    QTest::newRow("payload of letters only skipped") << QByteArray("2, 0, abcd\n4, 1714564800, 010700FB\n")
                                                     << pelorn << QList<QByteArray>{head + celsius} << 0;
    QTest::newRow("carriage returns before line feeds")
        << QByteArray("Size, Timestamp, Payload\r\n4, 1714564800, 010700FB\r\nerrorCode: 0\r\n") << pelorn
        << QList<QByteArray>{head + celsius} << 0;
    QTest::newRow("last line without line feed")
        << QByteArray("4, 0, 010700FB\n4, 1714564800, 010700FB") << pelorn
        << QList<QByteArray>{epoch + celsius, head + celsius} << 0;
    QTest::newRow("cut-short payload keeps its time")
        << QByteArray("4, 0, 01050001\n4, 1714564800, 010700FB\n") << pelorn
        << QList<QByteArray>{epoch, head + celsius} << 1;
    // The degree sign must be the single byte B0. The literal is split after \xB0 because a C that
    // followed directly would be read as another hex digit of the escape. 00039436 is 234550, the
    // rounding case that gives 23.45.
    QTest::newRow("sumbra frame in Windows-1252")
        << QByteArray("20, 1714564800, 00003039FFFFFF9C00039436 0000002A000DBBA0\n") << sumbra
        << QList<QByteArray>{head + ",0,TiltX(\xB0),1.2345,0,TiltY(\xB0),429496.7196,0,TiltZ(\xB0),90.0,"
                                    "0,Temperature(\xB0"
                                    "C),23.45,0,Frame number,42.0"}
        << 0;
    QTest::newRow("short sumbra frame keeps its time")
        << QByteArray("19, 0, 00003039FFFFFF9C00035B600000002A000DBB\n") << sumbra << QList<QByteArray>{epoch}
        << 1;
    // 4294967296 is 2 to the 32nd and the payload has 4 bytes: the size must parse without
    // overflow but need not match the payload.
    QTest::newRow("size beyond 32 bits")
        << QByteArray("Size, Timestamp, Payload\n4294967296, 1714564800, 010700FB\n4, 0, 010700FB\n")
        << pelorn << QList<QByteArray>{head + celsius, epoch + celsius} << 0;
    QTest::newRow("typed payload read as sumbra")
        << QByteArray("4, 0, 010700FB\n") << sumbra << QList<QByteArray>{epoch} << 1;
}

void TestSavedMeasuresModel::saveDump() {
    QFETCH(QByteArray, dump);
    QFETCH(QString, kind);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, undecodable);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SaveResult result = SavedMeasuresModel::saveDump(dump, kind, DEV_EUI, dir.path(), NOW);

    QVERIFY2(!result.failure, qPrintable(failureText(result)));
    QVERIFY(!result.folderCreated);
    QCOMPARE(result.linesWritten, lines.size());
    QCOMPARE(result.undecodableFrames, undecodable);
    if (lines.isEmpty()) {
        QVERIFY(result.path.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        return;
    }
    QCOMPARE(result.path, QDir::toNativeSeparators(QDir(dir.path()).filePath(FILE_NAME)));
    // Exactly one entry: neither a temporary file nor a raw dump may stay behind after a
    // successful save.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{FILE_NAME});
    QCOMPARE(readAll(result.path), crlfLines(lines));
}

void TestSavedMeasuresModel::saveDumpCountsWhatItCouldNotDecode_data() {
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("cutShort");
    QTest::addColumn<int>("framesWithUnknown");
    QTest::addColumn<int>("unknownItems");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("summary");

    // The mixed row below has six frames. 01FF holds code 255 and 011A010700FB holds code 26
    // (0x1A), so two frames and two items are unknown. 010700FB02 ends after a channel byte, and
    // 01050001 and 011101050001 end inside the value of code 5, so three are cut short. The last
    // one's 0x11 (17) is not counted because the frame is written without values.
    const QString pelorn = BoardName::PELORN;
    QTest::newRow("clean") << QByteArray("4, 0, 010700FB\n4, 0, 02061000\n") << pelorn << 0 << 0 << 0
                           << QList<int>{} << QString();
    QByteArray many;
    // Each frame holds 01 11, 01 07 00FB and 2A 00: codes 17 and 0 are unknown and take no value
    // bytes. That makes two items a frame, 2000 together, and the codes are listed once each in
    // ascending order, though 17 comes first.
    for (int i = 0; i < 1000; ++i)
        many += "8, 0, 0111010700FB2A00\n";
    QTest::newRow("an unknown code in every frame, twice")
        << many << pelorn << 0 << 1000 << 2000 << QList<int>{0, 17}
        << QStringLiteral(
               "Flash dump: 1000 of 1000 frames hold items of an unknown unit code (2000 items, codes "
               "0, 17), written as UNKNOWN with the value nan");
    // A cut-short frame is written without values, its unknown items with them.
    QTest::newRow("unknown codes and cut-short frames")
        << QByteArray("2, 0, 01FF\n5, 0, 010700FB02\n4, 0, 01050001\n4, 0, 010700FB\n6, 0, 011A010700FB\n"
                      "6, 0, 011101050001\n")
        << pelorn << 3 << 2 << 2 << QList<int>{26, 255}
        << QStringLiteral(
               "Flash dump: 2 of 6 frames hold items of an unknown unit code (2 items, codes 26, 255), "
               "written as UNKNOWN with the value nan; 3 of 6 frames are cut short, written without values");
    QTest::newRow("short sumbra frames")
        << QByteArray("4, 0, 010700FB\n19, 0, 00003039FFFFFF9C00035B600000002A000DBB\n")
        << QString(BoardName::SUMBRA) << 2 << 0 << 0 << QList<int>{}
        << QStringLiteral("Flash dump: 2 of 2 frames are cut short, written without values");
}

void TestSavedMeasuresModel::saveDumpCountsWhatItCouldNotDecode() {
    QFETCH(QByteArray, dump);
    QFETCH(QString, kind);
    QFETCH(int, cutShort);
    QFETCH(int, framesWithUnknown);
    QFETCH(int, unknownItems);
    QFETCH(QList<int>, codes);
    QFETCH(QString, summary);
    // Lifts the rule set in initTestCase. With the warnings silenced, the check that nothing is
    // printed could pass even if the save logged each frame.
    QLoggingCategory::setFilterRules(QString());
    const auto quietAgain =
        qScopeGuard([] { QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*.warning=false")); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    SaveResult result;
    {
        ConsoleCapture console;
        result = SavedMeasuresModel::saveDump(dump, kind, DEV_EUI, dir.path(), NOW);
        // Counted, not printed frame by frame: the caller reports them once.
        QCOMPARE(ConsoleCapture::lines(), QStringList());
    }

    QVERIFY2(!result.failure, qPrintable(failureText(result)));
    QCOMPARE(result.undecodableFrames, cutShort);
    QCOMPARE(result.framesWithUnknownUnits, framesWithUnknown);
    QCOMPARE(result.unknownUnitItems, unknownItems);
    QCOMPARE(result.unknownUnitCodes, codes);
    QCOMPARE(result.decodingSummary(), summary);
}

void TestSavedMeasuresModel::saveDumpMatchesLineFormatter() {
    // Many frames, across several write chunks, with values of every unit
    // from its extremes to random ones: the file must hold exactly what the
    // line parser, the decoder and the line formatter give one by one.
    const int units[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                         14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 32};
    const char* const fixedPayloads[] = {"0111010700FB", "", "01050001", "010A91 0117FFFF9C"};
    QRandomGenerator random(20240501);
    QByteArray dump("Size, Timestamp, Payload\n");
    for (int i = 0; i < 40000; ++i) {
        QByteArray payload;
        // Every tenth frame takes a fixed payload in turn: frame 9 the first, frame 19 the second,
        // frame 49 the first again.
        if (i % 10 == 9) {
            payload = fixedPayloads[i / 10 % 4];
        } else {
            QByteArray bytes;
            for (int item = 0; item < 3; ++item) {
                // Three neighbouring codes per frame: frame 0 uses entries 0 to 2, frame 7 entries
                // 21 to 23, and frame 8 starts over. The 24 here must equal the length of units.
                const int unit = units[(i * 3 + item) % 24];
                const int width = CayenneProtocolModel::getUnitByteSize(unit);
                bytes.append(static_cast<char>(i % 256)).append(static_cast<char>(unit));
                // Extremes first (all zeros, all ones, 7F.., 80.., 00..01), then random values.
                const int edge = i / 24 % 8;
                // The edge changes after 24 frames, three passes over the codes: frames 0 to 23
                // carry zeros, 24 to 47 FF bytes. Stages 5 to 7 keep the random byte, and frame
                // 192 begins again with zeros.
                for (int b = 0; b < width; ++b) {
                    const bool last = b == width - 1;
                    char v = static_cast<char>(random.bounded(256));
                    if (edge == 0 || (edge == 4 && !last))
                        v = 0;
                    else if (edge == 1)
                        v = '\xFF';
                    else if (edge == 2)
                        v = b == 0 ? '\x7F' : '\xFF';
                    else if (edge == 3)
                        v = b == 0 ? '\x80' : '\x00';
                    else if (edge == 4)
                        v = 1;
                    bytes.append(v);
                }
            }
            payload = bytes.toHex();
        }
        // Timestamps start at 814564800, in October 1995, and grow by 937 s a frame. The LL
        // suffixes keep the sum in 64 bits.
        dump += QByteArray::number(payload.size() / 2) + ", " +
                QByteArray::number(1714564800LL + i * 937LL - 900000000LL) + ", " + payload + "\n";
    }

    QByteArray expected;
    int undecodable = 0;
    int lineNumber = 0;
    for (const QByteArray& line : dump.split('\n')) {
        // The number is raised for the title and the empty last piece as well, so it stays the
        // line's place in the dump.
        const auto frame = SavedMeasuresModel::parseDumpLine(line, ++lineNumber);
        if (!frame)
            continue;
        const auto records = process_cayenne_bytes(frame->payload);
        undecodable += records ? 0 : 1;
        expected += SavedMeasuresModel::formatForTxtFiles(records.value_or(QList<CayenneFormat>{}), DEV_EUI,
                                                          frame->timestamp)
                        .toLatin1() +
                    "\r\n";
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SaveResult result = SavedMeasuresModel::saveDump(dump, BoardName::PELORN, DEV_EUI, dir.path(), NOW);
    QVERIFY2(!result.failure, qPrintable(failureText(result)));
    // The empty and cut-short payloads give a line too, so the count equals the number of frames.
    QCOMPARE(result.linesWritten, 40000);
    QCOMPARE(result.undecodableFrames, undecodable);
    const QList<QByteArray> written = readAll(result.path).split('\n');
    const QList<QByteArray> wanted = expected.split('\n');
    QCOMPARE(written.size(), wanted.size());
    // The sizes were compared first, so written[i] stays in range. QCOMPARE is reached just for a
    // line that differs, so a failure shows that line and not the whole file.
    for (int i = 0; i < wanted.size(); ++i)
        if (written[i] != wanted[i])
            QCOMPARE(written[i], wanted[i]);
}

QTEST_GUILESS_MAIN(TestSavedMeasuresModel)
#include "tst_savedMeasuresModel.moc"
