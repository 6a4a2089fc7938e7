#pragma once
// The support log: every console trace line also goes to a file that a
// technician can send with a fault report. The files rotate (FILE_COUNT files
// of at most MAX_FILE_BYTES each, the newest named FILE_NAME) in the user's
// application-data folder.
//
// Writing must not hold up the thread that traces (the GUI thread above all):
// a line is queued under a short lock and a writer thread of the log's own
// puts it on disk. Lines arrive from any thread; each one is written whole.
//
// Three things never reach the file:
// - secrets registered with addSecret (the check service's token, the
//   board's AppKey), and any value after an "AppKey", "X-Api-Key" or "token"
//   key, which the writer replaces by HIDDEN_TEXT;
// - the raw link traffic (categories in RAW_CATEGORIES: the framed command
//   lines with their CRC), dropped before it is queued.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QFile;

class SupportLog {
public:
    static constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;
    // The file being written and the older ones kept.
    static constexpr int FILE_COUNT = 4;
    // A longer message is cut: a trace of a whole flash dump would fill the files alone.
    static constexpr int MAX_LINE_CHARS = 16 * 1024;
    // Lines waiting for the writer beyond this are dropped (and counted in the file).
    static constexpr qint64 MAX_PENDING_BYTES = 8 * 1024 * 1024;
    static const QString FILE_NAME; // "ostrell.log"; the older ones ostrell.1.log, ostrell.2.log ...
    static const QString HIDDEN_TEXT;
    static const QStringList RAW_CATEGORIES;

    // The names every program of ours gives the application at start, before
    // anything traces: the folder then follows them, not the executable's
    // name ("ostrell" from the package, "Ostrell" from the build).
    static const QString ORGANISATION_NAME; // "Keldra"
    static const QString APPLICATION_NAME;  // "Ostrell"
    static void setApplicationNames();

    // The application-data folder of the running program.
    static QString defaultFolder();

    // Opens (or continues) the log in `folder`, created when missing.
    explicit SupportLog(const QString& folder);
    // Uninstalls, writes what is queued and closes.
    ~SupportLog();
    SupportLog(const SupportLog&) = delete;
    SupportLog& operator=(const SupportLog&) = delete;

    QString folder() const { return folder_; }
    // File `age`: 0 the one written now, 1 the one before, ...
    QString filePath(int age) const;

    // Becomes the process's message handler; the handler found before still
    // gets every message (the console keeps its trace).
    void install();
    void uninstall();

    // One trace message, from any thread.
    void write(QtMsgType type, const char* category, const QString& text);
    // Returns once every line written before the call is on disk.
    void flush();

    // A value that must never appear in the file, from any thread. Values
    // shorter than MIN_SECRET_CHARS are ignored: they would hide ordinary words.
    static void addSecret(const QString& secret);
    static constexpr int MIN_SECRET_CHARS = 8;
    // `line` with every secret hidden.
    static QString redacted(QString line);

private:
    struct Entry {
        qint64 msecsSinceEpoch;
        QtMsgType type;
        QString category;
        QString text;
    };

    void run();
    void writeEntries(std::deque<Entry>& entries, qint64 dropped);
    void writeLine(const QByteArray& line);
    bool openCurrent();
    void rotate();

    const QString folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Entry> queue_;
    qint64 pendingBytes_ = 0;
    qint64 dropped_ = 0;
    // Lines taken from the queue and lines on disk: flush waits for the second to catch up.
    quint64 queued_ = 0;
    quint64 done_ = 0;
    bool stopping_ = false;
    // Only the writer thread touches the file.
    std::unique_ptr<QFile> file_;
    qint64 fileBytes_ = 0;
    bool broken_ = false;
    std::thread writer_;
};
