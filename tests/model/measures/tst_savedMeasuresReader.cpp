/*
 * Feeds the reader two kinds of input and compares what comes back as text. The round-trip tests
 * turn a board dump into a file, through SavedMeasuresModel or the command-line program, and read
 * that file; the others hand bytes to read() or write them to a temporary folder for readFile().
 * Input unfit as a whole surfaces as a ReadError, whose text readFailure() returns, while a single
 * unfit line lands in the counts and in badLines. A function ending in _data fills the table that
 * the slot of the same stem fetches, one run per row.
 */
#include "config/configFileUi.h"
#include "model/SavedMeasuresModel.h"
#include "model/measures/SavedMeasuresReader.h"
#include "model/measures/SavedMeasuresTestSupport.h"
#include "text/NumberText.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <cmath>

using namespace SavedMeasuresReader;

namespace {

const QString DEV_EUI = SavedMeasuresTestSupport::DEV_EUI;
// 2024-05-01 12:00:00 UTC
constexpr double T0 = 1714564800;

// Dump lines as the board sends them, "size, timestamp, payload".
QByteArray dumpLine(qint64 timestamp, const char* payload) {
    // The size is a fixed 4 whatever the payload's length (the rows below hold payloads of 2 to 20
    // bytes), so these lines do not exercise the size field.
    return "4, " + QByteArray::number(timestamp) + ", " + payload + "\n";
}

// What one series of a file holds, as a comparable text:
// "1 DEGREES_CELSIUS: 0=25.1 600=nan".
QString seriesText(const Series& s, double t0) {
    QStringList points;
    // Times are taken relative to t0 because arg() writes a double with six significant digits:
    // 1714564800 would come out as 1.71456e+09, and points minutes apart would look the same.
    // Offsets such as 600 or 1200 stay exact.
    for (size_t i = 0; i < s.times.size(); ++i)
        points.append(QStringLiteral("%1=%2").arg(s.times[i] - t0).arg(numberQText(s.values[i])));
    // Unit and points go in through one two-argument arg(), which fills both places in a single
    // pass, so a percent sign inside a unit is not taken for a place marker.
    return QStringLiteral("%1 %2: %3").arg(s.channel).arg(s.unit, points.join(QLatin1Char(' ')));
}

QStringList seriesTexts(const Measures& m, double t0 = T0) {
    QStringList texts;
    for (const Series& s : m.series)
        texts.append(seriesText(s, t0));
    return texts;
}

// Returns an empty path when the file cannot be opened or is written short, so the read that
// follows fails instead of testing half a file. The file is closed on return, which puts the bytes
// on disk before the caller opens the path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// An empty result means the file was read without a ReadError. Other exceptions are not caught
// here and fail the test on their own.
QString readFailure(const QString& path) {
    try {
        readFile(path);
    } catch (const ReadError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Ends in CR LF, and tests build on that: they append further lines directly, and
// lastLineWithoutLineEnd() cuts exactly these two bytes. Its time is T0, so its point shows as
// 0=25.1.
const QByteArray GOOD = "2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS,25.1\r\n";

} // namespace

// Saved-measures files read back: as each board kind's save writes them, as
// converted files, and what happens to lines and files that do not read.
class TestSavedMeasuresReader : public QObject {
    Q_OBJECT
private slots:
    void writtenBySave_data();
    void writtenBySave();
    void writtenByCliDecode();
    void convertedToUtf8();
    void badLines_data();
    void badLines();
    void badLinesListedUpToBound();
    void refused_data();
    void refused();
    void tooLarge();
    void lineTooLongIsCounted();
    void lastLineWithoutLineEnd();
    void time_data();
    void time();

private:
    // Shared by all slots and rows and deleted with the test object. File names must therefore
    // differ between tests, unless overwriting is intended as with refused.txt.
    QTemporaryDir dir_;
};

void TestSavedMeasuresReader::writtenBySave_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QStringList>("series");
    QTest::addColumn<qint64>("lines");

    // The heading line of the dump yields no saved line, hence 3 lines and not 4. Hex 00FB is 251
    // and is expected as 25.1; hex 1000 is 4096 and is expected as 4.096. A sentinel keeps its
    // time and becomes a nan point rather than a gap.
    QTest::newRow("pelorn: two channels, sentinel as nan")
        << BoardName::PELORN
        << QByteArray("size, timestamp, payload\n") + dumpLine(T0, "010700FB02061000") +
               dumpLine(T0 + 600, "01077FFF0206FFFF") + dumpLine(T0 + 1200, "0107FF9C02060FA0")
        << QStringList{QStringLiteral("1 DEGREES_CELSIUS: 0=25.1 600=nan 1200=-10.0"),
                       QStringLiteral("2 MILLI_AMP: 0=4.096 600=nan 1200=4.0")}
        << qint64(3);
    // The frame at 600 ends before any value, so neither series has a point there. Its line still
    // counts as read and not as bad: a line may carry no values at all.
    QTest::newRow("carvet: frequency and millimetres, a frame cut short")
        << BoardName::CARVET
        << dumpLine(T0, "01160F424002090186A0") + dumpLine(T0 + 600, "0116") +
               dumpLine(T0 + 1200, "01160F4241020900C350")
        << QStringList{QStringLiteral("1 HERTZ: 0=1000.0 1200=1000.001"),
                       QStringLiteral("2 MILLI_METER: 0=10.0 1200=5.0")}
        << qint64(3);
    // The series order is not the payload order. The third group, hex 00035B60 or 220000, is the
    // temperature of 22.0, and the last one, hex 000DBBA0 or 900000, is TiltZ at 90.0.
    QTest::newRow("sumbra: five quantities on channel 0, degree signs")
        << BoardName::SUMBRA << dumpLine(T0, "00003039FFFFFF9C00035B600000002A000DBBA0")
        << QStringList{QStringLiteral("0 TiltX(\u00B0): 0=1.2345"),
                       QStringLiteral("0 TiltY(\u00B0): 0=429496.7196"),
                       QStringLiteral("0 TiltZ(\u00B0): 0=90.0"),
                       QStringLiteral("0 Temperature(\u00B0C): 0=22.0"),
                       QStringLiteral("0 Frame number: 0=42.0")}
        << qint64(1);
}

void TestSavedMeasuresReader::writtenBySave() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, dump);
    QFETCH(QStringList, series);
    QFETCH(qint64, lines);
    const QString path = dir_.filePath(kind + QStringLiteral(".txt"));
    const SavedMeasuresModel::SaveResult saved =
        SavedMeasuresModel::saveDumpToFile(dump, kind, DEV_EUI, path);
    QVERIFY(!saved.failure);

    const Measures m = readFile(path);
    QCOMPARE(seriesTexts(m), series);
    QCOMPARE(m.devEui, DEV_EUI);
    QCOMPARE(m.lines, lines);
    // Equal to the count of all lines: whatever the save writes, the reader must accept without a
    // bad line.
    QCOMPARE(m.readLines, lines);
    QCOMPARE(m.badLineCount, qint64(0));
    QVERIFY(m.sorted);
}

void TestSavedMeasuresReader::writtenByCliDecode() {
    const QString dumpPath = writeFile(dir_.path(), QStringLiteral("cli dump.txt"),
                                       dumpLine(T0, "010700FB") + dumpLine(T0 + 600, "010700FC"));
    const QString out = dir_.filePath(QStringLiteral("cli decoded.txt"));
    QProcess cli;
    // The arguments go as a list, without a shell, so the blanks in both file names need no
    // quoting.
    cli.start(QStringLiteral(OSTRELL_CLI_PATH),
              {QStringLiteral("decode"), QStringLiteral("--kind"), QStringLiteral("pelorn"),
               QStringLiteral("--dev-eui"), DEV_EUI, dumpPath, out});
    // Also false when the program could not be started, so a wrong path fails here and not at the
    // exit code.
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(seriesTexts(readFile(out)), QStringList{QStringLiteral("1 DEGREES_CELSIUS: 0=25.1 600=25.2")});
}

void TestSavedMeasuresReader::convertedToUtf8() {
    // A Sumbra file opened and saved again by an editor: UTF-8, LF line ends, a byte-order mark.
    const QString original = dir_.filePath(QStringLiteral("sumbra original.txt"));
    QVERIFY(!SavedMeasuresModel::saveDumpToFile(dumpLine(T0, "00003039FFFFFF9C00035B600000002A000DBBA0"),
                                                BoardName::SUMBRA, DEV_EUI, original)
                 .failure);
    const QByteArray windows1252 = SavedMeasuresTestSupport::readAll(original);
    QVERIFY(windows1252.contains("\xB0"));
    // Decoding first turns the single byte B0 into the character U+00B0, which toUtf8() then
    // writes as the two bytes C2 B0. The two files thus differ in the bytes of their units but
    // must give equal series.
    QString text = QTextCodec::codecForName("windows-1252")->toUnicode(windows1252);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString converted =
        writeFile(dir_.path(), QStringLiteral("sumbra utf8.txt"), "\xEF\xBB\xBF" + text.toUtf8());

    QCOMPARE(seriesTexts(readFile(converted)), seriesTexts(readFile(original)));

    // Lines of both forms in one file still make one series per quantity.
    const QByteArray mixed = windows1252 + text.toUtf8().replace("12:00:00", "12:10:00");
    const Measures m = read(mixed);
    // Four of the five units hold a degree sign. If the two encodings were not brought to one
    // text, those four would split and 9 series would come out.
    QCOMPARE(m.series.size(), size_t(5));
    // The second half had its time moved from 12:00 to 12:10, which is the point at 600.
    QCOMPARE(seriesText(m.series[3], T0), QStringLiteral("0 Temperature(\u00B0C): 0=22.0 600=22.0"));
}

// Each line is given without its line end, since badLines() adds it and sets the line between two
// good ones. Fields and lines are counted from 1 in the expected texts.
void TestSavedMeasuresReader::badLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("why");

    QTest::newRow("empty") << QByteArray("") << QStringLiteral("empty line");
    QTest::newRow("dump line") << QByteArray("4, 1714564800, 010700FB")
                               << QStringLiteral("fewer than five fields (time, NA, NA, NA, DevEUI)");
    QTest::newRow("local time form")
        << QByteArray("2024-05-01T12:00:00Z,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS,1.0")
        << QStringLiteral("the time \"2024-05-01T12:00:00Z\" is not of the form 2024-05-01 12:00:00+0000");
    // Right in form but no day of the calendar, so checking the digits alone would let it through.
    QTest::newRow("30 February")
        << QByteArray("2024-02-30 12:00:00+0000,NA,NA,NA,0011223344556677")
        << QStringLiteral(
               "the time \"2024-02-30 12:00:00+0000\" is not of the form 2024-05-01 12:00:00+0000");
    QTest::newRow("not NA") << QByteArray("2024-05-01 12:00:00+0000,NA,12,NA,0011223344556677")
                            << QStringLiteral("field 3 is \"12\", not NA");
    QTest::newRow("unit without value")
        << QByteArray("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS")
        << QStringLiteral("the values are not in threes (channel, unit, value)");
    // The first number past the permitted range of 0 to 255.
    QTest::newRow("channel 256") << QByteArray(
                                        "2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,256,PERCENT,1.0")
                                 << QStringLiteral("the channel \"256\" is not a number from 0 to 255");
    QTest::newRow("empty unit") << QByteArray("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,1,,1.0")
                                << QStringLiteral("the unit \"\" of channel 1 is not a unit");
    // A real comma would split the value into one more field, and the line would then be refused
    // for not being in threes.
    QTest::newRow("decimal comma") << QByteArray(
                                          "2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,1,PERCENT,1;5")
                                   << QStringLiteral("the value \"1;5\" of channel 1 is not a number");
    // Infinity is refused, whereas a nan value does come back in writtenBySave().
    QTest::newRow("inf") << QByteArray("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,1,PERCENT,inf")
                         << QStringLiteral("the value \"inf\" of channel 1 is not a number");
    // The first item is good by itself. It must not reach a series before the whole line has
    // passed, or 30.0 would show up as a second point at 0.
    QTest::newRow("second item bad, first not kept")
        << QByteArray(
               "2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS,30.0,2,MILLI_AMP,x")
        << QStringLiteral("the value \"x\" of channel 2 is not a number");
    // The comma after the escape matters: a hex escape takes in every hex digit that follows, so a
    // letter from A to F there would change the byte.
    QTest::newRow("control character shown as ?")
        << QByteArray("2024-05-01 12:00:00+0000,N\x01,NA,NA,0011223344556677")
        << QStringLiteral("field 2 is \"N?\", not NA");
}

void TestSavedMeasuresReader::badLines() {
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    const QByteArray after = "2024-05-01 12:20:00+0000,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS,25.3\r\n";
    // The good lines on both sides show that reading goes on after the bad one, with numbering
    // intact.
    const Measures m = read(GOOD + line + "\r\n" + after);

    QCOMPARE(m.lines, qint64(3));
    QCOMPARE(m.readLines, qint64(2));
    QCOMPARE(m.badLineCount, qint64(1));
    QCOMPARE(m.badLines.size(), size_t(1));
    QCOMPARE(m.badLines[0].number, qint64(2));
    QCOMPARE(m.badLines[0].why, why);
    // Nothing of the bad line is kept.
    QCOMPARE(seriesTexts(m), QStringList{QStringLiteral("1 DEGREES_CELSIUS: 0=25.1 1200=25.3")});
}

void TestSavedMeasuresReader::badLinesListedUpToBound() {
    QByteArray text = GOOD;
    for (int i = 0; i < MAX_LISTED_BAD_LINES + 5; ++i)
        text += "garbage\r\n";
    const Measures m = read(text);
    QCOMPARE(m.badLineCount, qint64(MAX_LISTED_BAD_LINES + 5));
    QCOMPARE(m.badLines.size(), size_t(MAX_LISTED_BAD_LINES));
    QCOMPARE(m.badLines.back().number, qint64(MAX_LISTED_BAD_LINES + 1));
}

void TestSavedMeasuresReader::refused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty") << QByteArray() << EMPTY_FILE_TEXT;
    QTest::newRow("a dump text") << QByteArray("size, timestamp, payload\n4, 1714564800, 010700FB\n")
                                 << NOT_MEASURES_TEXT;
    // The length of 16 is given because the bytes contain zeros; without it the array would end at
    // the first zero, after 8 bytes.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << NOT_MEASURES_TEXT;
    // Not empty, yet without a single line that reads. One readable line is enough for a file to
    // be accepted, as badLinesListedUpToBound() shows.
    QTest::newRow("line ends only") << QByteArray("\r\n\r\n") << NOT_MEASURES_TEXT;
}

void TestSavedMeasuresReader::refused() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QCOMPARE(readFailure(writeFile(dir_.path(), QStringLiteral("refused.txt"), content)), why);
}

void TestSavedMeasuresReader::tooLarge() {
    // Sparse: the size is what is refused, before anything is read.
    const QString path = dir_.filePath(QStringLiteral("large.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    QVERIFY(file.resize(MAX_FILE_BYTES + 1));
    file.close();
    QCOMPARE(readFailure(path), TOO_LARGE_TEXT.arg(1024).arg(1024));
    QCOMPARE(readFailure(dir_.filePath(QStringLiteral("missing.txt"))),
             CANNOT_OPEN_TEXT.arg(QStringLiteral("No such file or directory")));
}

void TestSavedMeasuresReader::lineTooLongIsCounted() {
    const QByteArray longLine(5 * 1024 * 1024, 'a'); // spans pieces of the streamed read
    const QString path = writeFile(dir_.path(), QStringLiteral("long.txt"), GOOD + longLine + "\r\n" + GOOD);
    const Measures m = readFile(path);
    QCOMPARE(m.lines, qint64(3));
    // The line after the long one is read again, so skipping must stop at the line end. The two
    // good lines have the same time, and both count.
    QCOMPARE(m.readLines, qint64(2));
    QCOMPARE(m.badLines.size(), size_t(1));
    QCOMPARE(m.badLines[0].number, qint64(2));
    QCOMPARE(m.badLines[0].why, QStringLiteral("longer than %1 bytes").arg(MAX_LINE_BYTES));
}

void TestSavedMeasuresReader::lastLineWithoutLineEnd() {
    const Measures m = read(GOOD + GOOD.left(GOOD.size() - 2));
    QCOMPARE(m.lines, qint64(2));
    QCOMPARE(m.readLines, qint64(2));
}

void TestSavedMeasuresReader::time_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("seconds");
    QTest::newRow("epoch") << QByteArray("1970-01-01 00:00:00+0000") << true << 0.0;
    QTest::newRow("utc") << QByteArray("2024-05-01 12:00:00+0000") << true << T0;
    QTest::newRow("offset") << QByteArray("2024-05-01 14:00:00+0200") << true << T0;
    // The offset is subtracted: 10:30 less minus 1:30 is 12:00 UTC.
    QTest::newRow("offset with colon") << QByteArray("2024-05-01 10:30:00-01:30") << true << T0;
    QTest::newRow("leap day") << QByteArray("2024-02-29 00:00:00+0000") << true << 1709164800.0;
    QTest::newRow("no leap day") << QByteArray("2023-02-29 00:00:00+0000") << false << 0.0;
    QTest::newRow("hour 24") << QByteArray("2024-05-01 24:00:00+0000") << false << 0.0;
    QTest::newRow("no offset") << QByteArray("2024-05-01 12:00:00") << false << 0.0;
    // Has the right length, but a number parser that accepts a sign would read "+0" as 0 seconds.
    QTest::newRow("sign in digits") << QByteArray("2024-05-01 12:00:+0+0000") << false << 0.0;
}

void TestSavedMeasuresReader::time() {
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(double, seconds);
    // Starts at a value no row expects, so the epoch row's 0.0 proves that parseTime() wrote it.
    double got = -1;
    QCOMPARE(parseTime(std::string_view(text.constData(), text.size()), &got), ok);
    if (ok)
        QCOMPARE(got, seconds);
}

QTEST_GUILESS_MAIN(TestSavedMeasuresReader)
#include "tst_savedMeasuresReader.moc"
