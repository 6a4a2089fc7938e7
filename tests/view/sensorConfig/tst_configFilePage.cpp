// Save config, Load config and Verify on the Sensor Config page, in the real
// main window against the simulated board.
#include "tst_sensorConfigFixture.h"

#include "view/FileDialogAnswer.h"
#include "view/sensorConfig/ConfigFileView.h"
#include "viewModel/sensorConfig/ConfigFileViewModel.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
using VM = ConfigFileViewModel;

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts the page's file actions queued.
struct FileMessages {
    // The spies record from construction on, so this is created after the connection and the first
    // send, whose messages would otherwise be mixed in.
    explicit FileMessages(ConfigBench& bench)
        : spy(&bench.page().configFileView().viewModel(), &VM::signal_DebugText),
          failures(&bench.page().configFileView().viewModel(), &VM::signal_FailToAction) {}
    // Hands over the texts queued since the previous call and forgets them, so each step of a test
    // compares just its own messages. The failures spy is left as it is and keeps counting.
    QStringList texts() {
        QStringList list;
        for (const QList<QVariant>& args : spy)
            list.append(args.at(0).toString());
        spy.clear();
        return list;
    }
    QSignalSpy spy;
    QSignalSpy failures;
};

} // namespace

class TestConfigFilePage : public QObject {
    Q_OBJECT
private slots:
    // Saved from the editor, the board changed, loaded back: Send Config then
    // writes what it wrote before, and a second save is the same file.
    void roundTrip_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<int>("periodIndex");
        QTest::newRow("Pelorn") << "PELORN"
                                << "3.7"
                                << QStringList{"0 2 5 0 0 4 7", "1 2 6 0 4 0 6",
                                               "2 2 6 0 5 5 9 0.0 0.0 1.25 -3.0"}
                                << 7;
        // Two of these lines are for channel 1, so the file has to keep both records and their
        // order, not one per channel.
        QTest::newRow("Carvet") << "CARVET"
                                << "4.2"
                                << QStringList{"1 2 22 0 0 5 9 0 25 0.0125 21.5 1650.0 2700.0",
                                               "1 2 4 0 0 3 7", "2 2 22 0 0 0 22 400.0 1200.0"}
                                << 12;
        // With no channel lines to carry, this row rests on the period.
        QTest::newRow("Sumbra") << "SUMBRA"
                                << "5.1" << QStringList{} << 3;
    }
    void roundTrip() {
        QFETCH(QString, kind);
        QFETCH(QString, pcb);
        QFETCH(QStringList, config);
        QFETCH(int, periodIndex);
        ConfigBench bench(kind, pcb, config);
        bench.connectBoard();
        bench.zone().comboBox_AcquisitionPeriod->setCurrentIndex(periodIndex);
        // What Send Config writes here is the reference that the send after loading is compared
        // with.
        const QStringList written = bench.sendConfig();
        QTemporaryDir dir;
        const QString first = dir.filePath("first.json");
        FileMessages messages(bench);

        // The answer is set before the click, because the click itself asks for the file name.
        answerNextFileDialog(first);
        QTest::mouseClick(bench.zone().pushButton_SaveConfig, Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{VM::SAVED_TEXT.arg(QDir::toNativeSeparators(first))});

        // Another configuration and period on the board and in the editor.
        bench.setConfig({"3 2 5 0 0 0 5"});
        // Brings the changed configuration into the editor, so the load has something different to
        // replace.
        bench.readConfig();
        // Index 0 differs from the 7, 12 and 3 of the rows, so a load that left the period alone
        // would be noticed.
        bench.zone().comboBox_AcquisitionPeriod->setCurrentIndex(0);
        // Emptied here so that the check after loading sees just what the load sent, which must be
        // nothing: loading changes the editor and leaves the board to Send Config.
        bench.board->clearReceived();
        bench.clearSpies();

        answerNextFileDialog(first);
        QTest::mouseClick(bench.zone().pushButton_LoadConfig, Qt::LeftButton);

        QVERIFY(bench.received().isEmpty());
        QCOMPARE(messages.texts(), QStringList{VM::LOADED_TEXT.arg(QDir::toNativeSeparators(first))});
        QCOMPARE(bench.zone().comboBox_AcquisitionPeriod->currentIndex(), periodIndex);
        QCOMPARE(bench.sendConfig(), written);
        const QString second = dir.filePath("second.json");
        // Saves by path, without the file dialog; the bytes must then equal those of the first
        // file.
        bench.page().configFileView().saveConfigTo(second);
        QCOMPARE(contents(second), contents(first));
    }

    void fileOfAnotherBoard_refusedNamingBoth_data() {
        QTest::addColumn<QString>("fileKind");
        QTest::addColumn<QString>("filePcb");
        // Each row differs from the connected PELORN 3.7 in one part, here the kind and below the
        // revision, so either alone must be enough for a refusal.
        QTest::newRow("other kind") << "CARVET"
                                    << "3.7";
        QTest::newRow("other PCB revision") << "PELORN"
                                            << "3.6";
    }
    void fileOfAnotherBoard_refusedNamingBoth() {
        QFETCH(QString, fileKind);
        QFETCH(QString, filePcb);
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 0 6"});
        bench.connectBoard();
        // Sending is how the editor's state is captured: the same commands before and after the
        // refused load show that it changed nothing. The send reaches the board, so its record is
        // cleared before the load.
        const QStringList before = bench.sendConfig();
        QTemporaryDir dir;
        const QString path = dir.filePath("other.json");
        // The file has no channel records, so the refusal can come from the kind or revision
        // alone.
        SavedConfigurationFile::save(path, {fileKind, filePcb, 60, {}});
        bench.board->clearReceived();
        FileMessages messages(bench);

        bench.page().configFileView().loadConfigFrom(path);

        QCOMPARE(messages.texts(),
                 QStringList{VM::NOT_LOADED_TEXT.arg(
                     QStringLiteral("the file is for %1 %2 boards, this board is PELORN 3.7")
                         .arg(fileKind, filePcb))});
        QCOMPARE(messages.failures.size(), 1);
        QVERIFY(bench.received().isEmpty());
        QCOMPARE(bench.sendConfig(), before);
    }

    // A code no Pelorn takes: refused naming the field, the editor as it was.
    void fileOutsideTheCatalogue_refusedNamingTheField() {
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 0 6"});
        bench.connectBoard();
        const QStringList before = bench.sendConfig();
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.json");
        GenericParameters record;
        record.channel = 1;
        record.rawUnit = 6;
        SavedConfigurationFile::save(path, {"PELORN", "3.7", 60, {record}});
        QByteArray json = contents(path);
        // Saved with a valid unit first, then altered as text. The search depends on the exact
        // spelling of the saved JSON; if that changed, nothing would be replaced and the expected
        // refusal would not come. 2147483647 is the largest 32-bit signed value, so it still fits
        // an int and is refused as a unit, not as a number too large to read.
        json.replace("\"rawUnit\": 6", "\"rawUnit\": 2147483647");
        QFile file(path);
        // Opening for writing truncates the file, and the size check catches a partial write. It
        // is closed before the load so that buffered bytes have reached it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(json) == json.size());
        file.close();
        bench.board->clearReceived();
        FileMessages messages(bench);

        bench.page().configFileView().loadConfigFrom(path);

        QCOMPARE(messages.texts(),
                 QStringList{VM::NOT_LOADED_TEXT.arg(
                     "channel record 1: rawUnit 2147483647 is not one PELORN boards take")});
        QCOMPARE(messages.failures.size(), 1);
        QVERIFY(bench.received().isEmpty());
        QCOMPARE(bench.sendConfig(), before);
    }

    void verify_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("board holds the editor's config") << "" << QStringList{VM::MATCH_TEXT};
        QTest::newRow("board reads back another unit")
            << "config misread 1 conversionUnit 1"
            << QStringList{VM::DIFFERS_TEXT.arg(1), "channel 2: conversion unit 9 written, 1 read"};
    }
    void verify() {
        QFETCH(QString, control);
        QFETCH(QStringList, messages);
        ConfigBench bench("PELORN", "3.7", {"1 2 6 0 4 0 6", "2 2 6 0 5 5 9 0.0 0.0 1.25 -3.0"});
        bench.connectBoard();
        bench.sendConfig();
        // Set after the send, so the board has received the editor's configuration and differs
        // just in what it reads back.
        if (!control.isEmpty())
            bench.board->control(control);
        bench.board->clearReceived();
        FileMessages shown(bench);

        QTest::mouseClick(bench.zone().pushButton_VerifyConfig, Qt::LeftButton);

        // Verify asks the board with these two reads, in this order, and writes nothing to it.
        QCOMPARE(bench.received(), (QStringList{"read debug", "read config sensors"}));
        QCOMPARE(shown.texts(), messages);
        // A difference raises one failure signal although two texts are shown; a match raises
        // none.
        QCOMPARE(shown.failures.size(), control.isEmpty() ? 0 : 1);
    }
};

QTEST_MAIN(TestConfigFilePage)
#include "tst_configFilePage.moc"
