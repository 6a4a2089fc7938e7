// The Debian package as a user gets it: made by cpack from this build,
// unpacked with dpkg -x into a scratch root, and its ostrell-cli started from
// there.
#include "config/configFileUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// What a finished process left behind. The status is its exit code, or -1 when it crashed or was
// killed, so a caller only has to compare it with 0.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program and blocks until it ends or timeoutMs runs out; a process still running by
// then is killed and comes back with status -1. The default of 300000 ms gives five minutes, while
// the tests that start a script or a packaged program pass 30 seconds.
Run run(const QString& program, const QStringList& arguments, int timeoutMs = 300000,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    // kill() only sends the signal, so this second wait lets the process really end before its
    // exit state and output are read. For a process that has already finished it returns at once.
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
} // namespace

// initTestCase makes and unpacks the package once, and the tests then only read deb_ and root_.
// Whatever a test has to write goes into a temporary folder of its own, so the tests do not depend
// on their order.
class TestDebPackage : public QObject {
    Q_OBJECT
    QTemporaryDir scratch_;
    QString deb_;
    // The folder that plays "/" for the unpacked files.
    QString root_;

    // Takes a path without a leading slash: QDir::filePath returns an absolute path unchanged, and
    // the test would then look at the machine's own files.
    QString inRoot(const QString& path) const { return QDir(root_).filePath(path); }

private slots:
    // When a check fails here, Qt Test skips the remaining tests, so they can rely on both paths
    // being set.
    void initTestCase() {
        QVERIFY(scratch_.isValid());
        const QString out = scratch_.filePath(QStringLiteral("out"));
        // -B sends cpack's output into the scratch folder, which is new for each run, so the
        // package found below is the one made here. Both macros must expand to string literals,
        // since QStringLiteral needs them.
        const Run made = run(QStringLiteral(CPACK_PATH),
                             {"-G", "DEB", "--config", QStringLiteral(CPACK_CONFIG), "-B", out});
        QVERIFY2(made.status == 0, made.out + made.err);
        const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
        // Exactly one package is expected; with several, first() would pick one by name and leave
        // the others untested.
        QCOMPARE(debs.size(), 1);
        deb_ = QDir(out).filePath(debs.first());
        root_ = scratch_.filePath(QStringLiteral("root"));
        // dpkg -x needs no root rights and runs no maintainer scripts; those are tried separately
        // in maintainerScripts.
        const Run unpacked = run(QStringLiteral("dpkg"), {"-x", deb_, root_});
        QVERIFY2(unpacked.status == 0, unpacked.err);
    }

    void controlFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("part"); // a text the field holds
        QTest::newRow("name") << "Package"
                              << "ostrell";
        QTest::newRow("Qt widgets") << "Depends"
                                    << "libqt5widgets5";
        QTest::newRow("serial port") << "Depends"
                                     << "libqt5serialport5";
        QTest::newRow("plot") << "Depends"
                              << "libqcustomplot";
    }
    void controlFields() {
        QFETCH(QString, field);
        QFETCH(QString, part);
        // With a single field named, dpkg-deb -f prints just its value. Depends is one long list
        // with version conditions, hence the search for a part instead of an exact match.
        const Run r = run(QStringLiteral("dpkg-deb"), {"-f", deb_, field});
        QCOMPARE(r.status, 0);
        QVERIFY2(QString::fromUtf8(r.out).contains(part), r.out.constData());
    }

    void contents_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind"); // program, file, folder, or link:TARGET
        QTest::newRow("Ostrell") << "opt/ostrell/Ostrell"
                                 << "program";
        QTest::newRow("ostrell-cli") << "opt/ostrell/ostrell-cli"
                                     << "program";
        QTest::newRow("Trosset") << "opt/ostrell/Trosset"
                                 << "program";
        QTest::newRow("core library") << "opt/ostrell/libostrell_core.so"
                                      << "file";
        QTest::newRow("pictures") << "opt/ostrell/addOns/images/LogoKeldra.png"
                                  << "file";
        QTest::newRow("check pictures") << "opt/ostrell/addOns/images/Good.png"
                                        << "file";
        QTest::newRow("firmware folder") << "opt/ostrell/addOns/programs"
                                         << "folder";
        QTest::newRow("upload script") << "opt/ostrell/addOns/programs/UploadProgram.sh"
                                       << "program";
        QTest::newRow("ostrell link") << "usr/bin/ostrell"
                                      << "link:/opt/ostrell/Ostrell";
        QTest::newRow("ostrell-cli link") << "usr/bin/ostrell-cli"
                                          << "link:/opt/ostrell/ostrell-cli";
        QTest::newRow("trosset link") << "usr/bin/trosset"
                                      << "link:/opt/ostrell/Trosset";
        QTest::newRow("desktop entry") << "usr/share/applications/ostrell.desktop"
                                       << "file";
        QTest::newRow("icon") << "usr/share/icons/hicolor/256x256/apps/ostrell.png"
                              << "file";
        // The number in the name matters: systemd acts on the uaccess tag in its own
        // 73-seat-late.rules, so a file sorted after that one would set the tag too late.
        QTest::newRow("udev rule") << "usr/lib/udev/rules.d/70-ostrell.rules"
                                   << "file";
    }
    void contents() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        const QFileInfo info(inRoot(path));
        // Links are handled first because isFile, isDir and size follow a link to its target,
        // which is an absolute path outside the scratch root.
        if (kind.startsWith(QLatin1String("link:"))) {
            QVERIFY2(info.isSymLink(), qPrintable(path));
            QCOMPARE(QFile::symLinkTarget(info.filePath()), kind.mid(5));
            // For "link:/opt/ostrell/Ostrell", mid(5) is the target as stored in the link, and
            // mid(6) drops the slash as well, giving "opt/ostrell/Ostrell" to look up in the
            // scratch root.
            QVERIFY(QFileInfo::exists(inRoot(kind.mid(6))));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY2(info.isDir(), qPrintable(path));
        } else {
            QVERIFY2(info.isFile() && info.size() > 0, qPrintable(path));
            // Compared in both directions: a program without its execute bit fails, and so does a
            // picture or rule file that has one.
            QCOMPARE(info.isExecutable(), kind == QLatin1String("program"));
        }
    }

    void desktopEntryStartsTheProgram() {
        QFile entry(inRoot(QStringLiteral("usr/share/applications/ostrell.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        // The newlines on both sides demand the whole line, so a TryExec= line or an Exec= with
        // further arguments does not pass. Icon=ostrell is a theme name, which the desktop
        // resolves to the hicolor picture checked in contents.
        QVERIFY(text.contains(QStringLiteral("\nExec=/opt/ostrell/Ostrell\n")));
        QVERIFY(text.contains(QStringLiteral("\nIcon=ostrell\n")));
    }

    void descriptionHasNoStraySemicolon() {
        const Run r = run(QStringLiteral("dpkg-deb"), {"-f", deb_, "Description"});
        QCOMPARE(r.status, 0);
        // CMake joins the elements of a list with semicolons, so a description put together from
        // several strings can show one where two of them meet. The sentence must be there, with no
        // semicolon right before it nor after a blank.
        QVERIFY2(r.out.contains("ostrell-cli does the same from a shell") &&
                     !r.out.contains(";ostrell-cli") && !r.out.contains(" ;"),
                 r.out.constData());
    }

    void udevRule_data() {
        QTest::addColumn<QString>("identity");
        // The rows come from the program's own tables, so a board added there fails this test
        // until the rule file names it too.
        for (const UsbIdentityTable* table : {&KDR_BOARD_VID_PID(), &KDR_BOOTLOADER_VID_PID()})
            for (const auto& [name, identity] : *table)
                QTest::newRow(qPrintable(name)) << identity;
    }
    // Every board and bootloader of the catalogue, its serial port and its
    // USB device, to the user at the seat.
    void udevRule() {
        QFETCH(QString, identity);
        QFile rule(inRoot(QStringLiteral("usr/lib/udev/rules.d/70-ostrell.rules")));
        QVERIFY(rule.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(rule.readAll()).split('\n');
        // An identity such as "1A2B:3C4D" gives "1a2b" and "3c4d". The kernel shows these ids in
        // lower case and udev compares them as text, so upper case in a rule would never match.
        const QString vendor = identity.section(':', 0, 0).toLower();
        const QString product = identity.section(':', 1, 1).toLower();
        for (const QString& subsystem : {QStringLiteral("tty"), QStringLiteral("usb")}) {
            // A tty device has no USB ids of its own; ATTRS also searches its parents, while ATTR
            // reads the USB device itself.
            const QString attribute = subsystem == "tty" ? "ATTRS" : "ATTR";
            const QString line =
                QStringLiteral("SUBSYSTEM==\"%1\", %2{idVendor}==\"%3\", %2{idProduct}==\"%4\", "
                               "TAG+=\"uaccess\"")
                    .arg(subsystem, attribute, vendor, product);
            // The list is searched for the whole line, so even a different blank or order of the
            // keys in the rule file fails.
            QVERIFY2(lines.contains(line), qPrintable(line));
        }
    }

    // Reloading is expected on configure, remove and purge. On an upgrade dpkg runs the old postrm
    // first and the new postinst with configure later, so the reload is left to the latter.
    // Without udevadm the script must still end with 0.
    void maintainerScripts_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("udevHere");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("installed") << "postinst"
                                   << "configure" << true << true;
        QTest::newRow("installed where no udev runs") << "postinst"
                                                      << "configure" << false << false;
        QTest::newRow("failed upgrade undone") << "postinst"
                                               << "abort-upgrade" << true << false;
        QTest::newRow("removed") << "postrm"
                                 << "remove" << true << true;
        QTest::newRow("purged") << "postrm"
                                << "purge" << true << true;
        QTest::newRow("upgraded") << "postrm"
                                  << "upgrade" << true << false;
    }
    // The scripts as dpkg runs them, with a udevadm that notes its calls.
    void maintainerScripts() {
        QFETCH(QString, script);
        QFETCH(QString, argument);
        QFETCH(bool, udevHere);
        QFETCH(bool, reloads);
        // New for each row, so calls noted by an earlier row are never counted again.
        QTemporaryDir dir;
        const QString control = dir.filePath("control");
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {"-e", deb_, control}).status, 0);
        const QFileInfo info(QDir(control).filePath(script));
        QVERIFY2(info.isFile(), qPrintable(script));
        // 0755, as dpkg wants its maintainer scripts.
        const QFileDevice::Permissions rwxr_xr_x =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        // The mask covers the nine mode bits. It drops the flags Qt adds for the current user, and
        // it includes the write bits of group and other so that a mode of 0775 is caught.
        const QFileDevice::Permissions ownerGroupOther =
            rwxr_xr_x | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QCOMPARE(info.permissions() & ownerGroupOther, rwxr_xr_x);

        const QString bin = dir.filePath("bin");
        QDir().mkpath(bin);
        const QString calls = dir.filePath("calls");
        if (udevHere) {
            QFile udevadm(QDir(bin).filePath("udevadm"));
            QVERIFY(udevadm.open(QIODevice::WriteOnly));
            // Each call appends its arguments as one line, which keeps the number and order of the
            // calls. The script gets by with an absolute interpreter and the shell's built-in
            // echo, as PATH holds nothing else.
            udevadm.write(("#!/bin/sh\necho \"$*\" >> '" + calls + "'\n").toUtf8());
            // Closed before it is run, as Linux refuses to execute a file still open for writing.
            udevadm.close();
            QVERIFY(udevadm.setPermissions(udevadm.permissions() | QFileDevice::ExeOwner));
        }
        QProcessEnvironment env;
        env.insert("PATH", bin); // nothing else: no real udevadm is reached
        const Run r = run(QStringLiteral("/bin/sh"), {info.filePath(), argument}, 30000, env);
        QVERIFY2(r.status == 0, r.err.constData());
        QFile noted(calls);
        // The file appears with the first call, so a missing one means that udevadm was never
        // called.
        const QStringList made = noted.open(QIODevice::ReadOnly)
                                     ? QString::fromUtf8(noted.readAll()).split('\n', Qt::SkipEmptyParts)
                                     : QStringList();
        if (!reloads) {
            QCOMPARE(made, QStringList());
            return;
        }
        // The order counts: trigger replays the events of devices already plugged in, and these
        // have to meet the rules just reloaded.
        QCOMPARE(made.size(), 2);
        QCOMPARE(made.at(0), QStringLiteral("control --reload-rules"));
        QVERIFY2(made.at(1).startsWith("trigger ") && made.at(1).contains("--subsystem-match=tty"),
                 qPrintable(made.at(1)));
    }

    void programsAnswerTheirVersion_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("Ostrell") << "Ostrell";
        QTest::newRow("ostrell-cli") << "ostrell-cli";
        QTest::newRow("Trosset") << "Trosset";
    }
    // The package's version is the programs' own; Ostrell needs no display to say it.
    void programsAnswerTheirVersion() {
        QFETCH(QString, program);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables a program that sets up its graphical application before looking
        // at --version fails to start here.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        const Run r = run(inRoot("opt/ostrell/" + program), {"--version"}, 30000, env);
        QVERIFY2(r.status == 0, r.err.constData());
        const QString said = QString::fromUtf8(r.out);
        QVERIFY2(said.startsWith(program + ' ') && said.endsWith('\n') && said.count('\n') == 1,
                 r.out.constData());
        // Skips the name and the blank after it: "Ostrell v1.2.3" leaves "v1.2.3", which becomes
        // "1.2.3" below for the comparison with the package.
        const QString revision = said.mid(program.size() + 1).trimmed();
        QVERIFY(!revision.isEmpty() && revision != QLatin1String("Version inconnue"));

        // The status is not checked here: if dpkg-deb prints nothing, the empty text cannot equal
        // the stamped version, which has at least one character.
        QString packaged =
            QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {"-f", deb_, "Version"}).out).trimmed();
        QString stamped = revision;
        if (QRegularExpression("^[vV][0-9]").match(stamped).hasMatch())
            stamped.remove(0, 1); // a Debian version starts with a digit
        QCOMPARE(packaged, stamped);
    }

    void unpackedCommandLineRuns() {
        // Also shows that the loader finds the libraries the program needs when it is started from
        // the scratch root.
        const Run r = run(inRoot(QStringLiteral("opt/ostrell/ostrell-cli")), {"--help"}, 30000);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith("usage: ostrell-cli COMMAND"), r.out.constData());
    }

    // MuPDF and the board link live once, in the shared core library; the
    // programs stay small enough to mail and to update over a site's link.
    void programsAndPackageStaySmall() {
#ifdef OSTRELL_INSTRUMENTED_BUILD
        // QSKIP returns from the test, so no size is measured in such a build.
        QSKIP("a sanitizer or debug build is larger by design");
#endif
        constexpr qint64 MB = 1024 * 1024;
        for (const char* path : {"opt/ostrell/Ostrell", "opt/ostrell/ostrell-cli", "opt/ostrell/Trosset",
                                 "opt/ostrell/libostrell_core.so"}) {
            // A missing file has size 0, which the lower bound turns into a failure. The upper one
            // is 15 * 1048576 = 15728640 bytes.
            const qint64 size = QFileInfo(inRoot(QLatin1String(path))).size();
            QVERIFY2(size > 0 && size < 15 * MB,
                     qPrintable(QStringLiteral("%1: %2 bytes").arg(path).arg(size)));
        }
        QVERIFY2(QFileInfo(deb_).size() < 35 * MB, qPrintable(QString::number(QFileInfo(deb_).size())));
    }
};

// Runs on a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestDebPackage)
#include "tst_debPackage.moc"
