// The waiting spinner: hidden until started, turning while it runs, and
// kept centred on its parent when laid over it.

#include "addOns/ui/WaitingSpinner.h"

#include <QSignalSpy>
#include <QtTest>

class TstWaitingSpinner : public QObject {
    Q_OBJECT

private slots:
    void startStop_showsAndHides() {
        QWidget parent;
        parent.resize(200, 100);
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
        QCOMPARE(spinner.geometry().center(), parent.rect().center());

        parent.resize(400, 300);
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

    void inALayout_keepsItsPlaceWhenStopped() {
        WaitingSpinner spinner;
        QVERIFY(spinner.sizePolicy().retainSizeWhenHidden());
        QVERIFY(spinner.sizeHint().width() > 0);
    }
};

QTEST_MAIN(TstWaitingSpinner)
#include "tst_waitingSpinner.moc"
