#pragma once
// The saved-measures file and what is kept when it cannot be made. The file
// is Windows-1252 and written atomically: until commit it is a temporary file
// beside the target, so a save that fails half-way leaves neither a partial
// file nor a lost earlier one. A dump that could not be saved is kept as
// received, beside where the file would be or else in the temporary folder.

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QString>
#include <cstddef>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSavedMeasures)

namespace SavedMeasuresFile {

// "2024-05-01 14h03m09s - 0011223344556677.txt"; characters that would
// leave the folder or are not allowed in a file name become "_".
QString fileName(const QDateTime& localNow, const QString& devEui);

// Name of the kept dump text beside the file named savedName.
QString rawDumpFileName(const QString& savedName);

// The dump text as received, in `name` inside folder or else in the temporary
// folder under a name no other run can take. The path (native separators), or
// empty when neither place took it.
QString keepRawDump(const QByteArray& dumpText, const QString& folder, const QString& name);

// Text in the file's encoding.
QByteArray toWindows1252(const QString& text);

// Lines are written straight into a buffer handed to the file in chunks.
// With makeFolder, a missing folder is made when the first chunk is due.
// Failures throw std::runtime_error naming the path.
class Writer {
public:
    Writer(const QString& path, bool makeFolder);

    bool folderCreated() const { return folderCreated_; }

    // Room for at least `size` bytes; the caller writes there and passes the
    // end of what it wrote to advance.
    char* room(size_t size) {
        if (used_ + size > buffer_.size())
            makeRoom(size);
        return buffer_.data() + used_;
    }
    void advance(const char* end) {
        used_ = static_cast<size_t>(end - buffer_.data());
        if (used_ >= CHUNK)
            flush();
    }

    // Replaces the target with what was written; without a write, no file.
    void commit();

private:
    // Output is handed to the file in chunks of about this size.
    static constexpr size_t CHUNK = 1 << 20;

    void makeRoom(size_t size);
    void flush();
    void makeFolder();
    [[noreturn]] void fail(const char* what);

    QString path_;
    QSaveFile file_;
    bool makeFolder_;
    bool folderCreated_ = false;
    std::vector<char> buffer_;
    size_t used_ = 0;
    qint64 written_ = 0;
};

} // namespace SavedMeasuresFile
