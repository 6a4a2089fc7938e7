/*
 * Draws a turning ring of fading lines, stepped by a timer that runs between start and stop. Each
 * tick moves the head index on by one and asks for a repaint; paintEvent derives every line's
 * angle and opacity from that index. Setters clamp their input, then pass through applySize or the
 * timer interval so that size and speed stay in step with the line count and dimensions. With
 * centring on, the widget sizes itself and follows its parent's resizes through an event filter.
 */
#include "addOns/ui/WaitingSpinner.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSizePolicy>
#include <algorithm>
#include <cmath>

WaitingSpinner::WaitingSpinner(QWidget* parent) : WaitingSpinner(parent, false, false) {}

WaitingSpinner::WaitingSpinner(QWidget* parent, bool centreOnParent, bool disableParentWhenSpinning)
    : QWidget(parent), centreOnParent_(centreOnParent), disableParent_(disableParentWhenSpinning) {
    QSizePolicy policy = sizePolicy();
    // Without this a layout would close the gap on hide() and its other widgets would jump at each
    // start and stop.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&timer_, &QTimer::timeout, this, &WaitingSpinner::advance);
    setRevolutionsPerSecond(revolutionsPerSecond_);
    if (centreOnParent_)
        applySize();
    // The parent's resizes do not reach a child by themselves, so the spinner watches the parent's
    // events.
    if (centreOnParent_ && parent)
        parent->installEventFilter(this);
    hide();
}

void WaitingSpinner::start() {
    spinning_ = true;
    // Placed before it is shown, so it does not appear at an old position first.
    if (centreOnParent_)
        centre();
    show();
    raise();
    // Disabling the parent disables this child too, but the timer and painting go on, and the
    // lines keep color_ as they do not use the palette.
    if (disableParent_ && parentWidget())
        parentWidget()->setEnabled(false);
    // A second start() while running leaves the head where it is, so the ring does not jump back.
    if (!timer_.isActive()) {
        current_ = 0;
        timer_.start();
    }
}

void WaitingSpinner::stop() {
    spinning_ = false;
    hide();
    if (disableParent_ && parentWidget())
        parentWidget()->setEnabled(true);
    timer_.stop();
    current_ = 0;
}

void WaitingSpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

void WaitingSpinner::setNumberOfLines(int lines) {
    lines_ = std::max(1, lines);
    // The old index could lie beyond a smaller count. The interval is then set anew because it
    // depends on the number of lines.
    current_ = 0;
    setRevolutionsPerSecond(revolutionsPerSecond_);
}

void WaitingSpinner::setLineLength(int length) {
    lineLength_ = std::max(1, length);
    applySize();
}

void WaitingSpinner::setLineWidth(int width) {
    lineWidth_ = std::max(1, width);
    applySize();
}

void WaitingSpinner::setInnerRadius(int radius) {
    // The requested radius is kept apart from innerRadius_, so the ring can shrink back to it when
    // the texts or the font get smaller.
    baseInnerRadius_ = std::max(0, radius);
    fitTextRoom();
}

void WaitingSpinner::setTextRoom(const QStringList& widestTexts) {
    textRoom_ = widestTexts;
    fitTextRoom();
}

void WaitingSpinner::fitTextRoom() {
    int needed = 0;
    const QFontMetrics metrics(font());
    for (const QString& text : textRoom_) {
        // Half the diagonal of the text's box is the radius of the circle around it: a 30 by 14
        // box has a diagonal of 33.1, so 16.55 is rounded up to 17 and the needed radius is 18.
        const QSize box = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter, text).size();
        // The text's box inside the ring's inner circle, with a pixel to spare.
        needed =
            std::max(needed, static_cast<int>(std::ceil(std::hypot(box.width(), box.height()) / 2.0)) + 1);
    }
    innerRadius_ = std::max(baseInnerRadius_, needed);
    applySize();
}

void WaitingSpinner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange && !textRoom_.isEmpty())
        fitTextRoom();
    QWidget::changeEvent(event);
}

void WaitingSpinner::setText(const QString& text) {
    text_ = text;
    update();
}

void WaitingSpinner::setRevolutionsPerSecond(double revolutions) {
    // Zero or a negative speed falls back to one turn per second, which also keeps the division
    // below defined.
    revolutionsPerSecond_ = revolutions > 0 ? revolutions : 1.0;
    // One tick moves one line, so 12 lines at one turn per second give 1000 / 12, cut to 83 ms.
    // The floor of 1 ms keeps very high speeds from becoming a zero interval.
    timer_.setInterval(std::max(1, static_cast<int>(1000.0 / (lines_ * revolutionsPerSecond_))));
}

QSize WaitingSpinner::sizeHint() const {
    return {sideLength(), sideLength()};
}

int WaitingSpinner::sideLength() const {
    // Inner radius and line length on both sides of the middle, plus the line width and two spare
    // pixels: 2 * (8 + 8) + 3 + 2 = 37 with the defaults.
    return 2 * (innerRadius_ + lineLength_) + lineWidth_ + 2;
}

void WaitingSpinner::applySize() {
    // A spinner laid over its parent has no layout to size it.
    if (centreOnParent_)
        resize(sideLength(), sideLength());
    // Tells a surrounding layout that sizeHint() has changed.
    updateGeometry();
    update();
}

void WaitingSpinner::centre() {
    if (!parentWidget())
        return;
    move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
}

void WaitingSpinner::advance() {
    current_ = (current_ + 1) % lines_;
    update();
}

bool WaitingSpinner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        centre();
    // The base class does not consume the event, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void WaitingSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(width() / 2.0, height() / 2.0);
    const double step = 360.0 / lines_;
    for (int i = 0; i < lines_; ++i) {
        // The line at current_ is the head; the others fade behind it.
        const int distance = (current_ - i + lines_) % lines_;
        QColor color = color_;
        color.setAlphaF(std::max(0.15, 1.0 - static_cast<double>(distance) / lines_));
        painter.save();
        painter.rotate(i * step);
        // Moving after the rotation goes outwards along the turned axis, so each line starts at
        // the inner circle.
        painter.translate(innerRadius_, 0);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(0, -lineWidth_ / 2.0, lineLength_, lineWidth_), lineWidth_ / 2.0,
                                lineWidth_ / 2.0);
        painter.restore();
    }
    if (!text_.isEmpty()) {
        // The lines were drawn without a pen, but text needs one. The restored transform leaves it
        // upright and centred on the ring.
        painter.setPen(color_);
        const double side = 2.0 * innerRadius_;
        painter.drawText(QRectF(-side / 2, -side / 2, side, side), Qt::AlignCenter, text_);
    }
}
