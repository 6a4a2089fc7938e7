/*
 * Extracts the text lines of a PDF's first page with MuPDF, under limits on file size, memory,
 * time and characters drawn. The path overload loads the file and hands its bytes to the other
 * overload, which does the reading. There, page content runs through a counting device into
 * MuPDF's text device, while budget allocators meter the memory and a watchdog thread can abort
 * the run. When a limit ends the reading, the partial text is discarded. Failures are noted while
 * MuPDF is active and thrown as CertificateError only after all its objects have been dropped.
 */
#include "model/calibration/CertificatePdf.h"

#include <QFile>
#include <QFileInfo>
#include <mupdf/fitz.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace CertificatePdf {
namespace {

const QString REFUSED_TEXT = QStringLiteral("%1 is not a PDF that can be read (%2)");
const QString NO_PAGE_TEXT = QStringLiteral("%1 has no page");
const QString NO_TEXT_TEXT = QStringLiteral("%1 has no text on its first page");
const QString TOO_LARGE_TEXT = QStringLiteral("%1 is larger than 64 MB");
const QString CANNOT_OPEN_TEXT = QStringLiteral("%1 cannot be opened: %2");
const QString TOO_MUCH_TEXT =
    QStringLiteral("%1 draws more than %2 characters on its first page: not a calibration certificate");
const QString TOO_SLOW_TEXT =
    QStringLiteral("%1 takes more than %2 s to read: not a calibration certificate");
const QString TOO_MUCH_MEMORY_TEXT =
    QStringLiteral("%1 needs more than %2 MB to read: not a calibration certificate");

// MuPDF's memory, counted against a budget: a file that needs more fails as
// out of memory instead of taking the machine's.
struct MemoryBudget {
    // Sum of the sizes asked for, without the headers. It never passes cap, so cap - used cannot
    // wrap around.
    size_t used = 0;
    size_t cap = 0;
    bool exceeded = false;
};
// Room in front of each block for its size. It is a whole alignment step, so the pointer handed
// out stays as aligned as malloc's: with an alignment of 16 and an 8-byte size_t, it is 16 bytes.
constexpr size_t HEADER = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t)
                                                                     : sizeof(size_t);

void* budgetMalloc(void* user, size_t size) {
    auto* budget = static_cast<MemoryBudget*>(user);
    // With a cap of 100 and 70 used, a request for 30 passes and one for 31 is refused. Only a
    // refusal by the budget sets exceeded; a failure of malloc itself does not.
    if (size > budget->cap - budget->used) {
        budget->exceeded = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + HEADER));
    if (!block)
        return nullptr;
    // budgetFree and budgetRealloc are given no size, so they read it back from here.
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    return block + HEADER;
}

void budgetFree(void* user, void* pointer) {
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - HEADER;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<MemoryBudget*>(user)->used -= size;
    std::free(block);
}

void* budgetRealloc(void* user, void* old, size_t size) {
    if (!old)
        return budgetMalloc(user, size);
    // Size 0 frees the block, so it must not reach std::realloc with a header still added.
    if (size == 0) {
        budgetFree(user, old);
        return nullptr;
    }
    auto* budget = static_cast<MemoryBudget*>(user);
    auto* block = static_cast<unsigned char*>(old) - HEADER;
    size_t oldSize = 0;
    std::memcpy(&oldSize, block, sizeof oldSize);
    // Only the growth is charged: with a cap of 100 and 70 used, a block of 20 may grow to 50. On
    // refusal the old block and its count stay as they were, as a failed realloc requires.
    if (size > oldSize && size - oldSize > budget->cap - budget->used) {
        budget->exceeded = true;
        return nullptr;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + HEADER));
    if (!grown)
        return nullptr;
    // realloc carried the old size over with the contents, so the header must be rewritten before
    // the block is freed or resized again.
    std::memcpy(grown, &size, sizeof size);
    budget->used = budget->used - oldSize + size;
    return grown + HEADER;
}

// Passes the page's text on to the text device, counting its characters:
// past the limit the run is ended. Only text matters to the text device, so
// paths and images stop here; a clip is passed on only when it is text, so
// that every clip passed on is popped again.
struct CountingDevice {
    // Must stay the first member: MuPDF sees only this base, and the callbacks cast its address
    // back to CountingDevice.
    fz_device super;
    fz_device* target;
    qint64 characters;
    qint64 maxCharacters;
    bool tooMany;
    int clipDepth;
    // One flag per open clip, telling whether the target received it. Only entries below clipDepth
    // have meaning.
    unsigned char clipPassedOn[1024];
};

// Adds up all spans of the text before comparing, so reaching the limit exactly is accepted and
// one more character throws. The callbacks call this before forwarding, so the text that crosses
// the limit never reaches the target.
void count(fz_context* ctx, CountingDevice* d, const fz_text* text) {
    for (const fz_text_span* span = text->head; span; span = span->next)
        d->characters += span->len;
    if (d->characters > d->maxCharacters) {
        // Set before the throw, because fz_throw does not return.
        d->tooMany = true;
        fz_throw(ctx, FZ_ERROR_GENERIC, "too many characters");
    }
}

// Records a clip, forwarded or not, since MuPDF pops both kinds alike. The 1025th nested clip
// throws instead of writing past the array.
void pushClip(fz_context* ctx, CountingDevice* d, bool passedOn) {
    if (d->clipDepth >= static_cast<int>(sizeof d->clipPassedOn))
        fz_throw(ctx, FZ_ERROR_GENERIC, "clips nested too deep");
    d->clipPassedOn[d->clipDepth++] = passedOn;
}

void fillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params params) {
    auto* d = reinterpret_cast<CountingDevice*>(dev);
    count(ctx, d, text);
    fz_fill_text(ctx, d->target, text, ctm, cs, color, alpha, params);
}
void strokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
    auto* d = reinterpret_cast<CountingDevice*>(dev);
    count(ctx, d, text);
    fz_stroke_text(ctx, d->target, text, stroke, ctm, cs, color, alpha, params);
}
void clipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    auto* d = reinterpret_cast<CountingDevice*>(dev);
    count(ctx, d, text);
    // The depth check comes before forwarding, so a clip refused as too deep is not left open in
    // the target.
    pushClip(ctx, d, true);
    fz_clip_text(ctx, d->target, text, ctm, scissor);
}
void clipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_rect scissor) {
    auto* d = reinterpret_cast<CountingDevice*>(dev);
    count(ctx, d, text);
    pushClip(ctx, d, true);
    fz_clip_stroke_text(ctx, d->target, text, stroke, ctm, scissor);
}
void ignoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    auto* d = reinterpret_cast<CountingDevice*>(dev);
    count(ctx, d, text);
    fz_ignore_text(ctx, d->target, text, ctm);
}
// Not forwarded, but still recorded as false: otherwise its pop would close a text clip that is
// still open in the target.
void clipPath(fz_context* ctx, fz_device* dev, const fz_path*, int, fz_matrix, fz_rect) {
    pushClip(ctx, reinterpret_cast<CountingDevice*>(dev), false);
}
void clipStrokePath(fz_context* ctx, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix,
                    fz_rect) {
    pushClip(ctx, reinterpret_cast<CountingDevice*>(dev), false);
}
void clipImageMask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix, fz_rect) {
    pushClip(ctx, reinterpret_cast<CountingDevice*>(dev), false);
}
void popClip(fz_context* ctx, fz_device* dev) {
    auto* d = reinterpret_cast<CountingDevice*>(dev);
    // A pop with no open clip does nothing. Otherwise the depth drops by one, and the target is
    // popped only if it received that clip.
    if (d->clipDepth > 0 && d->clipPassedOn[--d->clipDepth])
        fz_pop_clip(ctx, d->target);
}

// fz_new_device_of_size returns a zeroed device, so a callback not set below stays null and MuPDF
// skips that kind of drawing. The target is borrowed: the caller closes and drops it.
fz_device* newCountingDevice(fz_context* ctx, fz_device* target, qint64 maxCharacters) {
    auto* d = reinterpret_cast<CountingDevice*>(fz_new_device_of_size(ctx, sizeof(CountingDevice)));
    d->target = target;
    d->characters = 0;
    d->maxCharacters = maxCharacters;
    d->tooMany = false;
    d->clipDepth = 0;
    d->super.fill_text = fillText;
    d->super.stroke_text = strokeText;
    d->super.clip_text = clipText;
    d->super.clip_stroke_text = clipStrokeText;
    d->super.ignore_text = ignoreText;
    d->super.clip_path = clipPath;
    d->super.clip_stroke_path = clipStrokePath;
    d->super.clip_image_mask = clipImageMask;
    d->super.pop_clip = popClip;
    return &d->super;
}

// Sets the cookie's abort flag when the time is up, unless stopped before;
// MuPDF looks at the flag between the operators of a content stream.
class Watchdog {
public:
    Watchdog(fz_cookie& cookie, int milliseconds)
        : thread_([this, &cookie, milliseconds] {
              std::unique_lock<std::mutex> lock(mutex_);
              // The predicate covers a stop that comes before the wait starts and ignores spurious
              // wake-ups. It is false on return only when the time ran out.
              if (!wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return stopped_; })) {
                  fired_ = true;
                  cookie.abort = 1;
              }
          }) {}
    // Joins on every way out of the scope, since destroying a running std::thread ends the
    // program. After an explicit stop() the thread is no longer joinable, so the second call is
    // harmless.
    ~Watchdog() { stop(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    // True when the time ran out.
    bool stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        // Wakes the thread at once, so a quick reading does not wait for the whole time limit.
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool fired_ = false;
    // Declared last so that the mutex, the condition and both flags exist before the thread starts
    // using them.
    std::thread thread_;
};

// MuPDF reports through these by default, on standard error; its failures
// come back as the caught message instead.
void ignoreMessage(void*, const char*) {}

QStringList linesOf(const fz_stext_page* page) {
    QStringList lines;
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        // Other block kinds hold no lines in this union, so reading u.t from them would be
        // invalid.
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            QString text;
            for (const fz_stext_char* c = line->first_char; c; c = c->next) {
                // Codes of zero or below become the replacement character, so the line keeps a
                // mark where the character stood. A code above U+FFFF takes two QChars.
                const char32_t rune = c->c > 0 ? static_cast<char32_t>(c->c) : U'\uFFFD';
                text += QString::fromUcs4(&rune, 1);
            }
            lines.append(text);
        }
    }
    return lines;
}

} // namespace

QStringList firstPageLines(const QByteArray& pdf, const QString& name, const Limits& limits) {
    MemoryBudget budget;
    budget.cap = static_cast<size_t>(limits.maxMemoryBytes);
    const fz_alloc_context allocator = {&budget, budgetMalloc, budgetRealloc, budgetFree};
    // A quarter of the budget is the ceiling for MuPDF's cache of resources. No lock functions are
    // given, so the context stays on this thread; the watchdog touches only the cookie.
    fz_context* ctx = fz_new_context(&allocator, nullptr, budget.cap / 4);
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
    fz_device* textDevice = nullptr;
    fz_device* counter = nullptr;
    int pages = 0;
    char failure[256] = "";
    // Declared before the watchdog, so it outlives the thread that writes to it.
    fz_cookie cookie = {};
    fz_var(stream);
    fz_var(document);
    fz_var(page);
    fz_var(text);
    fz_var(textDevice);
    fz_var(counter);
    fz_var(pages);
    // The clock starts before the document is opened, so slow opening counts too, though the abort
    // flag is only looked at during fz_run_page.
    Watchdog watchdog(cookie, limits.maxMilliseconds);
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        // The stream reads the caller's bytes without copying them, so pdf must remain unchanged
        // until the stream is dropped.
        stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(pdf.constData()),
                                static_cast<size_t>(pdf.size()));
        document = fz_open_document_with_stream(ctx, "application/pdf", stream);
        pages = fz_count_pages(ctx, document);
        if (pages > 0) {
            page = fz_load_page(ctx, document, 0);
            text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
            textDevice = fz_new_stext_device(ctx, text, nullptr);
            counter = newCountingDevice(ctx, textDevice, limits.maxCharacters);
            fz_run_page(ctx, page, counter, fz_identity, &cookie);
            // The counter has no close callback of its own, so closing it does not reach the text
            // device, which is closed separately.
            fz_close_device(ctx, counter);
            fz_close_device(ctx, textDevice);
        }
    }
    fz_catch(ctx) {
        // The buffer starts zeroed and its last byte is never written, so a cut message still ends
        // in a zero.
        std::strncpy(failure, fz_caught_message(ctx), sizeof failure - 1);
        if (!failure[0])
            std::strncpy(failure, "unknown failure", sizeof failure - 1);
    }
    // Joined before anything is dropped. An aborted run can return without an error, so the time
    // limit needs this separate answer.
    const bool timedOut = watchdog.stop();
    // Read before the device is dropped. The flag decides, not the caught message; counter is null
    // when the reading failed earlier.
    const bool tooManyCharacters = counter && reinterpret_cast<CountingDevice*>(counter)->tooMany;

    // MuPDF frees what it caches and retries when an allocation fails: the
    // budget counts only when the reading failed.
    const bool outOfMemory = failure[0] && budget.exceeded;
    const bool bounded = timedOut || tooManyCharacters || outOfMemory;
    // Copied into Qt strings now, because the page's memory goes with the drops below.
    const QStringList lines = text && !bounded && !failure[0] ? linesOf(text) : QStringList();
    // Users go before what they use, and the context goes last because it frees through the
    // budget. The drop calls accept null, so a reading that stopped halfway needs no special case.
    fz_drop_device(ctx, counter);
    fz_drop_device(ctx, textDevice);
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, document);
    fz_drop_stream(ctx, stream);
    fz_drop_context(ctx);

    // The limits are tested before the general failure, since crossing one can also leave a MuPDF
    // message that would hide the real reason.
    if (tooManyCharacters)
        throw CertificateError(TOO_MUCH_TEXT.arg(name).arg(limits.maxCharacters).toStdString());
    // Dividing by 1000.0 keeps fractions: 1500 ms is shown as 1.5 s.
    if (timedOut)
        throw CertificateError(TOO_SLOW_TEXT.arg(name).arg(limits.maxMilliseconds / 1000.0).toStdString());
    if (outOfMemory)
        throw CertificateError(
            TOO_MUCH_MEMORY_TEXT.arg(name).arg(limits.maxMemoryBytes / (1024 * 1024)).toStdString());
    if (failure[0])
        throw CertificateError(REFUSED_TEXT.arg(name, QString::fromUtf8(failure)).toStdString());
    if (pages <= 0)
        throw CertificateError(NO_PAGE_TEXT.arg(name).toStdString());
    // Lines of spaces alone do not count as text, but when another line has some they are returned
    // with it.
    bool anyText = false;
    for (const QString& line : lines)
        anyText = anyText || !line.trimmed().isEmpty();
    if (!anyText)
        throw CertificateError(NO_TEXT_TEXT.arg(name).toStdString());
    return lines;
}

QStringList firstPageLines(const QString& path, const Limits& limits) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CertificateError(CANNOT_OPEN_TEXT.arg(name, file.errorString()).toStdString());
    if (file.size() > FILE_CAP)
        throw CertificateError(TOO_LARGE_TEXT.arg(name).toStdString());
    // Asking for one byte more than the cap reveals a file that grew after its size was checked,
    // without reading all of it.
    const QByteArray pdf = file.read(FILE_CAP + 1);
    if (pdf.size() > FILE_CAP)
        throw CertificateError(TOO_LARGE_TEXT.arg(name).toStdString());
    return firstPageLines(pdf, name, limits);
}

} // namespace CertificatePdf
