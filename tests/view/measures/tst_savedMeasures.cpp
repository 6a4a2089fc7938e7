// The Saved measures page in the main window against a simulated board: the
// file a flash dump gives (read back from the folder, made when missing), its
// messages, failures that leave no file but keep the dump read, a board that
// does not answer, the buttons and progress while a dump arrives, the folder
// choice, and Erase data.

#include "common/SimulatedBoard.h"
#include "view/SavedMeasuresView.h"
#include "view/ShellFixture.h"
#include "view/shell/OstrellApplication.h"
#include "viewModel/SavedMeasuresViewModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {
const QString SAVED = QStringLiteral("Data saved correctly");
const QString NOTHING_TO_SAVE = QStringLiteral("There is no data to save");
const QString ERASED = QStringLiteral("Erased flash correctly");
const QString DEV_EUI = QStringLiteral("0011223344556677");
const QString SUMBRA_USB = QStringLiteral("239A:800A");
// 2024-05-01 12:00:00 UTC
const QString MAY_FIRST = QStringLiteral("2024-05-01 12:00:00+0000,NA,NA,NA,0011223344556677");

struct BoardKind {
    QStringList arguments;
    QString usb;
};
BoardKind pelorn() {
    return {{}, PELORN_USB};
}
BoardKind sumbra() {
    return {{"--kind", "SUMBRA", "--pcb", "5.0"}, SUMBRA_USB};
}

// A connected board whose dump is made of the given lines; files go to a
// scratch folder chosen as if through the folder chooser.
struct SavedMeasuresPage {
    SimulatedBoard board;
    std::unique_ptr<Shell> shell;
    QTemporaryDir folder;
    QStringList messages; // queued by the page, in order

    explicit SavedMeasuresPage(const BoardKind& kind = pelorn(), const QStringList& extraArguments = {})
        : board(kind.arguments + extraArguments) {
        setVirtualPorts({board.virtualPortEntry(kind.usb)});
        shell = std::make_unique<Shell>();
        shell->model.serial.setPauseAfterExchange(0);
        QObject::connect(&vm(), &SavedMeasuresViewModel::signal_DebugText, &vm(),
                         [this](const QString& text) { messages << text; });
        shell->clickConnect();
        view().applyChosenFolder(folder.path());
    }

    SavedMeasuresView& view() { return shell->view.savedMeasuresView(); }
    SavedMeasuresViewModel& vm() { return view().viewModel(); }
    QPushButton* readButton() { return shell->widget<QPushButton>("pushButton_4"); }
    QPushButton* eraseButton() { return shell->widget<QPushButton>("pushButton_5"); }
    QPushButton* cancelButton() { return shell->widget<QPushButton>("pushButton_CancelRead"); }
    QTextEdit* locationField() { return shell->widget<QTextEdit>("textEdit"); }

    void setDump(const QStringList& escapedLines) {
        board.control("dump-clear");
        for (const QString& line : escapedLines)
            board.control("dump-line " + line);
    }
    // Presses a button and waits until its task has ended.
    bool runTask(QPushButton* button) {
        button->click();
        return QTest::qWaitFor([&] { return !vm().taskRunning(); }, 10000);
    }
    QStringList savedFiles() { return QDir(folder.path()).entryList({"*.txt"}, QDir::Files); }
    int savedLines(const QString& name) {
        QFile file(QDir(folder.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : -1;
    }
    QStringList commandsLike(const QString& command) { return board.receivedCommands().filter(command); }
};

} // namespace

class TstSavedMeasures : public QObject {
    Q_OBJECT

private slots:
    void init() { setVirtualPorts({}); }

    void readData_data() {
        QTest::addColumn<bool>("isSumbra");
        QTest::addColumn<QStringList>("dump"); // escaped for the simulator
        QTest::addColumn<QStringList>("fileLines");
        QTest::addColumn<QString>("message");
        QTest::newRow("title line, then two frames")
            << false << QStringList{"size, time, payload", "4, 1714564800, 010700FB", "4, 0, 02061000"}
            << QStringList{MAY_FIRST + ",1,DEGREES_CELSIUS,25.1",
                           "1970-01-01 00:00:00+0000,NA,NA,NA,0011223344556677,2,MILLI_AMP,4.096"}
            << SAVED;
        QTest::newRow("no frame line") << false << QStringList{} << QStringList{} << NOTHING_TO_SAVE;
        QTest::newRow("payload with spaces between bytes")
            << false << QStringList{"4, 1714564800, 01 07 00 FB"}
            << QStringList{MAY_FIRST + ",1,DEGREES_CELSIUS,25.1"} << SAVED;
        QTest::newRow("payload of letters only is a title")
            << false << QStringList{"2, 1714564800, abcd", "4, 1714564800, 010700fb"}
            << QStringList{MAY_FIRST + ",1,DEGREES_CELSIUS,25.1"} << SAVED;
        QTest::newRow("empty payload")
            << false << QStringList{"0, 1714564800,\\x20"} << QStringList{MAY_FIRST} << SAVED;
        // The frame's time is kept even though its values are lost.
        QTest::newRow("cut-short payload keeps its line")
            << false << QStringList{"5, 1714564800, 010700FB02", "4, 1714564800, 010700FB"}
            << QStringList{MAY_FIRST, MAY_FIRST + ",1,DEGREES_CELSIUS,25.1"} << SAVED;
        QTest::newRow("Sumbra frame")
            << true << QStringList{"20, 1714564800, 00003039 FFFFFF9C 00035B60 0000002A 000DBBA0"}
            << QStringList{MAY_FIRST + ",0,TiltX(°),1.2345,0,TiltY(°),429496.7196,0,TiltZ(°),90.0,"
                                       "0,Temperature(°C),22.0,0,Frame number,42.0"}
            << SAVED;
        QTest::newRow("Sumbra temperature just below a half")
            << true << QStringList{"20, 1714564800, 00003039000030390003943600000001000DBBA0"}
            << QStringList{MAY_FIRST + ",0,TiltX(°),1.2345,0,TiltY(°),1.2345,0,TiltZ(°),90.0,"
                                       "0,Temperature(°C),23.45,0,Frame number,1.0"}
            << SAVED;
    }
    void readData() {
        QFETCH(bool, isSumbra);
        QFETCH(QStringList, dump);
        QFETCH(QStringList, fileLines);
        QFETCH(QString, message);
        SavedMeasuresPage page(isSumbra ? sumbra() : pelorn());
        page.setDump(dump);

        QVERIFY(page.runTask(page.readButton()));

        QCOMPARE(page.messages, QStringList{message});
        const QStringList files = page.savedFiles();
        if (fileLines.isEmpty()) {
            QVERIFY2(files.isEmpty(), qPrintable(files.join(", ")));
            return;
        }
        QCOMPARE(files.size(), 1);
        static const QRegularExpression name(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}h\\d{2}m\\d{2}s - 0011223344556677\\.txt$"));
        QVERIFY2(name.match(files.first()).hasMatch(), qPrintable(files.first()));
        QFile file(QDir(page.folder.path()).filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Windows-1252, where the degree sign is the byte B0, as in Latin-1.
        QCOMPARE(file.readAll(), (fileLines.join("\r\n") + "\r\n").toLatin1());
    }

    // The save stops without a file; the failure handler reports it, then the
    // page says where the dump read was kept (beside the file, or in the
    // temporary folder when the folder takes nothing), and the buttons come back.
    void readDataFailure_data() {
        QTest::addColumn<QString>("dumpLine");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<QString>("failure");
        QTest::newRow("timestamp not a number")
            << "4, 17x4, 010700FB" << false << "Flash dump line 2: the timestamp";
        QTest::newRow("odd number of hex digits")
            << "4, 1714564800, 010700F" << false << "Flash dump line 2: the payload";
        QTest::newRow("payload not hexadecimal")
            << "4, 1714564800, 0107zz" << false << "Flash dump line 2: the payload";
        QTest::newRow("folder cannot hold a file")
            << "4, 1714564800, 010700FB" << true << "Cannot create the folder";
    }
    void readDataFailure() {
        QFETCH(QString, dumpLine);
        QFETCH(bool, folderIsAFile);
        QFETCH(QString, failure);
        SavedMeasuresPage page;
        page.setDump({"4, 1714564800, 010700FB", dumpLine});
        const QString notAFolder = QDir(page.folder.path()).filePath("plain-file");
        if (folderIsAFile) {
            QFile plain(notAFolder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            page.view().applyChosenFolder(notAFolder);
        }
        DebugLineRecorder shown(page.shell->debugLine());

        QVERIFY(page.runTask(page.readButton()));

        QTRY_VERIFY_WITH_TIMEOUT(!page.shell->workingAreaShown(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(page.messages.size(), 1, 5000);
        const QString prefix = SavedMeasuresViewModel::RAW_DUMP_KEPT_TEXT.section("%1", 0, 0);
        const QString suffix = SavedMeasuresViewModel::RAW_DUMP_KEPT_TEXT.section("%1", 1);
        QVERIFY2(page.messages[0].startsWith(prefix) && page.messages[0].endsWith(suffix),
                 qPrintable(page.messages[0]));
        const QString kept =
            QDir::fromNativeSeparators(page.messages[0].mid(prefix.size()).chopped(suffix.size()));
        const auto removeKept = qScopeGuard([&] {
            if (folderIsAFile)
                QFile::remove(kept);
        });
        QCOMPARE(QFileInfo(kept).absolutePath(),
                 QFileInfo(folderIsAFile ? QDir::tempPath() : page.folder.path()).absoluteFilePath());
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QVERIFY(keptFile.readAll().contains(("4, 1714564800, 010700FB\n" + dumpLine + "\n").toUtf8()));
        QCOMPARE(QDir(page.folder.path()).entryList(QDir::Files | QDir::Hidden),
                 folderIsAFile ? QStringList{"plain-file"} : QStringList{QFileInfo(kept).fileName()});
        // The failure's report first, then where the dump is.
        QVERIFY(shown.waitFor(page.messages[0]));
        const int failureShown =
            shown.texts.indexOf(QRegularExpression(".*" + QRegularExpression::escape(failure) + ".*"));
        QVERIFY2(failureShown >= 0, qPrintable(shown.texts.join(" | ")));
        QVERIFY(failureShown < shown.texts.indexOf(page.messages[0]));
        QVERIFY(page.readButton()->isEnabled());
        QVERIFY(page.eraseButton()->isEnabled());
    }

    void readData_missingFolderIsCreated() {
        SavedMeasuresPage page;
        page.setDump({"4, 1714564800, 010700FB"});
        const QString downloads = QDir(page.folder.path()).filePath("home/technician/Downloads");
        page.view().applyChosenFolder(downloads);

        QVERIFY(page.runTask(page.readButton()));

        QCOMPARE(page.messages, QStringList{SAVED});
        QCOMPARE(QDir(downloads).entryList(QDir::Files).size(), 1);
        QVERIFY(page.shell->workingAreaShown());
    }

    // Nothing at all came back for the dump: that is not an empty flash.
    void readData_silentBoard() {
        SavedMeasuresPage page;
        // "read flash" is answered; the dump that should follow never comes,
        // and the link waits its whole time-out for it.
        page.board.control("fault silence skip=1 times=1");
        page.readButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return !page.vm().taskRunning(); }, 20000));

        QCOMPARE(page.messages, QStringList{SavedMeasuresViewModel::NO_ANSWER_TEXT});
        QCOMPARE(page.messages[0],
                 QStringLiteral("The board did not answer: nothing was read, the flash is untouched"));
        QVERIFY(QDir(page.folder.path()).isEmpty());
        QVERIFY(page.shell->workingAreaShown());
    }

    // The task itself fails (the board hangs up during the dump): no result,
    // the handler reports it, and the buttons come back all the same.
    void boardGoneDuringDump_buttonsComeBack() {
        SavedMeasuresPage page;
        page.board.control("fault hangup match=read flash");

        QVERIFY(page.runTask(page.readButton()));

        QTRY_VERIFY_WITH_TIMEOUT(!page.shell->workingAreaShown(), 5000);
        QVERIFY(page.messages.isEmpty());
        QVERIFY(page.savedFiles().isEmpty());
        QVERIFY(page.readButton()->isEnabled());
        QVERIFY(page.eraseButton()->isEnabled());
        QCOMPARE(page.readButton()->text(), QStringLiteral("Read data"));
    }

    // A board pausing in the middle of its dump ends the dump early (the
    // fast mode's silence): what arrived is saved and kept as received, and
    // the page says plainly that the dump is incomplete and the flash must
    // be read again before it is erased; never "Data saved correctly".
    void readData_incompleteDump_keptAndTold() {
        SavedMeasuresPage page(pelorn(), {"--dump-frames", "2000"});
        // Frame lines are 45 bytes: the pause comes after the 1000th.
        page.board.control("stall 400 after=45000 skip=1");

        QVERIFY(page.runTask(page.readButton()));

        QCOMPARE(page.messages.size(), 1);
        const QString told = page.messages.first();
        QVERIFY2(told.startsWith(SavedMeasuresViewModel::DUMP_INCOMPLETE_TEXT), qPrintable(told));
        QVERIFY2(told.endsWith(SavedMeasuresViewModel::READ_AGAIN_TEXT), qPrintable(told));
        const QStringList files = page.savedFiles();
        QCOMPARE(files.size(), 2);
        const QString raw = files.filter(" - raw dump.txt").value(0);
        const QString saved = files.filter(QRegularExpression(" - 0011223344556677\\.txt$")).value(0);
        QVERIFY2(!raw.isEmpty() && !saved.isEmpty(), qPrintable(files.join(", ")));
        QVERIFY2(told.contains(QDir::toNativeSeparators(QDir(page.folder.path()).filePath(raw))),
                 qPrintable(told));
        QCOMPARE(page.savedLines(saved), 1000);
        QVERIFY(page.shell->workingAreaShown());
    }

    // A board gone in the middle of its dump: the failure is told, and the
    // part that arrived is kept as received, saying where.
    void boardGoneInTheMiddleOfTheDump_partKept() {
        SavedMeasuresPage page(pelorn(), {"--dump-frames", "2000"});
        page.board.control("fault hangup skip=1 times=1");

        QVERIFY(page.runTask(page.readButton()));

        QTRY_VERIFY_WITH_TIMEOUT(!page.shell->workingAreaShown(), 10000);
        const QStringList raw = page.savedFiles().filter(" - raw dump.txt");
        QCOMPARE(raw.size(), 1);
        const QString path = QDir::toNativeSeparators(QDir(page.folder.path()).filePath(raw.first()));
        QCOMPARE(page.messages, QStringList{SavedMeasuresViewModel::RAW_DUMP_KEPT_TEXT.arg(path)});
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().startsWith("14, 1714564800, "));
    }

    // While the dump arrives both buttons stay usable, Cancel shows how much
    // came, and a second press sends nothing (the refusal itself is the
    // link-occupancy tests' subject).
    void readData_showsProgressKeepsTheButtons() {
        SavedMeasuresPage page(pelorn(), {"--dump-frames", "20000", "--rate", "400000"});
        QStringList cancelTexts;
        qint64 lastBytes = 0;
        QObject::connect(&page.vm(), &SavedMeasuresViewModel::signal_dumpReceived, &page.vm(),
                         [&](qint64 bytes) {
                             lastBytes = bytes;
                             cancelTexts << page.cancelButton()->text();
                         });
        QVERIFY(page.cancelButton()->isHidden());

        page.readButton()->click();
        QVERIFY(page.readButton()->isEnabled());
        QVERIFY(page.eraseButton()->isEnabled());
        QVERIFY(!page.cancelButton()->isHidden());
        page.readButton()->click();
        page.eraseButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return !page.vm().taskRunning(); }, 20000));

        QVERIFY(!cancelTexts.isEmpty());
        QCOMPARE(cancelTexts.last(),
                 SavedMeasuresView::CANCEL_PROGRESS_TEXT.arg(
                     QLocale::c().formattedDataSize(lastBytes, 1, QLocale::DataSizeSIFormat)));
        QCOMPARE(page.savedFiles().size(), 1);
        QCOMPARE(page.savedLines(page.savedFiles().first()), 20000);
        QCOMPARE(page.messages, QStringList{SAVED});
        QVERIFY(page.shell->workingAreaShown());
        QVERIFY(page.cancelButton()->isHidden());
        QCOMPARE(page.commandsLike("read flash").size(), 1);
        QCOMPARE(page.commandsLike("erase flash").size(), 0);
    }

    // Beside Used Memory: the share of the memory the board said it uses,
    // rising, below 100 % until the dump has ended, then 100 %; the next
    // connection starts without it.
    void readData_showsShareOfUsedMemory() {
        // 20000 frames: "5 %" of the simulated 8 MB.
        SavedMeasuresPage page(pelorn(), {"--dump-frames", "20000", "--rate", "400000"});
        QLabel* label = page.shell->widget<QLabel>("label_DumpProgress");
        QList<int> shown;
        static const QRegularExpression share(QStringLiteral(", (\\d+) % of the used memory"));
        QObject::connect(&page.vm(), &SavedMeasuresViewModel::signal_dumpProgressText, &page.vm(),
                         [&](const QString& text) {
                             const QRegularExpressionMatch m = share.match(text);
                             if (m.hasMatch())
                                 shown << m.captured(1).toInt();
                         });

        QVERIFY(page.runTask(page.readButton()));

        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown.last(), 100);
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i] >= shown[i - 1]);
        QVERIFY(shown[shown.size() - 2] < 100);
        QVERIFY2(label->text().endsWith(QStringLiteral(", 100 % of the used memory")),
                 qPrintable(label->text()));
        if (!qEnvironmentVariableIsEmpty("OSTRELL_SCREENSHOTS")) {
            page.shell->widget<QTabWidget>("tabWidget_2")->setCurrentIndex(3);
            page.shell->view.grab().save(
                QDir(qEnvironmentVariable("OSTRELL_SCREENSHOTS")).filePath("dump progress.png"));
        }

        page.shell->clickConnect();
        QVERIFY(label->text().isEmpty());
    }

    // Erase data asks nothing; only a reply naming a non-zero code is a
    // failure (an empty reply comes from a board slow to start answering).
    void eraseData_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("failurePulse");
        QTest::newRow("board answers 0") << "" << ERASED << false;
        QTest::newRow("board answers nothing") << "fault silence match=erase\\x20flash" << ERASED << false;
        QTest::newRow("board answers 18") << "fault code 18 match=erase\\x20flash"
                                          << "Error during erase flash, error code: 18" << true;
    }
    void eraseData() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, failurePulse);
        SavedMeasuresPage page;
        if (!fault.isEmpty())
            page.board.control(fault);
        QSignalSpy failures(&page.vm(), &SavedMeasuresViewModel::signal_FailToAction);

        QVERIFY(page.runTask(page.eraseButton()));

        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(page.commandsLike("erase flash").size(), 1);
        QCOMPARE(page.messages, QStringList{message});
        QCOMPARE(failures.size(), failurePulse ? 1 : 0);
        QVERIFY(page.eraseButton()->isEnabled());
        QVERIFY(page.readButton()->isEnabled());
    }

    void setup_showsFolderAndUsedMemory() {
        // 20000 frames of 19 bytes: 4.5 % of the simulated board's 8 MB.
        SimulatedBoard board({"--dump-frames", "20000"});
        setVirtualPorts({board.virtualPortEntry(PELORN_USB)});
        Shell shell;
        shell.model.serial.setPauseAfterExchange(0);

        shell.clickConnect();

        QCOMPARE(shell.widget<QLabel>("label_27")->text(), QStringLiteral("5 %"));
        QCOMPARE(shell.widget<QTextEdit>("textEdit")->toPlainText(),
                 QDir::toNativeSeparators(QDir::homePath() + "/Downloads"));
        QCOMPARE(shell.view.savedMeasuresView().viewModel().currentFolder(), QDir::homePath() + "/Downloads");
    }

    void folderChooserCancelled_keepsTheFolder() {
        SavedMeasuresPage page;
        const QString chosen = page.vm().currentFolder();
        QCOMPARE(chosen, page.folder.path());

        page.view().applyChosenFolder(QString());

        QCOMPARE(page.vm().currentFolder(), chosen);
        QCOMPARE(page.locationField()->toPlainText(), QDir::toNativeSeparators(chosen));
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OstrellApplication app(argc, argv);
    registerBoardRecordTypes();
    TstSavedMeasures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savedMeasures.moc"
