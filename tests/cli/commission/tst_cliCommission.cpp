// ostrell-cli commission end to end: the real program on simulated boards of
// mixed kinds at once, against the simulated check service, with one board
// failing on purpose in each way a board fails; the reports read back with
// poppler's pdftotext and pdftoppm.
#include "common/CheckService.h"
#include "common/SimulatedBoard.h"
#include "model/configFiles/SavedConfigurationFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <signal.h>

namespace {

// The usb field is the identifier that follows the port's path in OSTRELL_VIRTUAL_PORTS, in the
// form path=239A:800C.
struct BatchBoard {
    QString kind;
    QString pcb;
    QString devEui;
    QString usb;
};

// Two Pelorns, a Carvet and a Sumbra; the second Pelorn is the one made to fail.
const QList<BatchBoard> BOARDS = {
    {"PELORN", "3.7", "70B3D57ED0000001", "239A:800C"},
    {"CARVET", "4.2", "70B3D57ED0000002", "239A:800E"},
    {"PELORN", "3.7", "70B3D57ED0000003", "239A:800C"},
    {"SUMBRA", "5.0", "70B3D57ED0000004", "239A:800A"},
};
// An index into both BOARDS and the boards member, which init() fills in the same order.
// Reordering BOARDS moves the failure to another board, and the expected texts in
// mixedBatch_data() name PELORN 3.7.
constexpr int FAILING = 2;

// One finished run, with each output line parsed as a JSON object. The lines are told apart by the
// key they carry: "step" for a board's progress, "result" for its summary and "batch" for the
// totals.
struct Run {
    int status = -1;
    QList<QJsonObject> lines;
    QByteArray out;
    QByteArray err;

    // Keeps the order in which the lines were printed, so a caller can check the order of the
    // steps as well as their outcomes.
    QList<QJsonObject> steps(const QString& devEui) const {
        QList<QJsonObject> found;
        for (const QJsonObject& o : lines)
            if (o.contains("step") && o.value("devEui").toString() == devEui)
                found.append(o);
        return found;
    }
    // Gives an empty object when the board has no summary line, which is how the late board test
    // shows that a board was not taken.
    QJsonObject summary(const QString& devEui) const {
        for (const QJsonObject& o : lines)
            if (o.contains("result") && o.value("devEui").toString() == devEui)
                return o;
        return {};
    }
    QJsonObject batch() const {
        for (const QJsonObject& o : lines)
            if (o.contains("batch"))
                return o.value("batch").toObject();
        return {};
    }
};

// A line that is not valid JSON still takes a place in the list, as an empty object. That keeps
// lines.value(0) the first line printed, where the tests expect the list of boards.
Run parse(int status, const QByteArray& out, const QByteArray& err) {
    Run r{status, {}, out, err};
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            r.lines.append(QJsonDocument::fromJson(line).object());
    return r;
}

// The digest is computed here from the file itself, as lower-case hex, so that the reports are
// compared with an independent value.
QString sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A poppler tool's run; its standard output.
QByteArray poppler(const QString& tool, const QStringList& args) {
    // A tool that cannot start, runs past 60 seconds or exits with an error gives empty output,
    // which the caller checks for when it needs the text.
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Sets just the four fields the saved files need here; the others keep the defaults of
// GenericParameters.
GenericParameters record(int channel, int rawUnit, int conversionType, int conversionUnit) {
    GenericParameters p;
    p.channel = channel;
    p.rawUnit = rawUnit;
    p.conversionType = conversionType;
    p.conversionUnit = conversionUnit;
    return p;
}

} // namespace

// The check service and the folder with the configuration files last for the whole class, while
// the boards are made anew by init() before each test and each data row. A change made to the
// service by one test therefore has to be undone in init().
class TstCliCommission : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckService> service;
    // Kept in the order of BOARDS, because environment() pairs entry i here with the identifier of
    // entry i there.
    std::vector<std::unique_ptr<SimulatedBoard>> boards;
    std::unique_ptr<QTemporaryDir> dir;
    QString pelornFile;
    QString carvetFile;

    // Starts from the service's own environment, so that the program finds the simulated service,
    // and adds the boards as ports. The extra ports come after them, which lets a test list a port
    // that does not exist yet.
    QProcessEnvironment environment(const QStringList& extraPorts = {}) const {
        QProcessEnvironment env = service->environment();
        QStringList ports;
        for (size_t i = 0; i < boards.size(); ++i)
            ports.append(boards[i]->virtualPortEntry(BOARDS.at(int(i)).usb));
        env.insert("OSTRELL_VIRTUAL_PORTS", (ports + extraPorts).join(';'));
        return env;
    }

    // One kind is written in upper case and the other in lower case, and one file name has a
    // space, so ordinary runs cover both. SUMBRA gets no file, which is why its config step is
    // expected to be skipped.
    QStringList configArgs() const {
        return {"--config", "PELORN=" + pelornFile, "--config", "carvet=" + carvetFile};
    }

    // Runs the command to its end, within 120 seconds, and parses what it printed. Tests that must
    // act while the program is running start their own QProcess instead, since this call returns
    // only afterwards.
    Run commission(const QStringList& args, const QProcessEnvironment& env) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OSTRELL_CLI_PATH), QStringList{"commission"} + args);
        p.waitForFinished(120000);
        const Run r = parse(p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError());
        // Checked here so that it holds for each run made through this helper, whatever the test
        // is about. qFatal ends the whole test program, as a printed token is worse than one
        // failed case.
        if (r.out.contains(CheckService::TOKEN.toUtf8()) || r.err.contains(CheckService::TOKEN.toUtf8()))
            qFatal("the token appeared in the output of ostrell-cli");
        return r;
    }

    // The files of the report folder whose names start with prefix.
    QStringList reports(const QString& folder, const QString& prefix, const QString& extension) const {
        return QDir(folder).entryList({prefix + "*." + extension}, QDir::Files, QDir::Name);
    }

private slots:
    // The two files stay unchanged for all tests. The Pelorn file needs two records, because one
    // case cuts the connection between the first and the second; its board version 3.7 is what the
    // refused case is measured against.
    void initTestCase() {
        service = std::make_unique<CheckService>();
        dir = std::make_unique<QTemporaryDir>();
        pelornFile = dir->filePath("bridge pelorn.json");
        carvetFile = dir->filePath("bridge-carvet.json");
        SavedConfigurationFile::save(pelornFile,
                                     {"PELORN", "3.7", 60, {record(1, 6, 0, 6), record(2, 6, 0, 6)}});
        SavedConfigurationFile::save(carvetFile, {"CARVET", "4.2", 120, {record(1, 4, 3, 7)}});
    }

    // Puts the shared service back to its normal state first, since a test may have left replies
    // on hold. Clearing the log also matters: the interrupt test counts requests from zero to
    // learn when the boards have reached the service.
    void init() {
        boards.clear();
        service->control("fault none");
        service->control("probe on");
        service->control("hold off");
        service->clearLog();
        for (const BatchBoard& b : BOARDS) {
            // Assigning over the old boards would not be enough: a fresh simulator starts with an
            // empty command log, on which the tests of received commands rely.
            boards.push_back(std::make_unique<SimulatedBoard>(
                QStringList{"--kind", b.kind, "--pcb", b.pcb, "--dev-eui", b.devEui}));
            boards.back()->control("wireless ok 0");
            service->control("device " + b.devEui + " on-time");
        }
    }

    // Every board at once; one board fails in each way a board fails, and
    // only its own line stops: the others pass with complete reports.
    void mixedBatch_data() {
        // Each row gives one control command for the failing board and what must come of it. An
        // empty failedStep means that the whole batch passes and the exit status is 0.
        QTest::addColumn<QString>("control"); // for the failing board; empty: none fails
        QTest::addColumn<QString>("failedStep");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("notRun"); // steps of the failing board after its failure
        QTest::newRow("every board passes") << ""
                                            << ""
                                            << "" << QStringList{};
        // With skip=1 the first matching write goes through and the second one hangs up. One of
        // the file's two records is then on the board, which is the count the message must give.
        QTest::newRow("unplugged mid-write")
            << "fault hangup skip=1 times=1 match=write config sensors"
            << "config"
            << "the board was erased and holds only the first 1 of the 2 records of the file"
            << QStringList{"check"};
        // The board now reports 3.6 while the file was saved for 3.7, so the file has to be
        // refused.
        QTest::newRow("config refused")
            << "pcb 3.6"
            << "config"
            << "the file is for PELORN 3.7 boards, this board is PELORN 3.6" << QStringList{"check"};
        // The check is the last step, so nothing is left over to be marked as not run.
        QTest::newRow("join failing") << "wireless join fail fail fail"
                                      << "check"
                                      << "FAILED_GATEWAY_OR_SENSOR" << QStringList{};
    }
    void mixedBatch() {
        QFETCH(QString, control);
        QFETCH(QString, failedStep);
        QFETCH(QString, detail);
        QFETCH(QStringList, notRun);
        if (!control.isEmpty())
            boards[FAILING]->control(control);
        // Each row writes to a folder named after itself, so the reports of one row cannot be
        // taken for those of another. The names contain spaces, which the --report option must
        // bear.
        const QString folder = dir->filePath(QTest::currentDataTag());

        const Run r = commission(configArgs() + QStringList{"--check", "--report", folder}, environment());

        // One failed board is enough to make the whole run exit with 1, although the three others
        // passed.
        QCOMPARE(r.status, failedStep.isEmpty() ? 0 : 1);
        // The list of boards first, fixed at the start.
        QCOMPARE(r.lines.value(0).value("boards").toArray().size(), BOARDS.size());
        for (int i = 0; i < BOARDS.size(); ++i) {
            const BatchBoard& b = BOARDS.at(i);
            const QJsonObject summary = r.summary(b.devEui);
            QString steps;
            // Joins the step lines into one text such as "identity=passed config=passed
            // check=passed", so a single comparison covers which steps ran, their order and their
            // outcomes.
            for (const QJsonObject& s : r.steps(b.devEui))
                steps += s.value("step").toString() + "=" + s.value("outcome").toString() + " ";
            const bool fails = i == FAILING && !failedStep.isEmpty();
            QVERIFY2(!summary.isEmpty(), qPrintable(b.devEui + ": " + r.out + r.err));
            QCOMPARE(summary.value("result").toString(), fails ? "failed" : "passed");
            QCOMPARE(summary.value("kind").toString(), b.kind);
            const QString reportPath = summary.value("report").toString();
            QVERIFY2(QFile::exists(reportPath), qPrintable(reportPath));
            QVERIFY(QFile::exists(summary.value("pdf").toString()));
            const QString report = readText(reportPath);
            // The reports are matched with \r\n line ends. Including them also makes the match
            // stop at the end of the value, so a longer DevEUI would not pass.
            QVERIFY(report.contains("DevEUI: " + b.devEui + "\r\n"));
            if (!fails) {
                // SUMBRA has no entry in configArgs(), so its config step is skipped, and that
                // still counts as a pass.
                QCOMPARE(steps.trimmed(), b.kind == "SUMBRA"
                                              ? QString("identity=passed config=skipped check=passed")
                                              : QString("identity=passed config=passed check=passed"));
                QVERIFY(report.contains("Result: PASSED\r\n"));
                QVERIFY(report.contains("Verdict: SUCCESS"));
                // Boards that received a file must also show that it was read back without
                // differences, and the checksum ties the report to the exact file used.
                if (b.kind != "SUMBRA") {
                    const QString file = b.kind == "PELORN" ? pelornFile : carvetFile;
                    QVERIFY(report.contains("  Verified: verified\r\n"));
                    QVERIFY(report.contains("  SHA-256: " + sha256Of(file) + "\r\n"));
                    QVERIFY(report.contains("  Differences: none\r\n"));
                    QVERIFY(report.contains("    write config sensors: 253 1 "));
                }
                continue;
            }
            QCOMPARE(summary.value("steps").toObject().value(failedStep).toString(), "failed");
            // Steps after the failure must be named as not run, so that the summary does not leave
            // them out silently.
            for (const QString& step : notRun)
                QCOMPARE(summary.value("steps").toObject().value(step).toString(), "not-run");
            // Keeps the last line printed for the failed step, as a step may print more than one
            // line and the final one holds the reason.
            QJsonObject failure;
            for (const QJsonObject& s : r.steps(b.devEui))
                if (s.value("step") == failedStep)
                    failure = s;
            QVERIFY2(failure.value("detail").toString().contains(detail), qPrintable(steps + r.out));
            QVERIFY(report.contains("Result: FAILED\r\n"));
        }
        // A refused file is refused before the board hears of a change.
        if (QTest::currentDataTag() == QLatin1String("config refused")) {
            // Comparing the full list proves that nothing was written: the board was asked for its
            // identity and its present settings, and no more.
            QCOMPARE(boards[FAILING]->receivedCommands(), (QStringList{"read debug", "get sending info"}));
            QCOMPARE(r.summary(BOARDS.at(FAILING).devEui).value("configVerified").toString(), "refused");
        }

        const QJsonObject batch = r.batch();
        QCOMPARE(batch.value("boards").toInt(), BOARDS.size());
        // Four boards pass in the first row and three in the others, since a failure must not
        // spread to its neighbours.
        QCOMPARE(batch.value("passed").toInt(), failedStep.isEmpty() ? BOARDS.size() : BOARDS.size() - 1);
        const QString summaryText = readText(batch.value("report").toString());
        QVERIFY(
            summaryText.contains("  PELORN  bridge pelorn.json  SHA-256 " + sha256Of(pelornFile) + "\r\n"));
        QVERIFY(
            summaryText.contains("  CARVET  bridge-carvet.json  SHA-256 " + sha256Of(carvetFile) + "\r\n"));
        // The section must be present when a board failed and absent when none did, so the
        // comparison works both ways.
        QCOMPARE(summaryText.contains("Failures\r\n"), !failedStep.isEmpty());
    }

    // The summary a client gets: the PDF opens, its page renders, and its
    // table reads back with every board, the failure marked, the date and
    // the files with their checksums.
    void summaryPdfReadsRight() {
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
        if (pdftotext.isEmpty() || pdftoppm.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdftoppm) is not installed");
        // Uses the join failure, as its verdict has to appear in the failing board's table row
        // further down.
        boards[FAILING]->control("wireless join fail fail fail");
        const QString folder = dir->filePath("pdf");

        const Run r = commission(configArgs() + QStringList{"--check", "--report", folder}, environment());

        QCOMPARE(r.status, 1);
        const QString pdf = r.batch().value("pdf").toString();
        QVERIFY2(QFile::exists(pdf), r.out.constData());
        // With -layout the text keeps its place on the page, so that one table row comes out as
        // one line and can be searched for below. The final "-" sends the text to standard output.
        const QString text = QString::fromUtf8(poppler(pdftotext, {"-layout", pdf, "-"}));
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        QVERIFY(text.contains("Commissioning summary"));
        for (const char* column :
             {"Result", "DevEUI", "Kind", "Firmware", "Configuration", "Road verdict", "RSSI", "SNR", "Port"})
            QVERIFY2(text.contains(QLatin1String(column)),
                     qPrintable(QLatin1String(column) + " missing in\n" + text));
        // Yesterday's date is accepted as well, because midnight may pass between the run and this
        // check.
        QVERIFY(text.contains(QDate::currentDate().toString("yyyy-MM-dd")) ||
                text.contains(QDate::currentDate().addDays(-1).toString("yyyy-MM-dd")));
        QVERIFY(text.contains("bridge pelorn.json"));
        QVERIFY(text.contains(sha256Of(pelornFile)));
        QVERIFY(text.contains(sha256Of(carvetFile)));
        QVERIFY(text.contains("4 commissioned, 3 passed, 1 failed"));
        // One table line per board, the failing one marked.
        const QStringList lines = text.split('\n');
        for (int i = 0; i < BOARDS.size(); ++i) {
            const BatchBoard& b = BOARDS.at(i);
            QString row;
            // Both the DevEUI and the kind must be on the line, which picks the table row rather
            // than another mention of the DevEUI. If several lines match, the last one is used.
            for (const QString& line : lines)
                if (line.contains(b.devEui) && line.contains(b.kind))
                    row = line;
            QVERIFY2(!row.isEmpty(), qPrintable(b.devEui + " has no table line in\n" + text));
            if (i == FAILING) {
                QVERIFY2(row.contains("FAILED") && row.contains("FAILED_GATEWAY_OR_SENSOR"), qPrintable(row));
            } else {
                QVERIFY2(row.contains("PASSED") && row.contains("SUCCESS"), qPrintable(row));
                // SUMBRA ran without a file, so its row must say so instead of claiming a verified
                // configuration.
                QVERIFY2(row.contains(b.kind == "SUMBRA" ? "no file" : "verified"), qPrintable(row));
            }
        }

        // The first page drawn: landscape, not blank, the failure row in its colour.
        QTemporaryDir png;
        // Draws just the first page at 40 dots per inch, enough to count colours and quick to
        // scan. With -singlefile the result is named page.png, without a page number, and that is
        // the name loaded next.
        poppler(pdftoppm,
                {"-png", "-r", "40", "-f", "1", "-l", "1", "-singlefile", pdf, png.filePath("page")});
        const QImage page(png.filePath("page.png"));
        QVERIFY(!page.isNull());
        QVERIFY(page.width() > page.height());
        // Two counts over all pixels: those close to the light red of the failure row, and the
        // dark ones that come from text and lines.
        int failureRow = 0;
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Each colour channel may differ by up to 5 from fde2e1, which leaves room for
                // rounding when the page is drawn.
                if (qAbs(c.red() - 0xfd) < 6 && qAbs(c.green() - 0xe2) < 6 && qAbs(c.blue() - 0xe1) < 6)
                    ++failureRow;
                if (c.lightness() < 128)
                    ++ink;
            }
        // The coloured area must hold more pixels than half the page width. At 40 dots per inch an
        // A4 page on its side is about 468 pixels wide, so more than 234 are needed, which a stray
        // pixel cannot reach.
        QVERIFY2(failureRow > page.width() / 2, qPrintable(QString::number(failureRow)));
        QVERIFY(ink > 1000);
    }

    // Ctrl-C while every board waits for the check service: all stop, the
    // reports hold what was done, and the batch says it was interrupted.
    void interruptStopsEveryBoard() {
        // Must come before the program starts, or a board could get its answer and finish before
        // the signal is sent.
        service->control("hold on");
        const QString folder = dir->filePath("interrupted");
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(OSTRELL_CLI_PATH),
                QStringList{"commission", "--check", "--report", folder} + configArgs());
        QVERIFY(p.waitForStarted(10000));
        // A process id of 0 would make kill() send the signal to the test's own process group.
        QVERIFY(p.processId() > 0);
        QByteArray out;
        // Every board has joined and sent its test uplink: the queries hang.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Output is collected on every pass, since readAllStandardOutput hands over each
                // part just once; parse() needs all of it at the end.
                out += p.readAllStandardOutput();
                // The log was cleared in init(), so four requests mean that the service has heard
                // as many queries as there are boards.
                return service->requests().size() >= BOARDS.size();
            },
            60000));
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        // The service still holds its replies here and is released afterwards, so the program has
        // to stop on the signal alone and not because an answer came.
        QVERIFY(p.waitForFinished(30000));
        service->control("release");
        out += p.readAllStandardOutput();
        const Run r = parse(p.exitCode(), out, p.readAllStandardError());

        // 130 is the usual shell status for a program ended by Ctrl-C: 128 plus 2, the number of
        // SIGINT.
        QCOMPARE(r.status, 130);
        QCOMPARE(r.batch().value("interrupted").toBool(), true);
        for (const BatchBoard& b : BOARDS) {
            const QJsonObject summary = r.summary(b.devEui);
            QCOMPARE(summary.value("result").toString(), "stopped");
            QCOMPARE(summary.value("steps").toObject().value("check").toString(), "stopped");
            // Steps that had ended before the signal keep their own outcome; just the check, which
            // was under way, is marked as stopped.
            QCOMPARE(summary.value("steps").toObject().value("config").toString(),
                     b.kind == "SUMBRA" ? "skipped" : "passed");
            const QString report = readText(summary.value("report").toString());
            QVERIFY(report.contains("Result: STOPPED\r\n"));
            QVERIFY(report.contains("Join request: success"));
        }
        QVERIFY(readText(r.batch().value("report").toString()).contains("(interrupted)"));
    }

    // The list is fixed at the start: a board that appears during the run is
    // not taken, and hears nothing.
    void boardAttachedDuringTheRunIsNotTaken() {
        // The late board is plugged in by linking its terminal under the
        // name the port list knows, while the first board's reply is held.
        SimulatedBoard late({"--dev-eui", "70B3D57ED00000FF"});
        // Nothing exists at this path yet. The program is told of the port from the start, but
        // there is no terminal behind it until the link is made.
        const QString latePath = dir->filePath("late-board");
        // Keeps the run from ending, so that the late board really appears while it is still in
        // progress.
        boards[0]->control("hold");
        QProcess p;
        p.setProcessEnvironment(environment({latePath + "=239A:800C"}));
        p.start(QStringLiteral(OSTRELL_CLI_PATH), {"commission"});
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                p.waitForReadyRead(50);
                out += p.readAllStandardOutput();
                // The list of boards is the first line printed, so once this key is seen the
                // choice has been made. Linking the late board any earlier could let it into the
                // list.
                return out.contains("\"boards\"");
            },
            30000));
        QVERIFY(QFile::link(late.path(), latePath));
        // Released only after the link exists; the other way round, the run might be over before
        // the board appeared.
        boards[0]->control("release");
        QVERIFY(p.waitForFinished(60000));
        out += p.readAllStandardOutput();
        const Run r = parse(p.exitCode(), out, p.readAllStandardError());

        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines.value(0).value("boards").toArray().size(), BOARDS.size());
        QVERIFY(!r.out.contains("late-board"));
        QVERIFY(r.summary("70B3D57ED00000FF").isEmpty());
        // Not being in the report is not enough: the board itself must not have received a single
        // command.
        QVERIFY(late.receivedCommands().isEmpty());
        QCOMPARE(r.batch().value("passed").toInt(), BOARDS.size());
        // A run started now takes it.
        QProcess ports;
        // The same port entry is used again, which shows that the board could be found and was
        // left out above because of when it appeared, not because its entry was wrong.
        ports.setProcessEnvironment(environment({latePath + "=239A:800C"}));
        ports.start(QStringLiteral(OSTRELL_CLI_PATH), {"ports"});
        QVERIFY(ports.waitForFinished(30000));
        QVERIFY(ports.readAllStandardOutput().contains(latePath.toUtf8()));
    }

    // Updates take turns: each Pelorn waits for the bootloader alone, is
    // updated and comes back on its port with the new firmware; the Carvet,
    // with no newer image, is up to date.
    void updatesTakeTurns() {
        QTemporaryDir tmp;
        const QString programs = tmp.filePath("programs");
        QDir().mkpath(programs);
        QFile(programs + "/Pelorn_main_37_v1.3-0-0.bin").open(QIODevice::WriteOnly);
        // The stand-in flash tool, leaving a mark when it is done.
        QFile script(programs + "/UploadProgram.sh");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The wrapper passes its arguments on to the fake tool, then creates a file named after
        // the port in its first argument, such as flashed-pelorn0-boot. It keeps the tool's exit
        // status, as touch would otherwise replace it with its own.
        script.write(QStringLiteral("#!/bin/sh\nsh '%1/UploadProgram.sh' \"$@\"\nstatus=$?\n"
                                    "touch \"%2/flashed-$(basename \"$1\")\"\nexit $status\n")
                         .arg(FAKE_FLASH_DIR, tmp.path())
                         .toUtf8());
        script.close();
        // A file created through QFile is not executable by default, and the program has to be
        // able to run the script.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        std::vector<std::unique_ptr<SimulatedBoard>> pelorns;
        QStringList ports;
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral("pelorn%1").arg(i);
            // Each board has two fixed link names, one for normal use and one for its bootloader,
            // so it can leave its port and come back under the same name.
            pelorns.push_back(std::make_unique<SimulatedBoard>(
                QStringList{"--link", tmp.filePath(name), "--bootloader-link", tmp.filePath(name + "-boot"),
                            "--dev-eui", QStringLiteral("70B3D57ED000010%1").arg(i)}));
            ports << tmp.filePath(name) + "=239A:800C" << tmp.filePath(name + "-boot") + "=2341:004D";
        }
        SimulatedBoard carvet({"--kind", "CARVET", "--pcb", "4.2", "--link", tmp.filePath("carvet")});
        ports << tmp.filePath("carvet") + "=239A:800E";
        // Starts from the plain system environment instead of environment(), so the four boards
        // made by init() are not listed. The check service is not needed, as this run has no
        // --check.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OSTRELL_VIRTUAL_PORTS", ports.join(';'));
        env.insert("FAKE_FLASH_SCENARIO", "success");

        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OSTRELL_CLI_PATH), {"commission", "--programs", programs, "--update"});
        QByteArray out;
        // Holds the ports already dealt with, so that an old press-reset line is not answered a
        // second time.
        QStringList order; // press-reset and firmware lines, as they came
        // The count is the turn, not the board: either Pelorn may be asked first, and the port in
        // the message tells which one it is.
        for (int updated = 0; updated < 2; ++updated) {
            QString port;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             p.waitForReadyRead(50);
                             out += p.readAllStandardOutput();
                             // Reads the whole output again on each pass. A last line that has
                             // arrived in part does not parse and gives an empty object; it is
                             // recognised on a later pass, once the rest has come.
                             for (const QByteArray& line : out.split('\n')) {
                                 const QJsonObject o = QJsonDocument::fromJson(line).object();
                                 if (o.value("outcome") == "press-reset" &&
                                     !order.contains(o.value("port").toString()))
                                     port = o.value("port").toString();
                             }
                             return !port.isEmpty();
                         },
                         60000),
                     out.constData());
            order.append(port);
            const int board = port.endsWith("pelorn0") ? 0 : 1;
            // The board must be in its bootloader before the newline is sent, because that newline
            // tells the program that the reset button was pressed.
            pelorns[size_t(board)]->control("bootloader enter");
            p.write("\n");
            const QString mark = tmp.filePath("flashed-pelorn" + QString::number(board) + "-boot");
            // The mark appears when the flash script is done. Leaving the bootloader before that
            // would take the port away from a tool still at work.
            QVERIFY(QTest::qWaitFor([&] { return QFile::exists(mark); }, 60000));
            // Only this board has been in its bootloader so far.
            if (updated == 0)
                QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("flashed-pelorn%1-boot").arg(1 - board))));
            // The board returns on its usual port and reports the new version, which the program
            // needs to see before this board's update can end.
            pelorns[size_t(board)]->control("bootloader leave v1.3-0-0");
        }
        QVERIFY(p.waitForFinished(60000));
        out += p.readAllStandardOutput();
        const Run r = parse(p.exitCode(), out, p.readAllStandardError());

        QVERIFY2(r.status == 0, r.out + r.err);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject summary = r.summary(QStringLiteral("70B3D57ED000010%1").arg(i));
            QCOMPARE(summary.value("firmwareBefore").toString(), "1.2");
            QCOMPARE(summary.value("firmwareAfter").toString(), "1.3");
            QCOMPARE(summary.value("result").toString(), "passed");
        }
        const QJsonObject carvetSummary = r.summary("0011223344556677");
        // Having no newer image counts as a passed firmware step, and the version stays at 1.2.
        QCOMPARE(carvetSummary.value("steps").toObject().value("firmware").toString(), "passed");
        QCOMPARE(carvetSummary.value("firmwareAfter").toString(), "1.2");
        // The second board was asked for its reset button only once the
        // first one's update had ended.
        const int firstDone = r.out.indexOf("Upload success: Pelorn_main_37_v1.3-0-0.bin");
        // Searches on from just after the first press-reset to find the second one. If there was
        // no second, the result is -1 and the comparison below fails.
        const int secondAsked = r.out.indexOf("press-reset", r.out.indexOf("press-reset") + 1);
        QVERIFY(firstDone >= 0 && firstDone < secondAsked);
    }

    // Each row is a mistake in the command line that must be found before any board is contacted.
    // The configuration files named here need not exist, apart from the point of the "file
    // missing" row.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("why");
        QTest::newRow("update without programs") << QStringList{"--update"} << "--update needs --programs";
        QTest::newRow("programs folder missing")
            << QStringList{"--programs", "/nonexistent/programs"} << "--programs needs an existing folder";
        QTest::newRow("config without kind")
            << QStringList{"--config", "site.json"} << "--config needs KIND=FILE";
        QTest::newRow("config of an unknown kind")
            << QStringList{"--config", "BRIDGE=site.json"} << "--config needs KIND=FILE";
        // The kind is written in two different cases, so both must be taken as PELORN for the
        // clash to be noticed.
        QTest::newRow("two files for one kind")
            << QStringList{"--config", "PELORN=a.json", "--config", "pelorn=b.json"}
            << "two files for PELORN";
        QTest::newRow("file missing") << QStringList{"--config", "PELORN=/nonexistent/site.json"}
                                      << "config file /nonexistent/site.json refused";
        QTest::newRow("port unknown")
            << QStringList{"--ports", "/dev/nothing-here"} << "/dev/nothing-here is not a known board";
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, why);
        const Run r = commission(args, environment());
        // Status 2 marks a wrong command line, as distinct from 1, which a batch gives when a
        // board fails.
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(why.toUtf8()), r.err.constData());
        // The boards are attached and listed during this run, so an empty command log shows that
        // the refusal came before any of them was spoken to.
        for (const auto& board : boards)
            QVERIFY(board->receivedCommands().isEmpty());
    }
};

// Runs with a QCoreApplication, so no display is needed; QImage, used for the drawn page, works
// without a GUI application.
QTEST_GUILESS_MAIN(TstCliCommission)
#include "tst_cliCommission.moc"
