// cmake/GitRevision.cmake: the revision text written into the build from
// `git describe`, in scratch repositories.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
// A failed or overdue command only logs a warning; whatever it printed is still returned, so the
// failure shows in the caller's comparison. Trimming drops the final newline, which lets a hash be
// compared directly.
QString run(const QString& program, const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    // The exit code means something only once the process has finished, hence the order of the two
    // tests.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(' ')),
                 p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

// Runs the script the way a build would, in CMake's script mode, and reads the revision back from
// the header it writes. A test usually goes newRepo(), commit(), perhaps a tag, then stamp(), all
// inside a QTemporaryDir that removes itself.
class TstGitRevision : public QObject {
    Q_OBJECT

    QString script;
    QString git;
    QString cmake;

    QString git_(const QString& repo, const QStringList& args) { return run(git, args, repo); }

    void commit(const QString& repo, int n) {
        // Empty commits need no files, and each adds exactly one to the distance from the tag.
        // With n = 0 nothing is committed, which is how a case stays on its tag.
        for (int i = 0; i < n; ++i)
            git_(repo, {"commit", "-q", "--allow-empty", "-m", QString("change %1").arg(i)});
    }

    // fallback: the project's version given to the script, none when null.
    QString stamp(const QString& repo, const QString& header, const QString& fallback = QString()) {
        QStringList args{"-DSOURCE_DIR=" + repo, "-DOUTPUT=" + header};
        // Null and empty differ here: a null fallback leaves the definition out altogether, an
        // empty one would be passed as such.
        if (!fallback.isNull())
            args << "-DFALLBACK_VERSION=" + fallback;
        // CMake reads the definitions before it runs the script, so they have to stand ahead of
        // -P.
        run(cmake, args << "-P" << script, repo);
        QFile f(header);
        // The bracketed markers here and below keep a missing header or define from passing for an
        // empty revision.
        if (!f.open(QIODevice::ReadOnly))
            return "<no header>";
        const QString text = QString::fromUtf8(f.readAll());
        const QString key = "#define OSTRELL_GIT_DESCRIBE \"";
        const int at = text.indexOf(key);
        // Cuts at the closing quote: from v1.0-0-abc" and what follows, v1.0-0-abc is left.
        return at < 0 ? "<no define>" : text.mid(at + key.size()).section('"', 0, 0);
    }

    QString newRepo(const QTemporaryDir& dir) {
        const QString repo = dir.filePath("repo");
        QDir().mkpath(repo);
        git_(repo, {"init", "-q"});
        // The identity is set in the repository itself because git refuses to commit without one
        // and the machine may have none. Signing is turned off since it could ask for a key.
        git_(repo, {"config", "user.email", "dev@example.org"});
        git_(repo, {"config", "user.name", "Dev"});
        git_(repo, {"config", "commit.gpgsign", "false"});
        return repo;
    }

private slots:
    void initTestCase() {
        script = QFINDTESTDATA("../../cmake/GitRevision.cmake");
        git = QStandardPaths::findExecutable("git");
        cmake = QStandardPaths::findExecutable("cmake");
        // A skip in initTestCase() skips the whole class, so the tests can rely on all three
        // paths.
        if (script.isEmpty() || git.isEmpty() || cmake.isEmpty())
            QSKIP("git, cmake or the script is missing");
    }

    void describe_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("commitsAfterTag");
        QTest::addColumn<QString>("fallback");     // the project's version, if any
        QTest::addColumn<QString>("expectedHead"); // before the hash
        QTest::newRow("commits after the tag") << "v2.3" << 4 << QString() << "v2.3-4-";
        // The distance is expected even when it is zero.
        QTest::newRow("on the tag") << "v1.0" << 0 << QString() << "v1.0-0-";
        QTest::newRow("tag holding hyphens") << "release-2-rc" << 2 << QString() << "release-2-rc-2-";
        QTest::newRow("the tag wins over the version") << "v2.3" << 1 << "1.0"
                                                       << "v2.3-1-";
        // Without a tag the expected text is the whole revision, with no hash after it.
        QTest::newRow("no tag") << "" << 3 << QString() << "";
        QTest::newRow("no tag, the project's version") << "" << 3 << "1.4.2"
                                                       << "1.4.2";
    }
    void describe() {
        QFETCH(QString, tag);
        QFETCH(int, commitsAfterTag);
        QFETCH(QString, fallback);
        QFETCH(QString, expectedHead);
        QTemporaryDir dir;
        const QString repo = newRepo(dir);
        // A tag needs a commit to point at. This one comes before the tag and is not counted, so
        // four later commits give "v2.3-4-".
        commit(repo, 1);
        if (!tag.isEmpty())
            git_(repo, {"tag", "-a", tag, "-m", tag});
        commit(repo, commitsAfterTag);

        const QString revision = stamp(repo, dir.filePath("GitRevision.h"), fallback);

        if (tag.isEmpty()) {
            QCOMPARE(revision, expectedHead);
        } else {
            // The short hash is asked from git and not cut to a fixed length, as git chooses how
            // many digits it needs.
            const QString hash = git_(repo, {"rev-parse", "--short", "HEAD"});
            QCOMPARE(revision, expectedHead + hash); // no "g" before the hash
        }
    }

    void notARepository_givesTheVersionOrNothing() {
        QTemporaryDir dir;
        // QString's comparison treats null and empty alike, so a define with empty text passes,
        // while "<no define>" would fail.
        QCOMPARE(stamp(dir.path(), dir.filePath("GitRevision.h")), QString());
        QCOMPARE(stamp(dir.path(), dir.filePath("GitRevision.h"), "1.0"), QStringLiteral("1.0"));
    }

    void sameRevision_headerLeftUntouched() {
        QTemporaryDir dir;
        const QString repo = newRepo(dir);
        commit(repo, 1);
        // A lightweight tag, unlike the annotated ones in describe(); the last part of this test
        // needs it to be found as well.
        git_(repo, {"tag", "v3.1"});
        const QString header = dir.filePath("GitRevision.h");
        stamp(repo, header);
        const QDateTime first = QFileInfo(header).lastModified();
        QThread::msleep(1100); // past the file system's time resolution

        stamp(repo, header);
        QCOMPARE(QFileInfo(header).lastModified(), first);

        // The distance goes from 0 to 1, so the header must now be rewritten. This also shows that
        // the unchanged time above did not come from a script that never writes.
        commit(repo, 1);
        QVERIFY(stamp(repo, header).startsWith("v3.1-1-"));
        QVERIFY(QFileInfo(header).lastModified() > first);
    }
};

QTEST_GUILESS_MAIN(TstGitRevision)
#include "tst_gitRevision.moc"
