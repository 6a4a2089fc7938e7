// The waiting spinner: hidden until started, turning while it runs, and
// kept centred on its parent when laid over it.

#include "addOns/ui/WaitingSpinner.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>

// The constructor's second argument lays the spinner over its parent, the third also disables that
// parent while it turns. Each test builds its own spinner, so none depends on another.
class TstWaitingSpinner : public QObject {
    Q_OBJECT

private slots:
    void startStop_showsAndHides() {
        QWidget parent;
        parent.resize(200, 100);
        // A child counts as visible only under a visible parent, so without this the check after
        // start() would fail.
        parent.show();
        WaitingSpinner spinner(&parent, true);
        QVERIFY(!spinner.isVisible());

        spinner.start();
        QVERIFY(spinner.isVisible());
        QVERIFY(spinner.isSpinning());

        spinner.stop();
        QVERIFY(!spinner.isVisible());
        QVERIFY(!spinner.isSpinning());
    }

    void overParent_staysCentredWhenParentResizes() {
        QWidget parent;
        parent.resize(200, 100);
        parent.show();
        WaitingSpinner spinner(&parent, true);
        spinner.start();
        // QRect::center() works in whole pixels: a 200 by 100 parent has its centre at (99, 49),
        // and at (199, 149) once it is 400 by 300.
        QCOMPARE(spinner.geometry().center(), parent.rect().center());

        parent.resize(400, 300);
        // The move may wait for an event to be handled, so the comparison is retried while the
        // event loop runs.
        QTRY_COMPARE(spinner.geometry().center(), parent.rect().center());
    }

    void disablesParentWhileSpinningWhenAsked() {
        QWidget parent;
        parent.show();
        WaitingSpinner spinner(&parent, true, true);
        spinner.start();
        QVERIFY(!parent.isEnabled());
        spinner.stop();
        QVERIFY(parent.isEnabled());
    }

    // The text shown inside the ring fits within its inner circle at the
    // spinner's font, whatever that font's size.
    void textRoom_fitsTheTextInsideTheRing_data() {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QStringList>("texts");
        // A size of 0 leaves the spinner's font as it is.
        QTest::newRow("default font, two lines") << 0 << QStringList{"Write\n100%", "Verify\n100%"};
        QTest::newRow("large font") << 20 << QStringList{"Verify\n100%"};
        QTest::newRow("one short text keeps the ring as set") << 0 << QStringList{"."};
    }
    void textRoom_fitsTheTextInsideTheRing() {
        QFETCH(int, pointSize);
        QFETCH(QStringList, texts);
        QWidget parent;
        parent.resize(300, 300);
        WaitingSpinner spinner(&parent, true);
        if (pointSize > 0) {
            QFont font = spinner.font();
            font.setPointSize(pointSize);
            spinner.setFont(font);
        }
        // This radius is the lower bound: setTextRoom() may widen the ring for its texts but not
        // shrink it below 8, as the "." row checks.
        spinner.setInnerRadius(8);

        spinner.setTextRoom(texts);

        QVERIFY(spinner.innerRadius() >= 8);
        const QFontMetrics metrics(spinner.font());
        for (const QString& text : texts) {
            // The large rectangle keeps the text from being confined, so only its own line breaks
            // count.
            const QSize box = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, text).size();
            // Half the diagonal of the text's box is the radius of the circle around it: a box of
            // 60 by 30 has a diagonal of about 67.1 and needs a radius of at least 33.6.
            QVERIFY2(std::hypot(box.width(), box.height()) / 2.0 <= spinner.innerRadius(), qPrintable(text));
        }
        QCOMPARE(spinner.size(), spinner.sizeHint());
        // The widget must be wider than the inner circle, or the ring would have no room.
        QVERIFY(spinner.width() > 2 * spinner.innerRadius());
    }

    void textRoom_followsAFontChange() {
        WaitingSpinner spinner(nullptr, true);
        spinner.setTextRoom({"Verify\n100%"});
        const int before = spinner.innerRadius();
        QFont font = spinner.font();
        font.setPointSizeF(font.pointSizeF() * 2);
        // setTextRoom() is not called again, so the spinner has to remember its texts and measure
        // them anew when the font changes.
        spinner.setFont(font);
        QVERIFY(spinner.innerRadius() > before);
    }

    void inALayout_keepsItsPlaceWhenStopped() {
        WaitingSpinner spinner;
        // With this policy a layout keeps the spinner's space while it is hidden, so the widgets
        // around it do not shift when it starts or stops.
        QVERIFY(spinner.sizePolicy().retainSizeWhenHidden());
        QVERIFY(spinner.sizeHint().width() > 0);
    }
};

QTEST_MAIN(TstWaitingSpinner)
#include "tst_waitingSpinner.moc"
