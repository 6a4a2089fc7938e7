/*
 * Names the saved-measures file, writes it in chunks and keeps a raw dump when asked to. A caller
 * of Writer asks room for space, writes there and passes the end to advance; flush opens the file
 * when the first bytes are due, and commit puts it in place. A Writer that ends without commit
 * leaves the target untouched.
 */
#include "model/measures/SavedMeasuresFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextCodec>
#include <stdexcept>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

Q_LOGGING_CATEGORY(lcSavedMeasures, "ostrell.savedmeasures")

namespace SavedMeasuresFile {

QString fileName(const QDateTime& localNow, const QString& devEui) {
    // The DevEUI comes from the board: it may name the file, never its folder.
    QString safeDevEui = devEui;
    // Replaced one for one, so the length stays: "00/11:22" becomes "00_11_22".
    for (QChar& c : safeDevEui) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    return localNow.toString(QStringLiteral("yyyy-MM-dd HH'h'mm'm'ss's'")) + QStringLiteral(" - ") +
           safeDevEui + QStringLiteral(".txt");
}

QString rawDumpFileName(const QString& savedName) {
    // Drops the folder and the last suffix only, so dots elsewhere in the name survive.
    return QFileInfo(savedName).completeBaseName() + QStringLiteral(" - raw dump.txt");
}

QString keepRawDump(const QByteArray& dumpText, const QString& folder, const QString& name) {
    // A failure in here does not end the call: the temporary folder is tried next.
    if (QDir().mkpath(folder)) {
        QSaveFile beside(QDir(folder).filePath(name));
        if (beside.open(QIODevice::WriteOnly) && beside.write(dumpText) == dumpText.size() && beside.commit())
            return QDir::toNativeSeparators(beside.fileName());
        qCWarning(lcSavedMeasures).noquote()
            << "Cannot keep the raw dump in" << QDir::toNativeSeparators(beside.fileName()) << ":"
            << beside.errorString();
    }
    QTemporaryFile temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("ostrell-raw-dump-XXXXXX.txt")));
    // The file must outlive this object, so the failure path below has to remove it itself.
    temporary.setAutoRemove(false);
    // write may only have filled the file's buffer; flush brings out a full disk while it can
    // still be reported.
    if (temporary.open() && temporary.write(dumpText) == dumpText.size() && temporary.flush()) {
        temporary.close();
        return QDir::toNativeSeparators(temporary.fileName());
    }
    qCWarning(lcSavedMeasures).noquote()
        << "Cannot keep the raw dump in the temporary folder either:" << temporary.errorString();
    // The name is empty if no file was ever created.
    if (!temporary.fileName().isEmpty())
        temporary.remove();
    return QString();
}

QByteArray toWindows1252(const QString& text) {
    // Looked up once. The pointer is null if Qt has no such codec, and Latin-1, which lacks
    // characters such as the euro sign, then takes over.
    static QTextCodec* const codec = QTextCodec::codecForName("Windows-1252");
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

// advance flushes from CHUNK bytes on, so fewer than that are pending afterwards and a request of
// up to 65536 bytes fits without growing the buffer.
Writer::Writer(const QString& path, bool makeFolder)
    : path_(path), file_(path), makeFolder_(makeFolder), buffer_(CHUNK + 65536) {}

void Writer::makeRoom(size_t size) {
    // Emptying the buffer first means that it need only be as large as this one request. Growing
    // it moves the storage, so a pointer from an earlier room call must not be used afterwards.
    flush();
    if (size > buffer_.size())
        buffer_.resize(size);
}

void Writer::commit() {
    flush();
    // The file is not open if nothing was written; an existing target then stays as it is.
    if (file_.isOpen() && !file_.commit())
        fail("Cannot write the file");
}

void Writer::flush() {
    if (used_ == 0)
        return;
    if (!file_.isOpen()) {
        // The folder must exist before the open, because QSaveFile makes its temporary file beside
        // the target.
        makeFolder();
        // Unbuffered, since buffer_ already collects the output into large writes.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail("Cannot create the file");
    }
    const qint64 size = static_cast<qint64>(used_);
    if (file_.write(buffer_.data(), size) != size)
        fail("Cannot write the file");
#ifdef Q_OS_LINUX
    // Started now, the write-back overlaps the decoding: the sync that
    // commit makes then finds little left to wait for.
    ::sync_file_range(static_cast<int>(file_.handle()), written_, size, SYNC_FILE_RANGE_WRITE);
#endif
    written_ += size;
    // Reached only after a full write; a failure throws before the buffer counts as empty.
    used_ = 0;
}

void Writer::makeFolder() {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!makeFolder_ || QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Cannot create the folder %1")
                                     .arg(QDir::toNativeSeparators(folder))
                                     .toStdString());
    // Set only when this object made the folder, not when it was there before.
    folderCreated_ = true;
    qCInfo(lcSavedMeasures).noquote() << "Created the folder" << QDir::toNativeSeparators(folder);
}

[[noreturn]] void Writer::fail(const char* what) {
    throw std::runtime_error(
        QStringLiteral("%1 %2: %3")
            .arg(QString::fromLatin1(what), QDir::toNativeSeparators(path_), file_.errorString())
            .toStdString());
}

} // namespace SavedMeasuresFile
