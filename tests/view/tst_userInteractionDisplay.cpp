// Progress-bar pulses: the values the bar goes through and where it stays.

#include "view/UserInteractionDisplay.h"

#include <QProgressBar>
#include <QTextBrowser>
#include <QtTest>

class TstUserInteractionDisplay : public QObject {
    Q_OBJECT

private slots:
    void pulses_data() {
        QTest::addColumn<QString>("pulses"); // S: success, F: failure, in a row
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("success") << "S" << QList<int>{34, 67, 100};
        QTest::newRow("failure") << "F" << QList<int>{50, 0};
        QTest::newRow("failure right after success") << "SF" << QList<int>{34, 50, 0};
        QTest::newRow("success right after failure") << "FS" << QList<int>{50, 34, 67, 100};
        QTest::newRow("two successes") << "SS" << QList<int>{34, 67, 100};
    }
    void pulses() {
        QFETCH(QString, pulses);
        QFETCH(QList<int>, values);
        QProgressBar bar;
        bar.setRange(0, 100);
        bar.setValue(0);
        QTextBrowser line;
        UserInteractionDisplay display(&bar, &line);
        QList<int> seen;
        connect(&bar, &QProgressBar::valueChanged, this, [&](int v) { seen.append(v); });

        for (QChar p : pulses) {
            if (p == 'S')
                display.successToAction();
            else
                display.failToAction();
        }

        QTRY_COMPARE(seen, values);
        // Nothing more follows: the bar keeps its last value.
        QTest::qWait(3 * UserInteractionDisplay::PULSE_STEP_MS);
        QCOMPARE(seen, values);
        QCOMPARE(bar.value(), values.back());
    }

    void pulse_doesNotBlockTheCaller() {
        QProgressBar bar;
        QTextBrowser line;
        UserInteractionDisplay display(&bar, &line);
        display.successToAction();
        // The first step is immediate; the others follow from the event loop.
        QCOMPARE(bar.value(), 34);
        QTRY_COMPARE(bar.value(), 100);
    }
};

QTEST_MAIN(TstUserInteractionDisplay)
#include "tst_userInteractionDisplay.moc"
