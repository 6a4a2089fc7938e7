/*
 * Draws the batch summary on landscape A4 and one board's report on upright A4. writePdf opens the
 * target and hands it to a lambda, which draws on a Canvas from top to bottom and ends with
 * finish(), so the document is complete before writePdf commits it. The canvas keeps one cursor,
 * y_, which text, fills and rules use but do not move: a caller asks ensure() for room, draws,
 * then skips the row's height. The board's report is parsed back from CommissionReport::boardText,
 * so that text's layout and the parser here must change together.
 */
#include "viewModel/commission/CommissionPdf.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

const QColor BAND(0x1f, 0x3a, 0x5f);
const QColor HEADER_ROW(0x44, 0x4b, 0x55);
const QColor STRIPE(0xf2, 0xf4, 0xf7);
const QColor FAILED_ROW(0xfd, 0xe2, 0xe1);
const QColor FAILED_TEXT(0xb0, 0x1c, 0x1c);
const QColor PASSED_TEXT(0x1b, 0x7a, 0x35);
const QColor RULE(0xc8, 0xcd, 0xd4);
const QColor MUTED(0x5f, 0x66, 0x70);

// Drawing on a PDF in millimetres, top to bottom, a new page when the next
// block does not fit; every page gets the band's title and a footer.
class Canvas {
public:
    Canvas(QIODevice& device, QPageLayout::Orientation orientation, const QString& title,
           const QString& footer)
        : writer_(&device), title_(title), footer_(footer) {
        // The page is set up before begin(), and its size in millimetres is known before
        // startPage() draws with it. With zero margins the painter's origin is the corner of the
        // paper, so the band reaches the edges and the drawing code keeps MARGIN itself.
        writer_.setPageSize(QPageSize(QPageSize::A4));
        writer_.setPageOrientation(orientation);
        writer_.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer_.setResolution(300);
        writer_.setTitle(title);
        writer_.setCreator(QStringLiteral("Ostrell"));
        if (!painter_.begin(&writer_))
            throw CommissionReportError("the PDF writer cannot start");
        const QSizeF size = writer_.pageLayout().fullRectPoints().size();
        pageWidth_ = size.width() * 25.4 / 72.0;
        pageHeight_ = size.height() * 25.4 / 72.0;
        startPage();
    }

    double width() const { return pageWidth_ - 2 * MARGIN; }
    double left() const { return MARGIN; }
    double y() const { return y_; }
    void skip(double mm) { y_ += mm; }
    // Room for `mm` more on this page, else a new page.
    bool ensure(double mm) {
        // Upright A4 is about 297 mm high, so content may reach 297 - 14 - 10 = 273 mm. At y 268 a
        // row of 5 still fits, a row of 6 starts a page. The result tells a table that its header
        // row must be drawn again.
        if (y_ + mm <= pageHeight_ - MARGIN - FOOTER)
            return false;
        writer_.newPage();
        startPage();
        return true;
    }
    // Ends the painter, which completes the PDF on the device. It has to run before the file is
    // committed, and its failure is thrown so that writePdf does not reach commit().
    void finish() {
        if (!painter_.end())
            throw CommissionReportError("the PDF could not be finished");
    }

    static QFont font(double points, bool bold = false, bool mono = false) {
        QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        if (mono)
            f.setStyleHint(QFont::Monospace);
        // No ligatures: the text read back from the PDF (pdftotext, a search)
        // must be the words as written, "fi" included.
        f.setStyleStrategy(QFont::PreferNoShaping);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    // One line of text at (x, current y) in a box `w` wide, elided to fit.
    void text(double x, double w, double h, const QString& s, const QFont& f, const QColor& color = Qt::black,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        painter_.setFont(f);
        painter_.setPen(color);
        const QRectF box = rect(x, y_, w, h);
        // The metrics are taken for the writer, not the screen, so the text is measured in the
        // same 300 dpi dots as the box; what is too long ends in an ellipsis instead of running
        // into the next column.
        const QString fitted = QFontMetricsF(f, &writer_).elidedText(s, Qt::ElideRight, box.width());
        painter_.drawText(box, static_cast<int>(align), fitted);
    }
    void fill(double x, double w, double h, const QColor& color) {
        painter_.fillRect(rect(x, y_, w, h), color);
    }
    void rule(const QColor& color = RULE) {
        painter_.setPen(QPen(color, mm(0.3)));
        painter_.drawLine(QPointF(mm(MARGIN), mm(y_)), QPointF(mm(pageWidth_ - MARGIN), mm(y_)));
    }
    // A heading in the band's colour with a rule under it.
    void heading(const QString& s) {
        // The block uses 3 + 7.5 + 2 = 12.5 mm of the 14 asked for, so the caption and its rule
        // stay on one page.
        ensure(14);
        skip(3);
        text(left(), width(), 7, s, font(12, true), BAND);
        skip(7.5);
        rule();
        skip(2);
    }

private:
    static constexpr double MARGIN = 14;
    static constexpr double FOOTER = 10;
    static constexpr double BAND_HEIGHT = 20;

    double mm(double v) const { return v * writer_.resolution() / 25.4; }
    QRectF rect(double x, double y, double w, double h) const { return QRectF(mm(x), mm(y), mm(w), mm(h)); }

    // Band, title and footer are drawn as the page opens, when the number of pages is not known
    // yet. text() and rule() draw at y_, so y_ is moved to the band, then to the footer, and is
    // left at 26 mm, 6 below the band, for the content.
    void startPage() {
        ++page_;
        y_ = 0;
        painter_.fillRect(rect(0, 0, pageWidth_, BAND_HEIGHT), BAND);
        y_ = 5;
        text(left(), width(), 10, title_, font(18, true), Qt::white);
        text(left(), width(), 10, QStringLiteral("Keldra  \u00b7  Ostrell"), font(10),
             QColor(0xdd, 0xe6, 0xf0), Qt::AlignRight | Qt::AlignVCenter);
        // The footer's rule lies 4 mm below the lowest point ensure() lets content reach: on
        // upright A4, 277 mm against 273.
        const double top = pageHeight_ - MARGIN - FOOTER + 4;
        const double keep = y_;
        y_ = top;
        rule();
        y_ = top + 1;
        text(left(), width(), 5, footer_, font(7.5), MUTED);
        text(left(), width(), 5, QStringLiteral("Page %1").arg(page_), font(7.5), MUTED,
             Qt::AlignRight | Qt::AlignVCenter);
        y_ = keep;
        y_ = BAND_HEIGHT + 6;
    }

    // Declared before the painter, so it outlives it: members are destroyed in reverse order, and
    // a painter still active after an exception must end while its device exists.
    QPdfWriter writer_;
    QPainter painter_;
    QString title_;
    QString footer_;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double y_ = 0;
    int page_ = 0;
};

// Written through a QSaveFile: a PDF that fails midway leaves no file.
template <class Draw> void writePdf(const QString& path, Draw&& draw) {
    // QSaveFile writes to a temporary file and moves it over path on commit(). If draw throws, the
    // destructor discards that file, and a report already at path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw CommissionReportError(QStringLiteral("%1 cannot be written: %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString())
                                        .toStdString());
    draw(file);
    // Also catches writes that failed while drawing: QSaveFile remembers a failed write and
    // refuses the commit.
    if (!file.commit())
        throw CommissionReportError(QStringLiteral("%1 cannot be written: %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString())
                                        .toStdString());
}

QString footerText(const QDateTime& at) {
    return QStringLiteral("Made by Ostrell on %1").arg(CommissionReport::localTime(at));
}

// One row of 45 mm for the key and the rest for the value, about 137 mm on upright A4. It asks for
// its own room, so rows can simply follow each other; a long value is elided, not wrapped.
void keyValue(Canvas& c, const QString& key, const QString& value, const QColor& color = Qt::black,
              bool bold = false) {
    c.ensure(6);
    c.text(c.left(), 45, 5.5, key, Canvas::font(9.5), MUTED);
    c.text(c.left() + 45, c.width() - 45, 5.5, value, Canvas::font(9.5, bold), color);
    c.skip(5.5);
}

QColor resultColor(const BoardCommissionRecord& b) {
    return b.passed() ? PASSED_TEXT : FAILED_TEXT;
}

} // namespace

namespace CommissionPdf {

void writeSummary(const CommissionSummary& summary, const QString& path) {
    using CommissionReport::oneLine;
    writePdf(path, [&](QIODevice& device) {
        Canvas c(device, QPageLayout::Landscape, QStringLiteral("Commissioning summary"),
                 footerText(QDateTime::currentDateTimeUtc()));
        // Stopped boards count as failed here: of 10 boards with 7 passed, 3 are reported failed
        // even if one of them was only stopped.
        const int failed = summary.boards.size() - summary.passedCount();
        keyValue(c, QStringLiteral("Date"), CommissionReport::localTime(summary.startedAt));
        keyValue(c, QStringLiteral("Boards"),
                 QStringLiteral("%1 commissioned, %2 passed, %3 failed%4")
                     .arg(summary.boards.size())
                     .arg(summary.passedCount())
                     .arg(failed)
                     .arg(summary.interrupted ? QStringLiteral(" (batch interrupted)") : QString()),
                 failed == 0 ? PASSED_TEXT : FAILED_TEXT, true);
        keyValue(c, QStringLiteral("Firmware"),
                 summary.programFolder.isEmpty()
                     ? QStringLiteral("not checked")
                     : (summary.update ? QStringLiteral("checked, updated when a newer image fits")
                                       : QStringLiteral("checked")));
        keyValue(c, QStringLiteral("Device check"),
                 summary.check ? QStringLiteral("join, test uplink and check service")
                               : QStringLiteral("not run"));

        c.heading(QStringLiteral("Configuration files"));
        if (summary.configs.isEmpty()) {
            keyValue(c, QStringLiteral("None"),
                     QStringLiteral("the boards' configurations were left as they were"));
        }
        for (const CommissionConfigFile& f : summary.configs) {
            c.ensure(6);
            c.text(c.left(), 25, 5.5, f.kind, Canvas::font(9.5, true));
            c.text(c.left() + 25, 80, 5.5, oneLine(f.fileName()), Canvas::font(9.5));
            c.text(c.left() + 105, c.width() - 105, 5.5, QStringLiteral("SHA-256 ") + f.sha256,
                   Canvas::font(8, false, true), MUTED);
            c.skip(5.5);
        }

        c.heading(QStringLiteral("Boards"));
        struct Column {
            QString title;
            double width;
        };
        // Widths in millimetres. The fixed ones add up to 224 of the 269 between the margins, and
        // the width of 0 takes what is left, about 45 for the port. That column has to stay last,
        // as it runs to the right margin.
        const QList<Column> columns{{QStringLiteral("Result"), 22},
                                    {QStringLiteral("DevEUI"), 40},
                                    {QStringLiteral("Kind"), 22},
                                    {QStringLiteral("Firmware"), 26},
                                    {QStringLiteral("Configuration"), 30},
                                    {QStringLiteral("Road verdict"), 52},
                                    {QStringLiteral("RSSI"), 16},
                                    {QStringLiteral("SNR"), 16},
                                    {QStringLiteral("Port"), 0}};
        const double rowHeight = 7;
        const auto header = [&] {
            c.fill(c.left(), c.width(), rowHeight, HEADER_ROW);
            double x = c.left();
            for (const Column& col : columns) {
                const double w = col.width > 0 ? col.width : c.left() + c.width() - x;
                c.text(x + 1.5, w - 3, rowHeight, col.title, Canvas::font(9, true), Qt::white);
                x += w;
            }
            c.skip(rowHeight);
        };
        header();
        int row = 0;
        for (const BoardCommissionRecord& b : summary.boards) {
            // Room is sought before the background is filled, else colour and text could land on
            // different pages; a new page repeats the column titles.
            if (c.ensure(rowHeight))
                header();
            const bool ok = b.passed();
            if (!ok)
                c.fill(c.left(), c.width(), rowHeight, FAILED_ROW);
            else if (row % 2 == 1)
                c.fill(c.left(), c.width(), rowHeight, STRIPE);
            // Same order and number as columns: the loop below pairs them by index, index 0 being
            // the coloured result and index 1 the DevEUI in a fixed font.
            const QStringList cells{CommissionReport::boardResultText(b),
                                    b.devEui.isEmpty() ? QStringLiteral("unknown") : oneLine(b.devEui),
                                    b.kind,
                                    CommissionReport::firmwareText(b),
                                    b.configVerifiedText(),
                                    b.roadVerdictText(),
                                    b.rssiText(),
                                    b.snrText(),
                                    oneLine(QDir::toNativeSeparators(b.port))};
            double x = c.left();
            for (int i = 0; i < columns.size(); ++i) {
                const double w = columns.at(i).width > 0 ? columns.at(i).width : c.left() + c.width() - x;
                const bool resultCell = i == 0;
                c.text(x + 1.5, w - 3, rowHeight, cells.at(i),
                       Canvas::font(resultCell ? 9 : 8.5, resultCell, i == 1),
                       resultCell ? resultColor(b) : QColor(Qt::black));
                x += w;
            }
            c.skip(rowHeight);
            ++row;
        }
        c.rule();

        bool first = true;
        for (const BoardCommissionRecord& b : summary.boards) {
            if (b.passed())
                continue;
            if (first)
                c.heading(QStringLiteral("Failures"));
            first = false;
            for (CommissionStep s : ALL_COMMISSION_STEPS) {
                const StepRecord& r = b.step(s);
                // NOT_RUN is left out: such a step follows from an earlier failure or a stop and
                // has no cause of its own to show.
                if (r.outcome != StepOutcome::FAILED && r.outcome != StepOutcome::STOPPED)
                    continue;
                c.ensure(6);
                c.text(c.left(), 45, 5.5, b.devEui.isEmpty() ? oneLine(b.port) : oneLine(b.devEui),
                       Canvas::font(9, false, true), FAILED_TEXT);
                c.text(c.left() + 45, 35, 5.5,
                       QStringLiteral("%1 %2").arg(commissionStepName(s), stepOutcomeName(r.outcome)),
                       Canvas::font(9, true), FAILED_TEXT);
                c.text(c.left() + 80, c.width() - 80, 5.5, oneLine(r.detail), Canvas::font(9));
                c.skip(5.5);
            }
        }
        // Handed over signed.
        c.ensure(22);
        c.skip(12);
        // The two fields share one line, so the cursor moves once, after both. Each box is half
        // the width less 10 mm, about 124.5 on landscape A4, which keeps them apart.
        const double half = c.width() / 2;
        for (const QString& caption : {QStringLiteral("Technician"), QStringLiteral("Received by")}) {
            const double x = caption == QLatin1String("Technician") ? c.left() : c.left() + half;
            c.text(x, half - 10, 5.5,
                   caption + QStringLiteral(":  ______________________________   Date:  ____________"),
                   Canvas::font(9), MUTED);
        }
        c.skip(5.5);
        c.finish();
    });
}

void writeBoard(const BoardCommissionRecord& board, const QString& path) {
    writePdf(path, [&](QIODevice& device) {
        Canvas c(device, QPageLayout::Portrait, QStringLiteral("Board commissioning report"),
                 footerText(QDateTime::currentDateTimeUtc()));
        const QStringList lines = CommissionReport::boardText(board).split(QStringLiteral("\r\n"));
        // The text report laid out: a caption alone on its line opens a
        // section, "Key: value" lines go in two columns, records in a fixed font.
        for (int i = 1; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (line.isEmpty()) {
                c.skip(1.5);
                continue;
            }
            // The first ": " ends the key. A section caption such as "Steps" has neither it nor an
            // indent, while "  Records written:" is indented and its colon ends the line, so it
            // becomes a key without a value.
            const int colon = line.indexOf(QStringLiteral(": "));
            if (!line.startsWith(QLatin1Char(' ')) && colon < 0) {
                c.heading(line);
                continue;
            }
            // Tested before the split at the colon, so a record that contains ": " stays in one
            // piece.
            if (line.startsWith(QStringLiteral("    "))) {
                c.ensure(5);
                c.text(c.left() + 4, c.width() - 4, 4.5, line.trimmed(), Canvas::font(8, false, true));
                c.skip(4.5);
                continue;
            }
            const QString key = colon < 0 ? line.trimmed() : line.left(colon).trimmed();
            const QString value = colon < 0 ? QString() : line.mid(colon + 2);
            const bool result = key == QLatin1String("Result") || key == QLatin1String("Verdict");
            // Upper case comes from the board's result and verdict, lower case from
            // stepOutcomeName, so "failed (no answer)" in a step line is drawn red and bold as
            // well.
            const bool bad =
                value.startsWith(QLatin1String("FAILED")) || value.startsWith(QLatin1String("STOPPED")) ||
                value.startsWith(QLatin1String("failed")) || value.startsWith(QLatin1String("stopped"));
            keyValue(c, key, value, bad ? FAILED_TEXT : (result ? PASSED_TEXT : QColor(Qt::black)),
                     result || bad);
        }
        c.finish();
    });
}

} // namespace CommissionPdf
