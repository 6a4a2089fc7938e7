// The upload script the package ships: how it starts the flash tool (the
// one beside it, else bossac from the PATH) and what it says without one.
// A stand-in bossac prints the arguments it was given, one a line.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstUploadScript : public QObject {
    Q_OBJECT

    static void writeTool(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile tool(path);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done\necho Verify successful\n");
        tool.close();
        QVERIFY(tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner));
    }

private slots:
    void toolFound_data() {
        QTest::addColumn<QString>("where"); // beside, path, none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        const QString args = QStringLiteral("arg:--port=/dev/ttyACM0\narg:-i\narg:-e\narg:-w\narg:-v\n"
                                            "arg:IMAGE\narg:--offset=0x2000\narg:-R\nVerify successful\n");
        QTest::newRow("bossac beside the script") << "beside" << 0 << args;
        QTest::newRow("bossac on the PATH") << "path" << 0 << args;
        QTest::newRow("no bossac") << "none" << 127 << "";
    }
    void toolFound() {
        QFETCH(QString, where);
        QFETCH(QString, out);
        QTemporaryDir dir;
        const QString script = dir.filePath("programs/UploadProgram.sh");
        QDir().mkpath(dir.filePath("programs"));
        QVERIFY(QFile::copy(QStringLiteral(UPLOAD_SCRIPT), script));
        if (where == QLatin1String("beside"))
            writeTool(dir.filePath("programs/Bossac/1.9.1/bossac"));
        if (where == QLatin1String("path"))
            writeTool(dir.filePath("bin/bossac"));
        // An image name with a blank reaches the tool as one argument.
        const QString image = dir.filePath("programs/Pelorn_main board_37_1.3.bin");

        QProcess p;
        QProcessEnvironment env;
        env.insert("PATH", dir.filePath("bin") + ":/usr/bin:/bin");
        p.setProcessEnvironment(env);
        p.start("sh", {script, "/dev/ttyACM0", image});
        QVERIFY(p.waitForFinished(30000));
        QTEST(p.exitCode(), "status");
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out.replace("IMAGE", image));
        if (where == QLatin1String("none"))
            QVERIFY(p.readAllStandardError().startsWith("bossac not found: install the bossa-cli package"));
    }
};

QTEST_GUILESS_MAIN(TstUploadScript)
#include "tst_uploadScript.moc"
