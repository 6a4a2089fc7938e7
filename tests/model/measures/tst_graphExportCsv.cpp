// The live graph's CSV as a spreadsheet reads it: the byte-order mark that
// keeps a unit such as °C intact, the facts of the run, the UTC time of each
// point beside its seconds.
#include "model/measures/GraphExport.h"

#include <QTimeZone>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {
// Joined to the front of each expected text, so a missing or misplaced mark fails the
// byte-for-byte comparison.
const QByteArray BOM = QByteArrayLiteral("\xEF\xBB\xBF");

// Only the unit and the start vary between tests. The braces fill RunFacts by position, and its
// first three values are all texts, so a change in the order of its fields could swap them without
// a compile error.
GraphExport::RunFacts facts(const QString& unit, const QDateTime& start) {
    return {QStringLiteral("CARVET"), QStringLiteral("0011223344556677"), QStringLiteral("channel 2"), start,
            unit};
}
} // namespace

class TstGraphExportCsv : public QObject {
    Q_OBJECT

private slots:
    void csv_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QByteArray>("expected");
        const QDateTime utc(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
        // The second point lies 1.25 s after a 12:00:00.000 start, hence 12:00:01.250, and its NaN
        // value is expected as the word nan.
        const QByteArray points = "2024-05-01 12:00:00.000,0.0,21.5,°C\r\n"
                                  "2024-05-01 12:00:01.250,1.25,nan,°C\r\n";
        QTest::newRow("degrees Celsius, as UTF-8 behind a byte-order mark")
            << QStringLiteral("°C") << utc
            << BOM +
                   "Board: CARVET\r\nDevEUI: 0011223344556677\r\nChannel: channel 2 (°C)\r\n"
                   "Start (UTC): 2024-05-01 12:00:00.000\r\ntime (UTC),time (s),value,unit\r\n" +
                   points;
        // A start taken in another zone is written in UTC.
        QTest::newRow("start in a zone two hours ahead")
            << QStringLiteral("°C") << QDateTime(QDate(2024, 5, 1), QTime(14, 0, 0), Qt::OffsetFromUTC, 7200)
            << BOM +
                   "Board: CARVET\r\nDevEUI: 0011223344556677\r\nChannel: channel 2 (°C)\r\n"
                   "Start (UTC): 2024-05-01 12:00:00.000\r\ntime (UTC),time (s),value,unit\r\n" +
                   points;
        // A comma inside a cell needs quotes around the whole cell. The Channel line is one cell,
        // so its quotes open before the word Channel, while in the point rows just the unit is
        // quoted.
        QTest::newRow("unit with a comma is quoted")
            << QStringLiteral("m,s") << utc
            << BOM + "Board: CARVET\r\nDevEUI: 0011223344556677\r\n\"Channel: channel 2 (m,s)\"\r\n"
                     "Start (UTC): 2024-05-01 12:00:00.000\r\ntime (UTC),time (s),value,unit\r\n"
                     "2024-05-01 12:00:00.000,0.0,21.5,\"m,s\"\r\n"
                     "2024-05-01 12:00:01.250,1.25,nan,\"m,s\"\r\n";
        // A null unit drops the parentheses after the channel but keeps the fourth column, so the
        // point rows end in a comma.
        QTest::newRow("no unit")
            << QString() << utc
            << BOM + "Board: CARVET\r\nDevEUI: 0011223344556677\r\nChannel: channel 2\r\n"
                     "Start (UTC): 2024-05-01 12:00:00.000\r\ntime (UTC),time (s),value,unit\r\n"
                     "2024-05-01 12:00:00.000,0.0,21.5,\r\n"
                     "2024-05-01 12:00:01.250,1.25,nan,\r\n";
    }
    void csv() {
        QFETCH(QString, unit);
        QFETCH(QDateTime, start);
        QFETCH(QByteArray, expected);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Times and values are parallel lists: 0.0 goes with 21.5 and 1.25 with NaN.
        const QByteArray written = GraphExport::csv(facts(unit, start), {0.0, 1.25}, {21.5, nan});
        QCOMPARE(written, expected);
        // What a reader that honours the mark gets back.
        QVERIFY(QString::fromUtf8(written).contains(QStringLiteral("(%1)").arg(unit)) || unit.isEmpty());
    }

    void title_namesBoardChannelAndUtcStart() {
        // 14:03:09 at an offset of 7200 s is 12:03:09 UTC, the time the title must show.
        const QDateTime start(QDate(2024, 5, 1), QTime(14, 3, 9), Qt::OffsetFromUTC, 7200);
        QCOMPARE(GraphExport::title(facts(QStringLiteral("°C"), start)),
                 QStringLiteral("CARVET 0011223344556677, channel 2, started 2024-05-01 12:03:09 UTC"));
    }

    void unwritableFolder_saysWhy() {
        QTemporaryDir dir;
        // The scratch folder exists but its subfolder does not, so the write must fail with
        // GraphExportError and leave no file.
        const QString path = dir.filePath(QStringLiteral("missing/run.csv"));
        QVERIFY_EXCEPTION_THROWN(
            GraphExport::writeCsv(path, facts(QStringLiteral("°C"), QDateTime()), {1.0}, {2.0}),
            GraphExportError);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TstGraphExportCsv)
#include "tst_graphExportCsv.moc"
