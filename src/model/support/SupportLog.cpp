/*
 * Takes trace messages from any thread and has one writer thread put them in a rotating file.
 * handleMessage hands each Qt message to the installed log, where write stamps and queues it under
 * mutex_; run swaps the whole queue out and writes it with the lock released, hiding secrets on
 * the way. queued_ and done_ count lines in and out, which tells flush when to return. The first
 * file error sets broken_ for good: later lines are still taken from the queue but thrown away.
 */
#include "model/support/SupportLog.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

const QString SupportLog::FILE_NAME = QStringLiteral("ostrell.log");
const QString SupportLog::HIDDEN_TEXT = QStringLiteral("[hidden]");
const QStringList SupportLog::RAW_CATEGORIES = {QStringLiteral("ostrell.serial.raw")};

namespace {
std::atomic<SupportLog*> installedLog{nullptr};
// Handlers running right now: uninstall waits for them before the log may go.
std::atomic<int> handlersRunning{0};
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Counted before the pointer is read, so uninstall cannot miss a handler that already holds
    // the log.
    ++handlersRunning;
    if (SupportLog* log = installedLog.load())
        log->write(type, context.category, text);
    --handlersRunning;
    if (previousHandler)
        previousHandler(type, context, text);
}

std::mutex secretsMutex;
// Built on first use, so it does not depend on the order of static initialisation. Callers hold
// secretsMutex.
QStringList& secrets() {
    static QStringList list;
    return list;
}

// "AppKEY: 2B7E...", "X-Api-Key=...", "token: ...", AppKey "..." as the
// board, a request or a debug stream may write them; the value ends at white
// space or a quote.
const QRegularExpression& keyValuePattern() {
    // Group 1 is the key and group 2 the separator; redacted puts both back. Without a colon or
    // equals sign a quote is required, so "token expired" stays readable.
    static const QRegularExpression pattern(
        QStringLiteral(R"((app\s*key|x-api-key|token)("?\s*[:=]\s*"?|\s+")[^\s"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

char levelLetter(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtInfoMsg:
        return 'I';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    }
    return '?';
}
} // namespace

const QString SupportLog::ORGANISATION_NAME = QStringLiteral("Keldra");
const QString SupportLog::APPLICATION_NAME = QStringLiteral("Ostrell");

void SupportLog::setApplicationNames() {
    QCoreApplication::setOrganizationName(ORGANISATION_NAME);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
}

QString SupportLog::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// writer_ is declared last, so the mutex, queue and counters exist before the thread starts using
// them.
SupportLog::SupportLog(const QString& folder) : folder_(folder), writer_([this] { run(); }) {}

SupportLog::~SupportLog() {
    uninstall();
    {
        // Set under the lock: otherwise the writer could check its condition, miss the wake-up and
        // sleep on while join waits.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

QString SupportLog::filePath(int age) const {
    const QString name = age == 0 ? FILE_NAME : QStringLiteral("ostrell.%1.log").arg(age);
    return QDir(folder_).filePath(name);
}

void SupportLog::install() {
    SupportLog* none = nullptr;
    // Only one log can be installed at a time; a second one leaves the first in place.
    if (!installedLog.compare_exchange_strong(none, this))
        return;
    previousHandler = qInstallMessageHandler(&handleMessage);
}

void SupportLog::uninstall() {
    SupportLog* self = this;
    if (!installedLog.compare_exchange_strong(self, nullptr))
        return;
    qInstallMessageHandler(previousHandler);
    // A handler may have read the pointer just before it was cleared and still be inside write.
    while (handlersRunning.load() > 0)
        std::this_thread::yield();
}

void SupportLog::write(QtMsgType type, const char* category, const QString& text) {
    const QLatin1String categoryName(category ? category : "default");
    // The writer's own messages (a file that cannot be written) would come back here for ever.
    if (RAW_CATEGORIES.contains(categoryName) || std::this_thread::get_id() == writer_.get_id())
        return;
    Entry entry{QDateTime::currentMSecsSinceEpoch(), type, QString(categoryName), text};
    if (entry.text.size() > MAX_LINE_CHARS) {
        // With the limit of 16384, a message of 20000 characters keeps the first 16384 and ends in
        // "[3616 more characters]".
        const int cut = entry.text.size() - MAX_LINE_CHARS;
        entry.text.truncate(MAX_LINE_CHARS);
        entry.text += QStringLiteral(" [%1 more characters]").arg(cut);
    }
    // Two bytes for each UTF-16 unit. Taken before the entry is moved into the queue.
    const qint64 bytes = 2 * (entry.text.size() + entry.category.size());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        if (pendingBytes_ + bytes > MAX_PENDING_BYTES) {
            ++dropped_;
            return;
        }
        pendingBytes_ += bytes;
        queue_.push_back(std::move(entry));
        // Dropped lines are not counted here, so flush never waits for a line that will not come.
        ++queued_;
    }
    wake_.notify_one();
    // The program ends right after a fatal message.
    if (type == QtFatalMsg)
        flush();
}

void SupportLog::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Fixed at the call, so lines that other threads add later do not prolong the wait.
    const quint64 target = queued_;
    drained_.wait(lock, [&] { return done_ >= target; });
}

void SupportLog::addSecret(const QString& secret) {
    if (secret.size() < MIN_SECRET_CHARS)
        return;
    std::lock_guard<std::mutex> lock(secretsMutex);
    QStringList& list = secrets();
    if (list.contains(secret))
        return;
    list.append(secret);
    // A secret inside a longer one must not leave the rest of the longer one showing.
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString SupportLog::redacted(QString line) {
    {
        std::lock_guard<std::mutex> lock(secretsMutex);
        for (const QString& secret : secrets())
            line.replace(secret, HIDDEN_TEXT);
    }
    // Catches values nobody registered: "AppKEY: 2B7E" becomes "AppKEY: [hidden]". A value hidden
    // above matches again and gives the same text.
    line.replace(keyValuePattern(), QStringLiteral("\\1\\2") + HIDDEN_TEXT);
    return line;
}

void SupportLog::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || dropped_ > 0; });
        // Stopping alone does not end the loop; what is still queued gets written first.
        if (queue_.empty() && dropped_ == 0)
            break; // stopping, and nothing left
        std::deque<Entry> batch;
        // Swapping takes the same short time however long the queue is, so tracing threads are not
        // held up by the disk.
        batch.swap(queue_);
        const qint64 dropped = std::exchange(dropped_, 0);
        pendingBytes_ = 0;
        lock.unlock();
        writeEntries(batch, dropped);
        lock.lock();
        // Counted only after writeEntries has flushed the file, and also when the log is broken,
        // so flush returns either way. writeEntries must leave the entries in the batch, since its
        // size is used here.
        done_ += batch.size();
        drained_.notify_all();
    }
    // The file belongs to this thread.
    file_.reset();
}

void SupportLog::writeEntries(std::deque<Entry>& entries, qint64 dropped) {
    // Opened with the first batch, on the writer thread, so a log that gets no messages creates no
    // file.
    if (!file_ && !broken_)
        broken_ = !openCurrent();
    if (broken_)
        return;
    if (dropped > 0)
        writeLine(QStringLiteral("%1 lines dropped: the log could not keep up").arg(dropped).toUtf8());
    for (Entry& entry : entries) {
        QDateTime time = QDateTime::fromMSecsSinceEpoch(entry.msecsSinceEpoch);
        // A time with a fixed offset prints that offset, such as +02:00; plain local time would
        // print none.
        time = time.toOffsetFromUtc(time.offsetFromUtc());
        while (entry.text.endsWith(QLatin1Char('\n')) || entry.text.endsWith(QLatin1Char('\r')))
            entry.text.chop(1);
        entry.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // A reply's further lines stay recognisable as part of this message.
        entry.text.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
        const QString line = time.toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                             QLatin1Char(levelLetter(entry.type)) + QLatin1Char(' ') + entry.category +
                             QStringLiteral(": ") + entry.text;
        // Redaction runs on the finished line, and here rather than in write, so the tracing
        // thread does not pay for it.
        writeLine(redacted(line).toUtf8());
        if (broken_)
            return;
    }
    file_->flush();
}

void SupportLog::writeLine(const QByteArray& line) {
    const qint64 size = line.size() + 1;
    // The size includes the newline: at 1048500 bytes, a line of 100 bytes would reach 1048601,
    // over the 1048576 allowed, so it starts a new file. An empty file is never rotated.
    if (fileBytes_ > 0 && fileBytes_ + size > MAX_FILE_BYTES) {
        rotate();
        if (broken_)
            return;
    }
    if (file_->write(line) != line.size() || !file_->putChar('\n')) {
        std::fprintf(stderr, "Support log: cannot write %s: %s\n", qPrintable(file_->fileName()),
                     qPrintable(file_->errorString()));
        broken_ = true;
        return;
    }
    fileBytes_ += size;
}

bool SupportLog::openCurrent() {
    if (!QDir().mkpath(folder_)) {
        std::fprintf(stderr, "Support log: cannot create the folder %s\n", qPrintable(folder_));
        return false;
    }
    file_ = std::make_unique<QFile>(filePath(0));
    // Append keeps what an earlier run wrote; the size read below makes those bytes count towards
    // the limit.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "Support log: cannot open %s: %s\n", qPrintable(file_->fileName()),
                     qPrintable(file_->errorString()));
        file_.reset();
        return false;
    }
    fileBytes_ = file_->size();
    return true;
}

void SupportLog::rotate() {
    file_->close();
    // With four files, ostrell.3.log goes, then 2 becomes 3, 1 becomes 2 and the current file
    // becomes 1. The oldest moves first because QFile::rename does not overwrite an existing file.
    QFile::remove(filePath(FILE_COUNT - 1));
    for (int age = FILE_COUNT - 2; age >= 0; --age)
        if (QFile::exists(filePath(age)))
            QFile::rename(filePath(age), filePath(age + 1));
    if (!openCurrent())
        broken_ = true;
}
