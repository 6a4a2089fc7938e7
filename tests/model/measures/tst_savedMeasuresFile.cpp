/*
 * Saves small flash dumps into scratch folders and checks what is left on disk as well as what the
 * returned SaveResult says. Most tests go through saveDump, which builds the file name from a time
 * and a DevEUI; one uses saveDumpToFile, which takes the path itself. A failure comes back as a
 * stored exception in the result, which the tests rethrow or turn into text. The fixed NOW and
 * DEV_EUI make the names predictable, so folder listings can be compared whole.
 */
#include "config/configFileUi.h"
#include "model/SavedMeasuresModel.h"
#include "model/link/SerialErrors.h"
#include "model/measures/SavedMeasuresFile.h"
#include "model/measures/SavedMeasuresTestSupport.h"

#include <QDir>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace SavedMeasuresModel;
using namespace SavedMeasuresTestSupport;

namespace {

// Follows from NOW and DEV_EUI, the arguments the failing saves are given, so it must change along
// with them.
const QString RAW_NAME = QStringLiteral("2024-05-01 14h03m09s - 0011223344556677 - raw dump.txt");

// Hidden entries are listed too, so a leftover hidden file would show. Names come back sorted,
// which lets the tests compare the list as it stands.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

} // namespace

// The file of a save: its name, replacing an earlier one, the folder made
// when missing, and the dump kept when the file cannot be made.
class TestSavedMeasuresFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void fileName();

    void saveDumpFailure_data();
    void saveDumpFailure();
    void saveDumpOverwrites();
    void saveDumpFailureKeepsExistingFile();
    void saveDumpToMissingFolder_data();
    void saveDumpToMissingFolder();
    void saveDumpUnwritableFolderKeepsDumpInTemporaryFolder();
    void saveDumpToFileKeepsNothing();
};

void TestSavedMeasuresFile::initTestCase() {
    // Files that cannot be made are expected here; their console lines are noise.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*.warning=false"));
}

// Slash, backslash and colon each become an underscore while dots stay: ../..\x:y turns into
// .._.._x_y.
void TestSavedMeasuresFile::fileName() {
    QCOMPARE(SavedMeasuresFile::fileName(NOW, DEV_EUI), FILE_NAME);
    const QDateTime morning(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
    QCOMPARE(SavedMeasuresFile::fileName(morning, QStringLiteral("A1")),
             QStringLiteral("2025-01-02 03h04m05s - A1.txt"));
    // A DevEUI from the board can never lead the file out of its folder.
    QCOMPARE(SavedMeasuresFile::fileName(morning, QStringLiteral("../..\\x:y")),
             QStringLiteral("2025-01-02 03h04m05s - .._.._x_y.txt"));
}

void TestSavedMeasuresFile::saveDumpFailure_data() {
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QString>("where");

    QTest::newRow("first frame malformed") << QByteArray("Size, Timestamp, Payload\n4, x1, 010700FB\n")
                                           << QStringLiteral("Flash dump line 2: the timestamp");
    QTest::newRow("after good frames") << QByteArray("4, 0, 010700FB\n4, 0, 010700FB\n4, 0, 0107G0\n")
                                       << QStringLiteral("Flash dump line 3: the payload");
    // Enough good lines that the file has been started when the fault comes.
    QByteArray large;
    for (int i = 0; i < 30000; ++i)
        large += "4, 1714564800, 010700FB\n";
    large += "4.5, 0, 010700FB\n";
    QTest::newRow("after the first megabyte") << large << QStringLiteral("Flash dump line 30001: the size");
}

void TestSavedMeasuresFile::saveDumpFailure() {
    QFETCH(QByteArray, dump);
    QFETCH(QString, where);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SaveResult result = SavedMeasuresModel::saveDump(dump, BoardName::PELORN, DEV_EUI, dir.path(), NOW);

    // Comes before the rethrow, since std::rethrow_exception must not be given a null pointer.
    QVERIFY(result.failure);
    QVERIFY_EXCEPTION_THROWN(std::rethrow_exception(result.failure), ProtocolError);
    QVERIFY2(failureText(result).startsWith(where), qPrintable(failureText(result)));
    QVERIFY(result.path.isEmpty());
    // No decoded file, but the dump read is kept beside where it would be.
    QCOMPARE(entries(dir.path()), QStringList{RAW_NAME});
    QCOMPARE(result.rawDumpPath, QDir::toNativeSeparators(QDir(dir.path()).filePath(RAW_NAME)));
    QCOMPARE(readAll(result.rawDumpPath), dump);
}

void TestSavedMeasuresFile::saveDumpOverwrites() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir(dir.path()).filePath(FILE_NAME);
    {
        // The block closes the old file, and so flushes it, before the save. Its 4096 bytes are
        // far longer than the 75 of the new line, so a save that did not truncate would leave a
        // tail of x.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }

    const SaveResult result =
        SavedMeasuresModel::saveDump("4, 0, 010700FB\n", BoardName::CARVET, DEV_EUI, dir.path(), NOW);

    QCOMPARE(result.linesWritten, 1);
    QCOMPARE(readAll(path),
             QByteArray("1970-01-01 00:00:00+0000,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS,25.1\r\n"));
}

void TestSavedMeasuresFile::saveDumpFailureKeepsExistingFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir(dir.path()).filePath(FILE_NAME);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier save\r\n");
    }

    // The second payload, 0107F, has an odd number of hex digits, so the save fails after one good
    // frame.
    const SaveResult result = SavedMeasuresModel::saveDump("4, 0, 010700FB\n4, 0, 0107F\n", BoardName::PELORN,
                                                           DEV_EUI, dir.path(), NOW);

    QVERIFY_EXCEPTION_THROWN(std::rethrow_exception(result.failure), ProtocolError);
    QCOMPARE(readAll(path), QByteArray("earlier save\r\n"));
    // The raw dump sorts first: after the DevEUI its name goes on with a space, which comes before
    // the dot of .txt.
    QCOMPARE(entries(dir.path()), (QStringList{RAW_NAME, FILE_NAME}));
}

void TestSavedMeasuresFile::saveDumpToMissingFolder_data() {
    QTest::addColumn<QString>("missing"); // under the scratch folder
    QTest::newRow("one level") << QStringLiteral("Downloads");
    QTest::newRow("several levels") << QStringLiteral("home/technician/Downloads");
}

void TestSavedMeasuresFile::saveDumpToMissingFolder() {
    QFETCH(QString, missing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir(dir.path()).filePath(missing);

    // Nothing to save needs no folder.
    QVERIFY(SavedMeasuresModel::saveDump("errorCode: 0\n", BoardName::PELORN, DEV_EUI, folder, NOW)
                .path.isEmpty());
    // Not even the first level of the missing path may exist at this point, or folderCreated below
    // would prove nothing.
    QVERIFY(entries(dir.path()).isEmpty());

    const SaveResult result =
        SavedMeasuresModel::saveDump("4, 0, 010700FB\n", BoardName::PELORN, DEV_EUI, folder, NOW);

    QVERIFY2(!result.failure, qPrintable(failureText(result)));
    QVERIFY(result.folderCreated);
    QCOMPARE(result.path, QDir::toNativeSeparators(QDir(folder).filePath(FILE_NAME)));
    QCOMPARE(readAll(result.path),
             QByteArray("1970-01-01 00:00:00+0000,NA,NA,NA,0011223344556677,1,DEGREES_CELSIUS,25.1\r\n"));
    QVERIFY(result.rawDumpPath.isEmpty());
}

void TestSavedMeasuresFile::saveDumpUnwritableFolderKeepsDumpInTemporaryFolder() {
    // A plain file where the folder should be: neither the file nor the kept
    // dump can go there, so the dump goes to the temporary folder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("Downloads"));
    QFile plain(notAFolder);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QByteArray dump("Size, Timestamp, Payload\n4, 1714564800, 010700FB\nerrorCode: 0\n");

    const SaveResult result = SavedMeasuresModel::saveDump(dump, BoardName::PELORN, DEV_EUI, notAFolder, NOW);

    QVERIFY(result.failure);
    QVERIFY2(failureText(result).startsWith(QStringLiteral("Cannot create the folder")),
             qPrintable(failureText(result)));
    QVERIFY(result.path.isEmpty());
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Downloads")});
    QVERIFY(!result.rawDumpPath.isEmpty());
    const QFileInfo kept(QDir::fromNativeSeparators(result.rawDumpPath));
    // The kept dump lies outside dir, so QTemporaryDir does not remove it. The guard is set before
    // the checks that follow because a failing QVERIFY or QCOMPARE returns from the function at
    // once.
    const auto removeKept = qScopeGuard([&] { QFile::remove(kept.filePath()); });
    QCOMPARE(kept.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QVERIFY2(kept.fileName().startsWith(QStringLiteral("ostrell-raw-dump-")), qPrintable(kept.fileName()));
    QCOMPARE(readAll(kept.filePath()), dump);

    // Two failed saves never meet in the temporary folder.
    const SaveResult again = SavedMeasuresModel::saveDump(dump, BoardName::PELORN, DEV_EUI, notAFolder, NOW);
    const auto removeAgain =
        qScopeGuard([&] { QFile::remove(QDir::fromNativeSeparators(again.rawDumpPath)); });
    QVERIFY(!again.rawDumpPath.isEmpty());
    // Both saves had the same time and DevEUI, so those alone cannot make the name unique. The
    // first file must still hold its dump afterwards.
    QVERIFY(again.rawDumpPath != result.rawDumpPath);
    QCOMPARE(readAll(kept.filePath()), dump);
}

void TestSavedMeasuresFile::saveDumpToFileKeepsNothing() {
    // The dump is a file already: a failure reports, and nothing is copied.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder gone does not exist, and unlike saveDump this call must not create it: the
    // scratch folder is still empty at the end.
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("gone/out.txt"));

    const SaveResult result =
        SavedMeasuresModel::saveDumpToFile("4, 0, 010700FB\n", BoardName::PELORN, DEV_EUI, missing);

    QVERIFY(result.failure);
    QVERIFY2(failureText(result).startsWith(QStringLiteral("Cannot create the file")),
             qPrintable(failureText(result)));
    QVERIFY(result.rawDumpPath.isEmpty());
    QVERIFY(entries(dir.path()).isEmpty());
}

// Runs without a GUI application. The .moc include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSavedMeasuresFile)
#include "tst_savedMeasuresFile.moc"
