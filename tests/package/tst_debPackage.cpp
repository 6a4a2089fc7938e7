// The Debian package as a user gets it: made by cpack from this build,
// unpacked with dpkg -x into a scratch root, and its ostrell-cli started from
// there.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& arguments, int timeoutMs = 300000) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
} // namespace

class TestDebPackage : public QObject {
    Q_OBJECT
    QTemporaryDir scratch_;
    QString deb_;
    QString root_;

    QString inRoot(const QString& path) const { return QDir(root_).filePath(path); }

private slots:
    void initTestCase() {
        QVERIFY(scratch_.isValid());
        const QString out = scratch_.filePath(QStringLiteral("out"));
        const Run made = run(QStringLiteral(CPACK_PATH),
                             {"-G", "DEB", "--config", QStringLiteral(CPACK_CONFIG), "-B", out});
        QVERIFY2(made.status == 0, made.out + made.err);
        const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb_ = QDir(out).filePath(debs.first());
        root_ = scratch_.filePath(QStringLiteral("root"));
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
                                      << "program";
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
    }
    void contents() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        const QFileInfo info(inRoot(path));
        if (kind.startsWith(QLatin1String("link:"))) {
            QVERIFY2(info.isSymLink(), qPrintable(path));
            QCOMPARE(QFile::symLinkTarget(info.filePath()), kind.mid(5));
            QVERIFY(QFileInfo::exists(inRoot(kind.mid(6))));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY2(info.isDir(), qPrintable(path));
        } else {
            QVERIFY2(info.isFile() && info.size() > 0, qPrintable(path));
            QCOMPARE(info.isExecutable(), kind == QLatin1String("program"));
        }
    }

    void desktopEntryStartsTheProgram() {
        QFile entry(inRoot(QStringLiteral("usr/share/applications/ostrell.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.contains(QStringLiteral("\nExec=/opt/ostrell/Ostrell\n")));
        QVERIFY(text.contains(QStringLiteral("\nIcon=ostrell\n")));
    }

    void unpackedCommandLineRuns() {
        const Run r = run(inRoot(QStringLiteral("opt/ostrell/ostrell-cli")), {"--help"}, 30000);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith("usage: ostrell-cli COMMAND"), r.out.constData());
    }

    // MuPDF and the board link live once, in the shared core library; the
    // programs stay small enough to mail and to update over a site's link.
    void programsAndPackageStaySmall() {
        constexpr qint64 MB = 1024 * 1024;
        for (const char* path : {"opt/ostrell/Ostrell", "opt/ostrell/ostrell-cli", "opt/ostrell/Trosset",
                                 "opt/ostrell/libostrell_core.so"}) {
            const qint64 size = QFileInfo(inRoot(QLatin1String(path))).size();
            QVERIFY2(size > 0 && size < 15 * MB, qPrintable(QStringLiteral("%1: %2 bytes").arg(path).arg(size)));
        }
        QVERIFY2(QFileInfo(deb_).size() < 35 * MB, qPrintable(QString::number(QFileInfo(deb_).size())));
    }
};

QTEST_GUILESS_MAIN(TestDebPackage)
#include "tst_debPackage.moc"
