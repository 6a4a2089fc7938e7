#pragma once
// The text of a calibration certificate's first page, through MuPDF, as the
// lines MuPDF finds (a line is text on one baseline; no blank lines between
// blocks).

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

// `name` is how messages call the file. A PDF that MuPDF refuses, one with
// no page, and one whose first page holds no text are failures.
QStringList firstPageLines(const QByteArray& pdf, const QString& name);
QStringList firstPageLines(const QString& path);

} // namespace CertificatePdf
