// Serial access on Linux through the real ostrell-cli: the udev rule it
// writes for the catalogue's identities, an open refused for want of rights
// (run as an unprivileged user), and a board unplugged under an exchange.
#include "common/SimulatedBoard.h"
#include "config/configFileUi.h"
#include "model/link/SerialAccess.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Starts the ostrell-cli executable as a child process and judges it by its exit status, standard
// output and standard error. The cli() helper builds the environment, runs the program to its end
// and returns a Run, while ownLines() cuts the error stream down to the program's own message. The
// rule tests compare the output with the identity tables. The port tests hand the program the path
// of a SimulatedBoard, which has to stay alive until the run is over.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// ostrell-cli, or, with asUser, ostrell-cli run through setpriv as that uid.
Run cli(const QStringList& args, int asUser = -1) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set to empty instead of left alone, so a value in the shell that started the tests does not
    // reach the child.
    env.insert("OSTRELL_VIRTUAL_PORTS", QString());
    // The unprivileged user has no home of its own to log into.
    env.insert("HOME", QDir::tempPath());
    p.setProcessEnvironment(env);
    if (asUser < 0) {
        p.start(QStringLiteral(OSTRELL_CLI_PATH), args);
    } else {
        const QString id = QString::number(asUser);
        // Changing the uid and gid is not enough: without --clear-groups the child would keep the
        // caller's supplementary groups, and one of them could still grant the port.
        p.start(QStandardPaths::findExecutable("setpriv"),
                QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups",
                            QStringLiteral(OSTRELL_CLI_PATH)} +
                    args);
    }
    p.waitForFinished(30000);
    // A crashed child gives -1, which no test expects, so a crash cannot pass for an ordinary
    // failure status.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The lines ostrell-cli itself wrote on standard error (not the trace).
QStringList ownLines(const QByteArray& err) {
    QStringList lines;
    // Once a prefixed line has been seen, every later line is kept as well, because the hint that
    // follows a failure has no prefix. Trace, "ostrell-cli: ..." and hint therefore give two
    // lines.
    bool afterFailure = false;
    for (const QString& line : QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("ostrell-cli: ") || afterFailure)
            lines.append(line);
        afterFailure = afterFailure || line.startsWith("ostrell-cli: ");
    }
    return lines;
}
} // namespace

class TestCliSerialAccess : public QObject {
    Q_OBJECT

private slots:
    void udevRule_data() {
        QTest::addColumn<QString>("identity");
        for (const UsbIdentityTable* table : {&KDR_BOARD_VID_PID(), &KDR_BOOTLOADER_VID_PID()})
            for (const auto& [name, identity] : *table)
                QTest::newRow(qPrintable(name)) << identity;
    }
    // Each identity's serial port and USB device, in the lower-case form of sysfs.
    void udevRule() {
        QFETCH(QString, identity);
        const Run r = cli({"udev-rule"});
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n');
        // Identities are "vendor:product" in hexadecimal, so "1A2B:3C4D" gives "1a2b" and "3c4d".
        // udev compares the text as it stands, hence the lower case.
        const QString vendor = identity.section(':', 0, 0).toLower();
        const QString product = identity.section(':', 1, 1).toLower();
        // ATTRS also searches the parent devices, which a tty needs because the ids belong to the
        // USB device above it. The usb rule matches that device itself, so ATTR is enough.
        QVERIFY(lines.contains(QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", "
                                              "ATTRS{idProduct}==\"%2\", TAG+=\"uaccess\"")
                                   .arg(vendor, product)));
        QVERIFY(lines.contains(QStringLiteral("SUBSYSTEM==\"usb\", ATTR{idVendor}==\"%1\", "
                                              "ATTR{idProduct}==\"%2\", TAG+=\"uaccess\"")
                                   .arg(vendor, product)));
    }

    void udevRule_everyRuleGivesAccessOnly() {
        const Run r = cli({"udev-rule"});
        int rules = 0;
        for (const QString& line : QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith('#'))
                continue;
            ++rules;
            QVERIFY2(line.endsWith(", TAG+=\"uaccess\"") && !line.contains("MODE") &&
                         !line.contains("GROUP") && !line.contains("RUN"),
                     qPrintable(line));
        }
        // Two rules per identity, tty and usb: three identities would make six rules. The exact
        // count also catches a rule for a device outside the tables.
        QCOMPARE(rules, 2 * (KDR_BOARD_VID_PID().size() + KDR_BOOTLOADER_VID_PID().size()));
    }

    void udevRule_toAFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("70-ostrell.rules");
        // The child inherits this mask, so a file created with default rights would be closed to
        // other users. The mask is put back before the first check, since a failing check leaves
        // the function.
        const mode_t previous = ::umask(077); // a root shell's strict umask
        const int status = cli({"udev-rule", path}).status;
        ::umask(previous);
        QCOMPARE(status, 0);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), cli({"udev-rule"}).out);
        // udev and every user read it.
        QVERIFY(written.permissions() & QFileDevice::ReadOther);

        const Run refused = cli({"udev-rule", dir.filePath("no-such-folder/70-ostrell.rules")});
        QCOMPARE(refused.status, 3);
        QVERIFY2(refused.err.startsWith("ostrell-cli: the rule was not written to "),
                 refused.err.constData());
    }

    void openRefused_saysWhatToDo_data() {
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<QString>("port"); // empty: the simulated board's
        QTest::addColumn<bool>("hint");
        QTest::newRow("not this user's port") << true << QString() << true;
        QTest::newRow("this user's port") << false << QString() << false;
        QTest::newRow("no such port") << true << "/dev/ostrell-no-such-port" << false;
    }
    void openRefused_saysWhatToDo() {
        QFETCH(bool, unprivileged);
        QFETCH(QString, port);
        QFETCH(bool, hint);
        // Only the rows that change user are skipped; the row for the port's owner runs on any
        // machine.
        if (unprivileged && (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()))
            QSKIP("needs root and setpriv to run ostrell-cli as an unprivileged user");
        SimulatedBoard board; // a pseudo-terminal only its owner may open
        const Run r =
            cli({"identity", "--port", port.isEmpty() ? board.path() : port}, unprivileged ? 65534 : -1);
        if (!hint && port.isEmpty()) {
            QCOMPARE(r.status, 0);
            return;
        }
        QCOMPARE(r.status, 3);
        const QStringList lines = ownLines(r.err);
        QVERIFY2(lines.value(0).startsWith("ostrell-cli: SerialPortError: "), r.err.constData());
        if (hint) {
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(1), SerialAccess::permissionHint());
            // The comparison above would hold for any wording, so the hint's useful parts are
            // checked separately.
            QVERIFY(lines.at(1).contains("dialout") && lines.at(1).contains(SerialAccess::UDEV_RULE_PATH));
        } else {
            // More rights would not help with a port that does not exist, so no hint may follow.
            QCOMPARE(lines.size(), 1);
        }
    }

    // Told in words, after the failure kind; the platform's text stays on the trace.
    void unpluggedMidExchange() {
        SimulatedBoard board;
        board.control("fault hangup times=1");
        const Run r = cli({"identity", "--port", board.path()});
        QCOMPARE(r.status, 3);
        // Comparing the whole list also proves that no permission hint is added when the link
        // fails after a successful open.
        QCOMPARE(ownLines(r.err), QStringList{QStringLiteral("ostrell-cli: SerialPortError: ") +
                                              SerialAccess::LINK_FAILED_TEXT});
    }
};

QTEST_GUILESS_MAIN(TestCliSerialAccess)
#include "tst_cliSerialAccess.moc"
