// Where ostrell-cli firmware looks for images without --programs: the
// programs folder setting (by default the user's application-data
// "programs"), then the folder next to the program. When no image file at
// all is found, it says which folders it searched.
#include "common/SimulatedBoard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString NEWER = QStringLiteral("Carvet_main_42_v1.3-0-0.bin");
// The program prints this folder in its message, so the text must agree character for character.
// Cleaning the path removes any "..", "." or doubled slash that the build may have left in the
// program's path.
const QString BUNDLED = QDir::cleanPath(QFileInfo(QStringLiteral(OSTRELL_CLI_PATH)).absolutePath() +
                                        QStringLiteral("/addOns/programs"));
} // namespace

// Each row runs the program with its settings and data folders moved into a temporary folder,
// places at most one image, and runs a check. Standard output gives the result, standard error the
// folders searched.
class TstCliFirmwareFolders : public QObject {
    Q_OBJECT

private slots:
    void folders_data() {
        QTest::addColumn<QString>("setFolder"); // "" keeps the default
        QTest::addColumn<QString>("imageIn");   // USER, SET or nothing
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("toldNoImage");
        QTest::newRow("the user's default folder")
            << ""
            << "USER" << NEWER << "Update is available: " + NEWER << false;
        QTest::newRow("a folder set in the settings")
            << "SET"
            << "SET" << NEWER << "Update is available: " + NEWER << false;
        // Finding no image is not an error for the exit status: standard output still says "Up to
        // date" and the message goes to standard error.
        QTest::newRow("no image file anywhere") << ""
                                                << ""
                                                << ""
                                                << "Up to date" << true;
        QTest::newRow("a folder set, with no image") << "SET"
                                                     << ""
                                                     << ""
                                                     << "Up to date" << true;
        // The image carries the board's own version, 1.2. A file was found, though not a newer
        // one, so the message about missing images must stay away.
        QTest::newRow("images, none newer") << ""
                                            << "USER"
                                            << "Carvet_main_42_1.2.bin"
                                            << "Up to date" << false;
    }
    void folders() {
        QFETCH(QString, setFolder);
        QFETCH(QString, imageIn);
        QFETCH(QString, image);
        QFETCH(bool, toldNoImage);
        QTemporaryDir dir;
        SimulatedBoard board({"--kind", "CARVET", "--pcb", "4.2", "--link", dir.filePath("board")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OSTRELL_VIRTUAL_PORTS", dir.filePath("board") + "=239A:800E");
        // These two variables keep the run away from the settings and programs of the user who
        // runs the tests, and make the default folder predictable.
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        const QString user = dir.filePath("data/Keldra/Ostrell/programs");
        const QString set = dir.filePath("site images");

        QProcess cli;
        cli.setProcessEnvironment(env);
        // "SET" is a marker, replaced by the folder whose name holds a space. The setting is
        // written by the program itself under the same environment, so the later check reads it
        // back from the same place.
        if (setFolder == QLatin1String("SET")) {
            cli.start(OSTRELL_CLI_PATH, {"settings", "set", "firmware/programsFolder", set});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
            QVERIFY(QDir().mkpath(set));
        }
        if (!imageIn.isEmpty()) {
            const QString folder = imageIn == QLatin1String("USER") ? user : set;
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile(folder + "/" + image).open(QIODevice::WriteOnly));
        }
        // The same QProcess serves both commands. It can start again because the first has
        // finished, and it keeps the environment set above.
        cli.start(OSTRELL_CLI_PATH, {"firmware", "check", "--port", dir.filePath("board")});
        QVERIFY(cli.waitForFinished(60000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 0);
        QTEST(QString::fromUtf8(cli.readAllStandardOutput()).trimmed(), "out");
        // The order is part of the expectation: the setting or its default first, then the folder
        // next to the program.
        const QString searched = (setFolder.isEmpty() ? user : set) + ", " + BUNDLED;
        // Comparing the search result with the flag checks both ways: the message must be there in
        // the rows that expect it and absent in the others.
        QCOMPARE(err.contains("No firmware image (.bin) was found; folders searched: " + searched),
                 toldNoImage);
        // The user's default folder is there for the technician to fill;
        // none is made where another folder is set.
        QCOMPARE(QFileInfo(user).isDir(), setFolder.isEmpty() || imageIn == QLatin1String("USER"));
    }
};

QTEST_GUILESS_MAIN(TstCliFirmwareFolders)
#include "tst_cliFirmwareFolders.moc"
