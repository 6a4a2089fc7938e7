// ostrell-cli's calibration commands, the real program on real files: a
// workbook by libxlsxwriter, certificates by Ghostscript.
#include "common/CalibrationFiles.h"
#include "common/SimulatedBoard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The two streams are kept apart so that a test can require a refusal to reach standard error
// while standard output stays empty.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end, giving it up to 60 seconds, and reads both streams only afterwards,
// so the caller gets the finished output and never a part of it.
Run cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(OSTRELL_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Empty parts are dropped so that the newline ending the output adds no entry; the tests compare
// exact line counts and whole lists.
QStringList outLines(const Run& r) {
    return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
}
} // namespace

class TestCliCalibration : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString file(const QString& name) const { return dir.filePath(name); }

private slots:
    // Builds the one folder the tests read: two gauges in column B with row 3 left blank between
    // them, one entered as a number and one as text. The certificate is found by the cell's value
    // as a file name, so the numeric cell 1234.0 must lead to 1234.pdf, without a decimal part.
    void initTestCase() {
        QVERIFY(writeWorkbookXlsxwriter(file("idInclino.xlsx"), {{"B2", 1234.0}, {"B4", "G-3"}}));
        QVERIFY(QDir(dir.path()).mkdir("Calibration Fissuro"));
        // The two certificates differ in how they are written: "50mm" has no space and must read
        // as 50, "100,0 mm" has a decimal comma and a space and must read as 100. The second also
        // has a negative first value.
        QVERIFY(writeCertificatePs2pdf(file("Calibration Fissuro/1234.pdf"),
                                       certificateLines("21.3", "2.5", "50mm")));
        QVERIFY(writeCertificatePs2pdf(file("Calibration Fissuro/G-3.pdf"),
                                       certificateLines("-1.5", "0.0125", "100,0 mm")));
    }

    void templateWrittenOnce() {
        QTemporaryDir empty;
        const QString path = QDir(empty.path()).filePath("idInclino.xlsx");
        const Run first = cli({"calibration", "template", "--dir", empty.path()});
        QCOMPARE(first.status, 0);
        QCOMPARE(outLines(first), QStringList{QDir::toNativeSeparators(path)});
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();

        // The same command on a folder that now holds the file must fail and leave it as it was.
        const Run second = cli({"calibration", "template", "--dir", empty.path()});
        QCOMPARE(second.status, 1);
        QVERIFY2(second.err.contains("exists already"), second.err);
        // The first readAll left the position at the end of the file, so without this seek the
        // second read would return nothing.
        written.seek(0);
        QCOMPARE(written.readAll(), bytes);
    }

    void records_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("writes");
        // Cell B2 gives channel 1 and B4 gives channel 3. A CARVET takes two records for each
        // channel, one with the equation and one without.
        QTest::newRow("CARVET")
            << "CARVET"
            << QStringList{"write config sensors: 253 1 2 22 0 0 5 9 0.0 50 2.5 21.3 1650.0 2700.0",
                           "write config sensors: 253 1 2 4 0 0 3 7",
                           "write config sensors: 253 3 2 22 0 0 5 9 0.0 100 0.0125 -1.5 "
                           "1650.0 2700.0",
                           "write config sensors: 253 3 2 4 0 0 3 7"};
        // The analog editor takes the first record of a channel.
        QTest::newRow("PELORN") << "PELORN"
                                << QStringList{
                                       "write config sensors: 253 1 2 22 0 0 5 9 0.0 50 2.5 21.3",
                                       "write config sensors: 253 3 2 22 0 0 5 9 0.0 100 0.0125 -1.5"};
    }
    void records() {
        QFETCH(QString, kind);
        QFETCH(QStringList, writes);
        // The kind is passed in lower case, while the rows name it in upper case, so this also
        // checks that --kind ignores case.
        const Run r = cli({"calibration", "records", "--dir", dir.path(), "--kind", kind.toLower()});
        QVERIFY2(r.status == 0 && r.err.isEmpty(), r.err);
        const QStringList lines = outLines(r);
        // Four JSON records come first whatever the kind, then the write commands. PELORN
        // therefore gives 4 + 2 = 6 lines and CARVET 4 + 4 = 8.
        QCOMPARE(lines.size(), 4 + writes.size());
        QList<int> configNumbers;
        for (const QString& line : lines.mid(0, 4))
            configNumbers.append(
                QJsonDocument::fromJson(line.toUtf8()).object().value("configNumber").toInt());
        // Each row of the workbook owns two numbers, even a blank one: B2 has 0 and 1, the empty
        // B3 leaves out 2 and 3, and B4 has 4 and 5.
        QCOMPARE(configNumbers, (QList<int>{0, 1, 4, 5}));
        const QJsonObject first = QJsonDocument::fromJson(lines.at(0).toUtf8()).object();
        QCOMPARE(first.value("equation").toObject(),
                 (QJsonObject{{"a", 0.0}, {"b", 50.0}, {"c", 2.5}, {"d", 21.3}}));
        QCOMPARE(first.value("category").toInt(), 1);
        QCOMPARE(lines.mid(4), writes);
    }

    // EMPTY, FULL and MISSING stand for folders whose paths are known only while the test runs;
    // refusals() puts the real paths in. A wrong kind exits with 2, missing input with 1.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no workbook") << QStringList{"--kind", "CARVET", "--dir", "EMPTY"} << 1
                                     << "no workbook ";
        QTest::newRow("kind without crack meters")
            << QStringList{"--kind", "SUMBRA", "--dir", "FULL"} << 2 << "--kind must be CARVET or PELORN";
        QTest::newRow("certificate missing")
            << QStringList{"--kind", "CARVET", "--dir", "MISSING"} << 1
            << "Calibration certificate missing or unreadable, nothing imported: "
               "gauge 1234 (no file ";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QTemporaryDir empty;
        // This folder gets the workbook without its certificates, which is the MISSING case; the
        // bare one has neither.
        QFile::copy(file("idInclino.xlsx"), QDir(empty.path()).filePath("idInclino.xlsx"));
        QTemporaryDir bare;
        args.replaceInStrings("EMPTY", bare.path())
            .replaceInStrings("FULL", dir.path())
            .replaceInStrings("MISSING", empty.path());
        const Run r = cli(QStringList{"calibration", "records"} + args);
        QTEST(r.status, "status");
        QFETCH(QString, message);
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err);
        // A refusal must not leave partial records on standard output.
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_MAIN(TestCliCalibration)
#include "tst_cliCalibration.moc"
