#include "model/calibration/CertificatePdf.h"

#include <QFile>
#include <QFileInfo>
#include <mupdf/fitz.h>

#include <cstring>

namespace CertificatePdf {
namespace {

const QString REFUSED_TEXT = QStringLiteral("%1 is not a PDF that can be read (%2)");
const QString NO_PAGE_TEXT = QStringLiteral("%1 has no page");
const QString NO_TEXT_TEXT = QStringLiteral("%1 has no text on its first page");
const QString TOO_LARGE_TEXT = QStringLiteral("%1 is larger than 64 MB");
const QString CANNOT_OPEN_TEXT = QStringLiteral("%1 cannot be opened: %2");

// MuPDF reports through these by default, on standard error; its failures
// come back as the caught message instead.
void ignoreMessage(void*, const char*) {}

QStringList linesOf(const fz_stext_page* page) {
    QStringList lines;
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            QString text;
            for (const fz_stext_char* c = line->first_char; c; c = c->next) {
                const char32_t rune = c->c > 0 ? static_cast<char32_t>(c->c) : U'\uFFFD';
                text += QString::fromUcs4(&rune, 1);
            }
            lines.append(text);
        }
    }
    return lines;
}

} // namespace

QStringList firstPageLines(const QByteArray& pdf, const QString& name) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        throw CertificateError(REFUSED_TEXT.arg(name, QStringLiteral("out of memory")).toStdString());
    fz_set_warning_callback(ctx, ignoreMessage, nullptr);
    fz_set_error_callback(ctx, ignoreMessage, nullptr);

    // MuPDF unwinds with longjmp: nothing with a destructor lives inside
    // fz_try, and what it sets is read after it through fz_var.
    fz_stream* stream = nullptr;
    fz_document* document = nullptr;
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    int pages = 0;
    char failure[256] = "";
    fz_var(stream);
    fz_var(document);
    fz_var(page);
    fz_var(text);
    fz_var(pages);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdf.constData()),
                                static_cast<size_t>(pdf.size()));
        document = fz_open_document_with_stream(ctx, "application/pdf", stream);
        pages = fz_count_pages(ctx, document);
        if (pages > 0) {
            page = fz_load_page(ctx, document, 0);
            text = fz_new_stext_page_from_page(ctx, page, nullptr);
        }
    }
    fz_catch(ctx) {
        std::strncpy(failure, fz_caught_message(ctx), sizeof failure - 1);
        if (!failure[0])
            std::strncpy(failure, "unknown failure", sizeof failure - 1);
    }

    const QStringList lines = text ? linesOf(text) : QStringList();
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, document);
    fz_drop_stream(ctx, stream);
    fz_drop_context(ctx);

    if (failure[0])
        throw CertificateError(REFUSED_TEXT.arg(name, QString::fromUtf8(failure)).toStdString());
    if (pages <= 0)
        throw CertificateError(NO_PAGE_TEXT.arg(name).toStdString());
    bool anyText = false;
    for (const QString& line : lines)
        anyText = anyText || !line.trimmed().isEmpty();
    if (!anyText)
        throw CertificateError(NO_TEXT_TEXT.arg(name).toStdString());
    return lines;
}

QStringList firstPageLines(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CertificateError(CANNOT_OPEN_TEXT.arg(name, file.errorString()).toStdString());
    if (file.size() > FILE_CAP)
        throw CertificateError(TOO_LARGE_TEXT.arg(name).toStdString());
    const QByteArray pdf = file.read(FILE_CAP + 1);
    if (pdf.size() > FILE_CAP)
        throw CertificateError(TOO_LARGE_TEXT.arg(name).toStdString());
    return firstPageLines(pdf, name);
}

} // namespace CertificatePdf
