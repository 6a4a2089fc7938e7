// A known-good board copied headless with the real ostrell-cli: save-config
// on one simulated board, apply-config on another; and the boards found, as
// JSON for scripts.
#include "common/SimulatedBoard.h"
#include "model/configFiles/SavedConfigurationFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Run {
    // -1 stands for a run that did not exit normally, such as a crash, so it matches none of the
    // exit codes the tests expect.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end and collects both streams. The variable is set even when
// virtualPorts is empty, which overrides any value inherited from the shell, so each run sees just
// the ports its test names.
Run cli(const QStringList& args, const QString& virtualPorts = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OSTRELL_VIRTUAL_PORTS", virtualPorts);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OSTRELL_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
} // namespace

class TestCliBoardCopy : public QObject {
    Q_OBJECT

private slots:
    void saveThenApply_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QString>("usb");
        QTest::addColumn<QStringList>("channels"); // config add lines for the known-good board
        // An empty channel list sends no control lines, so the good board keeps its startup
        // channels.
        QTest::newRow("Pelorn, as the simulator starts") << "PELORN"
                                                         << "3.7"
                                                         << "239A:800C" << QStringList();
        // The leading clear drops the startup channels, leaving the two added lines as the whole
        // channel list.
        QTest::newRow("Carvet, edited")
            << "CARVET"
            << "4.2"
            << "239A:800E"
            << QStringList{"config clear", "config add 253 3 2 22 0 0 0 1 1500 3000",
                           "config add 253 3 2 4 0 0 3 7"};
    }
    void saveThenApply() {
        QFETCH(QString, kind);
        QFETCH(QString, pcb);
        QFETCH(QString, usb);
        QFETCH(QStringList, channels);
        // The period differs from the blank board's 20, so the final comparison can't pass unless
        // apply-config carries the 60 across.
        SimulatedBoard good({"--kind", kind, "--pcb", pcb, "--period", "60"});
        for (const QString& line : channels)
            good.control(line);
        SimulatedBoard blank({"--kind", kind, "--pcb", pcb, "--period", "20"});
        // Both boards are of the same kind and would start alike; clearing this one means its
        // channels have to come from the file.
        blank.control("config clear");
        QTemporaryDir dir;
        const QString file = dir.filePath("known-good.json");

        // The kind comes from the port's USB identity, as apply-config finds it.
        const Run saved = cli({"save-config", "--port", good.path(), file}, good.virtualPortEntry(usb));
        QVERIFY2(saved.status == 0, saved.err.constData());
        QCOMPARE(saved.out, "Config saved to " + file.toUtf8() + "\n");
        const SavedConfiguration config = SavedConfigurationFile::load(file);
        QCOMPARE(config.boardKind, kind);
        QCOMPARE(config.pcbRevision, pcb);
        QCOMPARE(config.periodMinutes, 60);

        // No virtual port entry is passed here, so the kind comes from --kind, whereas the save
        // relied on the USB identity.
        const Run applied = cli({"apply-config", "--port", blank.path(), "--kind", kind, file});
        QVERIFY2(applied.status == 0, applied.out + applied.err);
        QCOMPARE(applied.out, QByteArray("Board config matches the file\n"));
        // Reads both boards back, so the copy is checked apart from apply-config's own success
        // message.
        QCOMPARE(cli({"config", "--port", blank.path()}).out, cli({"config", "--port", good.path()}).out);
    }

    void saveRefused_data() {
        QTest::addColumn<QStringList>("arguments"); // PORT stands for the board's port
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("why");
        // The run gets no virtual port entry and no --kind, so nothing tells the program which
        // board it is.
        QTest::newRow("port of no known board") << QStringList{"save-config", "--port", "PORT", "FILE"} << 2
                                                << "is not a known board: give its --kind";
        QTest::newRow("folder missing")
            << QStringList{"save-config", "--port", "PORT", "--kind", "pelorn", "MISSING/config.json"} << 3
            << "ostrell-cli: config not saved: ";
        QTest::newRow("no file named") << QStringList{"save-config", "--port", "PORT"} << 2 << "needs FILE";
    }
    void saveRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, why);
        SimulatedBoard board;
        QTemporaryDir dir;
        // The replacement is case-sensitive and works inside strings: "--port" stays as it is,
        // while "MISSING/config.json" becomes a path under a folder that was never created.
        arguments.replaceInStrings("PORT", board.path());
        arguments.replaceInStrings("MISSING", dir.filePath("missing"));
        arguments.replaceInStrings("FILE", dir.filePath("config.json"));
        const Run r = cli(arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(QString::fromUtf8(r.err).contains(why), r.err.constData());
        // A refused save must leave nothing behind, neither a partial file nor a newly made
        // folder.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // The same boards in the same order as the text form, for scripts.
    void portsAsJson() {
        SimulatedBoard carvet({"--kind", "CARVET", "--pcb", "4.2"});
        SimulatedBoard pelorn;
        // Entries are joined by semicolons, each a path and a USB identity. The last has an
        // identity of no known board and must be left out of both listings.
        const QString ports = carvet.virtualPortEntry("239A:800E") + ";" +
                              pelorn.virtualPortEntry("239A:800C") + ";/dev/null=1234:5678";
        const Run json = cli({"ports", "--json"}, ports);
        QCOMPARE(json.status, 0);
        QJsonParseError error{};
        // array() gives an empty list for anything that isn't a JSON array, so the parse error is
        // checked separately.
        const QJsonArray list = QJsonDocument::fromJson(json.out, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QStringList rows;
        for (const QJsonValue& entry : list) {
            const QJsonObject o = entry.toObject();
            // keys() comes back sorted, so the order of fields in the output doesn't matter, but
            // an extra or missing one fails.
            QCOMPARE(o.keys(), (QStringList{"kind", "port"}));
            rows.append(o.value("kind").toString() + " / " + o.value("port").toString());
        }
        QCOMPARE(rows, QString::fromUtf8(cli({"ports"}, ports).out).split('\n', Qt::SkipEmptyParts));
        // Two equally wrong listings would still match each other; the count rules out both being
        // empty or both including /dev/null.
        QCOMPARE(rows.size(), 2);

        // With no boards found the output must still parse as an array, not be blank.
        QCOMPARE(cli({"ports", "--json"}).out, QByteArray("[\n]\n"));
    }
};

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestCliBoardCopy)
#include "tst_cliBoardCopy.moc"
