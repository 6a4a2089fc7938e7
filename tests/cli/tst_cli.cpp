// ostrell-cli end to end: the real program against the simulated board.
#include "common/SimulatedBoard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run cli(const QStringList& args, const QByteArray& virtualPorts = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OSTRELL_VIRTUAL_PORTS", QString::fromUtf8(virtualPorts));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OSTRELL_CLI_PATH), args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}
} // namespace

class TestCli : public QObject {
    Q_OBJECT
    std::unique_ptr<SimulatedBoard> board;

private slots:
    void init() { board = std::make_unique<SimulatedBoard>(QStringList{"--kind", "CARVET", "--pcb", "4.2"}); }
    void cleanup() { board.reset(); }

    void ports() {
        SimulatedBoard pelorn;
        const Run r = cli({"ports"}, (board->virtualPortEntry("239A:800E") + ";" +
                                      pelorn.virtualPortEntry("239A:800C") + ";/dev/null=1234:5678")
                                         .toUtf8());
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.contains("CARVET / " + board->path()));
        QVERIFY(lines.contains("PELORN / " + pelorn.path()));
    }

    void identity() {
        const Run r = cli({"identity", "--port", board->path()});
        QCOMPARE(r.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("PCB_revision").toString(), QStringLiteral("4.2"));
        QCOMPARE(o.value("Software_revision").toString(), QStringLiteral("1.2"));
        QCOMPARE(o.value("RtcTime").toInt(), 20);
    }

    void config() {
        const Run r = cli({"config", "--port", board->path()});
        QCOMPARE(r.status, 0);
        const QJsonArray list = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(list.size(), 2);
        const QJsonObject frequency = list.at(0).toObject();
        QCOMPARE(frequency.value("rawUnit").toInt(), 22);
        QCOMPARE(frequency.value("extraParameters").toArray(), (QJsonArray{1650.0, 2700.0}));
        QVERIFY(frequency.value("equation").toObject().contains("d"));
    }

    void sending() {
        board->control("sending none");
        const Run r = cli({"sending", "--port", board->path()});
        QCOMPARE(r.status, 0);
        QVERIFY(QJsonDocument::fromJson(r.out).object().value("sendingMode").isNull());
    }

    void measureBackToBack() {
        board->control("measure-overflow on");
        const Run r = cli({"measure", "--port", board->path(), "--position", "1", "--count", "3"});
        QCOMPARE(r.status, 0);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const QJsonObject m = QJsonDocument::fromJson(lines[2]).array().at(0).toObject();
        QVERIFY(m.value("convetedData").isNull()); // overflow: NaN as null
        QCOMPARE(board->receivedCommands(), (QStringList{"do one measure: 1", "do one measure: 1", "do one measure: 1"}));
    }

    void exitStatus_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("raw ok") << "" << QStringList{"raw", "read debug"} << 0 << "result: 0";
        QTest::newRow("raw empty command") << "" << QStringList{"raw", ""} << 1 << "result: 16";
        QTest::newRow("raw fast") << "" << QStringList{"raw", "--fast", "--timeout", "1", "read flash"} << 0
                                  << "errorCode: 0\nresult: 16";
        QTest::newRow("raw silent board") << "fault silence" << QStringList{"raw", "--timeout", "0.2", "read debug"}
                                          << 1 << "result: -1";
        QTest::newRow("board code") << "fault code 19" << QStringList{"measure", "--position", "0"} << 1 << "[]";
        QTest::newRow("malformed reply") << "fault trailing" << QStringList{"config"} << 3 << "";
        QTest::newRow("erase flash") << "" << QStringList{"erase-flash"} << 0 << "Flash erased";
    }
    void exitStatus() {
        QFETCH(QString, control);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, expected);
        if (!control.isEmpty())
            board->control(control);
        args.insert(1, "--port");
        args.insert(2, board->path());
        const Run r = cli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(QString::fromUtf8(r.out).contains(expected), r.out.constData());
        if (status == 3)
            QVERIFY2(r.err.contains("ProtocolError"), r.err.constData());
    }

    void usageAndPortErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("no command") << QStringList{} << 2;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
        QTest::newRow("missing port") << QStringList{"identity"} << 2;
        QTest::newRow("missing position") << QStringList{"measure", "--port", "x"} << 2;
        QTest::newRow("bad count") << QStringList{"measure", "--port", "x", "--position", "0", "--count", "0"} << 2;
        QTest::newRow("unknown option") << QStringList{"identity", "--prot", "x"} << 2;
        QTest::newRow("absent port") << QStringList{"identity", "--port", "/dev/ostrell-absent"} << 3;
    }
    void usageAndPortErrors() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        const Run r = cli(args);
        QCOMPARE(r.status, status);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
