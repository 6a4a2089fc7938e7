#pragma once
// The text of a calibration certificate's first page, through MuPDF, as the
// lines MuPDF finds (a line is text on one baseline; no blank lines between
// blocks).
//
// A small PDF can expand without bound (a form drawn within a form within a
// form, a compressed stream of gigabytes), and the import runs on the GUI
// thread: the extraction is bounded in characters, time and memory, and a
// certificate past a bound is refused.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// The certificate cannot be read; what() says why, naming the file.
class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace CertificatePdf {

// A certificate is a page or two; a larger file is not one.
inline constexpr qint64 FILE_CAP = 64 * 1024 * 1024;

struct Limits {
    // A certificate's first page holds a few thousand characters.
    qint64 maxCharacters = 100000;
    // Reading a page takes milliseconds; past this the reading is aborted.
    int maxMilliseconds = 5000;
    // Everything MuPDF allocates for the file, its page and its text.
    qint64 maxMemoryBytes = 256 * 1024 * 1024;
};

// `name` is how messages call the file. A PDF that MuPDF refuses, one with
// no page, one whose first page holds no text and one past a limit are
// failures.
QStringList firstPageLines(const QByteArray& pdf, const QString& name, const Limits& limits = Limits());
QStringList firstPageLines(const QString& path, const Limits& limits = Limits());

} // namespace CertificatePdf
