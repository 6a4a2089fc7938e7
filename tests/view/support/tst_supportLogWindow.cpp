// The support log under the real main window and a simulated board: the
// window names its folder, and a Read Config leaves neither the framed lines
// of the link nor the board's AppKey in it.
#include "view/sensorConfig/tst_sensorConfigFixture.h"

#include "model/support/SupportLog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>

namespace {
const QString APP_KEY = QStringLiteral("2B7E151628AED2A6ABF7158809CF4F3C");

QMutex consoleMutex;
QStringList consoleLines;
void recordConsole(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&consoleMutex);
    consoleLines.append(text);
}
} // namespace

class TestSupportLogWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dataHome_;

private slots:
    void initTestCase() {
        QVERIFY(dataHome_.isValid());
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
    }

    void folderNamedOnTheSavedMeasuresPage() {
        ConfigBench bench("PELORN", "3.7");
        const QString folder = SupportLog::defaultFolder();
        QVERIFY(folder.startsWith(dataHome_.path()));
        const auto* label = bench.view->findChild<QLabel*>(QStringLiteral("label_SupportLogFolder"));
        QCOMPARE(label->text(), QDir::toNativeSeparators(folder));
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void readConfigLeavesNoSecretInTheLog() {
        const QtMessageHandler previous = qInstallMessageHandler(&recordConsole);
        // The framed lines go to the console, as a technician may ask for.
        QLoggingCategory::setFilterRules(QStringLiteral("ostrell.serial.raw.debug=true"));
        QTemporaryDir folder;
        QStringList raw;
        {
            SupportLog log(folder.path());
            log.install();
            ConfigBench bench("PELORN", "3.7");
            bench.board->control("sending lorawan");
            QTest::mouseClick(bench.view->connectionZone().pushButton_Connect, Qt::LeftButton);
            QCOMPARE(bench.received(),
                     (QStringList{"read debug", "read config sensors", "get sending info"}));
            raw = bench.board->receivedRaw();
            // Whatever traces the key read from the board, the file hides it.
            qInfo().noquote() << "reply kept for a report:" << APP_KEY;
            log.flush();
        }
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);

        QFile file(QDir(folder.path()).filePath(SupportLog::FILE_NAME));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("reply kept for a report: [hidden]")), qPrintable(text));
        QVERIFY(!text.contains(APP_KEY));
        // "get sending info 1A2B\n" as the board received it: on the console, not in the file.
        QVERIFY(!raw.isEmpty());
        for (QString line : raw) {
            line.remove(QStringLiteral("\\n"));
            QVERIFY2(consoleLines.join('\n').contains(line), qPrintable(line));
            QVERIFY2(!text.contains(line), qPrintable(line));
        }
    }
};

QTEST_MAIN(TestSupportLogWindow)
#include "tst_supportLogWindow.moc"
