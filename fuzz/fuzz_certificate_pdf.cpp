// Certificates are any PDF put in the certificate folder, read through
// MuPDF: no file may crash the reader, run past its bounds in characters,
// time and memory, or give lines without text; the text then goes through
// the label search.
#include "model/calibration/CertificatePdf.h"
#include "model/calibration/CertificateText.h"

#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("ostrell.*=false"));
        return true;
    }();
    (void)quiet;
    CertificatePdf::Limits limits;
    // Well inside the fuzzer's time-out and memory limit.
    limits.maxMilliseconds = 2000;
    limits.maxMemoryBytes = 128 * 1024 * 1024;
    limits.maxCharacters = 20000;
    const QByteArray pdf(reinterpret_cast<const char*>(data), static_cast<int>(size));
    try {
        const QStringList lines = CertificatePdf::firstPageLines(pdf, QStringLiteral("fuzz.pdf"), limits);
        qint64 characters = 0;
        bool anyText = false;
        for (const QString& line : lines) {
            characters += line.size();
            anyText = anyText || !line.trimmed().isEmpty();
        }
        // The bound counts glyphs drawn; a glyph gives at most a ligature's
        // three characters and a space MuPDF adds before it, each at most
        // two UTF-16 units.
        if (!anyText || characters > 8 * limits.maxCharacters)
            __builtin_trap();
        CertificateText::parse(lines);
    } catch (const CertificateError&) {
    }
    return 0;
}
