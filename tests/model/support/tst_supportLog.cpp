// The support log: every trace message in rotating files, written from any
// thread, without secrets or raw link traffic.
#include "model/support/SupportLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>
#include <vector>

namespace {
// One message through Qt's message system, as the program's trace sends it.
void trace(const char* category, const QString& text) {
    QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, category).info().noquote() << text;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of the log, oldest first.
QByteArray wholeLog(const SupportLog& log) {
    QByteArray all;
    for (int age = SupportLog::FILE_COUNT - 1; age >= 0; --age)
        all += readFile(log.filePath(age));
    return all;
}

// The numbers of the "line N ..." messages, in file order.
QList<int> lineNumbers(const QByteArray& text) {
    QList<int> numbers;
    static const QRegularExpression pattern(QStringLiteral(R"( ostrell\.test: line (\d+) x+$)"),
                                            QRegularExpression::MultilineOption);
    auto it = pattern.globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        numbers.append(it.next().captured(1).toInt());
    return numbers;
}
} // namespace

class TestSupportLog : public QObject {
    Q_OBJECT
    QtMessageHandler console_ = nullptr;

private slots:
    // The log passes every message on to the handler it found: here one that
    // keeps the thousands of test lines off the console.
    void init() {
        console_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    void cleanup() { qInstallMessageHandler(console_); }

    // The folder follows the names every program sets, not the name the
    // executable was started under.
    void folderWhateverTheExecutableName_data() {
        QTest::addColumn<QString>("executable");
        QTest::newRow("package") << "ostrell";
        QTest::newRow("build") << "Ostrell";
        QTest::newRow("command line") << "ostrell-cli";
    }
    void folderWhateverTheExecutableName() {
        QFETCH(QString, executable);
        QTemporaryDir dataHome;
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(executable);

        SupportLog::setApplicationNames();

        QCOMPARE(SupportLog::defaultFolder(), QDir(dataHome.path()).filePath("Keldra/Ostrell"));
        qunsetenv("XDG_DATA_HOME");
    }

    // Lines of about 1 kB until the files hold `megabytes`: the newest file
    // is written, the older ones move up, the oldest go.
    void rotation_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("oldestKept");
        QTest::newRow("one file") << 500 << 1 << true;
        QTest::newRow("three files") << 2500 << 3 << true;
        QTest::newRow("older lines rotated out") << 6000 << SupportLog::FILE_COUNT << false;
    }
    void rotation() {
        QFETCH(int, lines);
        QFETCH(int, files);
        QFETCH(bool, oldestKept);
        QTemporaryDir dir;
        SupportLog log(dir.path());
        log.install();
        const QString padding(1000, QLatin1Char('x'));
        // In bursts the writer keeps up with: a backlog past its cap is dropped.
        for (int i = 0; i < lines; ++i) {
            trace("ostrell.test", QStringLiteral("line %1 ").arg(i) + padding);
            if (i % 500 == 499)
                log.flush();
        }
        log.flush();

        for (int age = 0; age < SupportLog::FILE_COUNT + 1; ++age) {
            QCOMPARE(QFile::exists(log.filePath(age)), age < files);
            QVERIFY(QFileInfo(log.filePath(age)).size() <= SupportLog::MAX_FILE_BYTES);
        }
        // Nothing lost or reordered between the files that remain.
        const QList<int> numbers = lineNumbers(wholeLog(log));
        QVERIFY(!numbers.isEmpty());
        QCOMPARE(numbers.constLast(), lines - 1);
        QCOMPARE(numbers.constFirst() == 0, oldestKept);
        for (int i = 1; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], numbers[i - 1] + 1);
    }

    // The next run carries on in the same file.
    void nextRunAppends() {
        QTemporaryDir dir;
        for (const char* text : {"first run", "second run"}) {
            SupportLog log(dir.path());
            log.install();
            trace("ostrell.test", QString::fromLatin1(text));
        }
        const QByteArray file = readFile(QDir(dir.path()).filePath(SupportLog::FILE_NAME));
        QVERIFY(file.indexOf("first run") >= 0);
        QVERIFY(file.indexOf("second run") > file.indexOf("first run"));
    }

    void secretsStayOut_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("secret"); // registered before the message; may be empty
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("absent");
        QTest::addColumn<QString>("written"); // what the file shows; empty: nothing
        const QString token = QStringLiteral("Q7mZ0aR4tY8uI2oP6sD1fG5hJ9kL3zX7cV0bN4mQ");
        QTest::newRow("check-service token")
            << "ostrell.check" << token << "request failed, header " + token + " refused" << token
            << "request failed, header [hidden] refused";
        QTest::newRow("board reply with an AppKey")
            << "ostrell.serial"
            << ""
            << "Sending mode: LoRaWAN\nAppKEY: 2B7E151628AED2A6ABF7158809CF4F3C\nActivation Mode: OTAA"
            << "2B7E151628AED2A6ABF7158809CF4F3C"
            << "Sending mode: LoRaWAN\n    AppKEY: [hidden]\n    Activation Mode: OTAA";
        QTest::newRow("AppKey in a debug stream") << "ostrell.wireless"
                                                  << ""
                                                  << "AppKey \"00112233445566778899AABBCCDDEEFF\" read"
                                                  << "00112233445566778899AABBCCDDEEFF"
                                                  << "AppKey \"[hidden]\" read";
        QTest::newRow("service key header") << "ostrell.check"
                                            << ""
                                            << "X-Api-Key: abc123def456"
                                            << "abc123def456"
                                            << "X-Api-Key: [hidden]";
        QTest::newRow("raw link traffic") << "ostrell.serial.raw"
                                          << ""
                                          << "sent \"read debug 89CF\\n\""
                                          << "read debug 89CF"
                                          << "";
        // A value too short to be a key would hide ordinary words.
        QTest::newRow("short value not taken for a secret") << "ostrell.wireless"
                                                            << "OTAA"
                                                            << "Activation Mode: OTAA"
                                                            << ""
                                                            << "Activation Mode: OTAA";
    }
    void secretsStayOut() {
        QFETCH(QString, category);
        QFETCH(QString, secret);
        QFETCH(QString, text);
        QFETCH(QString, absent);
        QFETCH(QString, written);
        QTemporaryDir dir;
        SupportLog log(dir.path());
        log.install();
        SupportLog::addSecret(secret);
        const QByteArray categoryName = category.toLatin1();
        trace(categoryName.constData(), text);
        trace("ostrell.test", QStringLiteral("end"));
        log.flush();
        const QString file = QString::fromUtf8(wholeLog(log));
        QVERIFY(file.contains(QStringLiteral("ostrell.test: end")));
        if (!absent.isEmpty())
            QVERIFY2(!file.contains(absent), qPrintable(file));
        if (written.isEmpty())
            QVERIFY2(!file.contains(category + QLatin1Char(':')), qPrintable(file));
        else
            QVERIFY2(file.contains(category + QStringLiteral(": ") + written), qPrintable(file));
    }

    // Several threads at once: every line once, whole.
    void linesFromSeveralThreads() {
        QTemporaryDir dir;
        SupportLog log(dir.path());
        log.install();
        constexpr int threads = 4;
        constexpr int perThread = 2000;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    trace("ostrell.test",
                          QStringLiteral("line %1 ").arg(t * perThread + i) + QString(40, 'x'));
            });
        for (std::thread& w : writers)
            w.join();
        log.flush();
        QList<int> numbers = lineNumbers(wholeLog(log));
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers.size(), threads * perThread);
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i);
    }

    // A message beyond the line cap is cut, and says how much was left out.
    void longMessageIsCut() {
        QTemporaryDir dir;
        SupportLog log(dir.path());
        log.install();
        trace("ostrell.test", QString(SupportLog::MAX_LINE_CHARS + 500, QLatin1Char('y')));
        log.flush();
        const QByteArray file = wholeLog(log);
        QVERIFY(file.contains(QByteArray(SupportLog::MAX_LINE_CHARS, 'y') + " [500 more characters]\n"));
    }

    // A folder that cannot be made costs the log, not the program.
    void unwritableFolder() {
        QTemporaryDir dir;
        QFile blocker(QDir(dir.path()).filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SupportLog log(QDir(dir.path()).filePath(QStringLiteral("file/logs")));
        log.install();
        trace("ostrell.test", QStringLiteral("nowhere to go"));
        log.flush();
        QVERIFY(!QFile::exists(log.filePath(0)));
    }
};

QTEST_GUILESS_MAIN(TestSupportLog)
#include "tst_supportLog.moc"
