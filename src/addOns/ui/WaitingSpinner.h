#pragma once
// A busy indicator: a ring of lines whose brightest line turns while the
// spinner runs. Hidden while stopped, keeping its place in a layout.

#include <QColor>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class WaitingSpinner : public QWidget {
    Q_OBJECT
public:
    // A spinner placed by a layout (as in the Designer file).
    explicit WaitingSpinner(QWidget* parent = nullptr);
    // A spinner laid over its parent; with centreOnParent it keeps itself
    // centred on the parent when the parent is resized.
    WaitingSpinner(QWidget* parent, bool centreOnParent, bool disableParentWhenSpinning = false);

    void start();
    void stop();
    bool isSpinning() const { return spinning_; }

    void setColor(const QColor& color);
    void setNumberOfLines(int lines);
    void setLineLength(int length);
    void setLineWidth(int width);
    void setInnerRadius(int radius);
    void setRevolutionsPerSecond(double revolutions);
    // A short text inside the ring (a percentage); empty for none.
    void setText(const QString& text);
    QString text() const { return text_; }
    // The ring opens wide enough for each of these texts at the spinner's
    // font, so a percentage reads at the normal font size.
    void setTextRoom(const QStringList& widestTexts);
    int innerRadius() const { return innerRadius_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySize();
    void fitTextRoom();
    void centre();
    void advance();
    int sideLength() const;

    QTimer timer_;
    QColor color_{Qt::black};
    QString text_;
    QStringList textRoom_;
    int baseInnerRadius_ = 8;
    int lines_ = 12;
    int lineLength_ = 8;
    int lineWidth_ = 3;
    int innerRadius_ = 8;
    double revolutionsPerSecond_ = 1.0;
    int current_ = 0;
    bool spinning_ = false;
    bool centreOnParent_ = false;
    bool disableParent_ = false;
};
