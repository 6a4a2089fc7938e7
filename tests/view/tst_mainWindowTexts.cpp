// The main window at its default size, connected to a simulated board: every
// caption, choice and value of every page shows whole, in the fonts the test
// platform gives (larger than most desktops').
#include "view/sensorConfig/tst_sensorConfigFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {
const QSize DEFAULT_SIZE(1455, 762);

// Why `label` cuts its text; empty when the text shows whole.
QString labelFault(const QLabel* label) {
    // Rich text is measured as it shows, without its markup.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QString text = rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    if (text.isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
        return {};
    const QFontMetrics fm = label->fontMetrics();
    const int margins = 2 * (label->margin() + qMax(label->indent(), 0));
    const int width = label->contentsRect().width() - margins;
    const QStringList words = label->wordWrap() ? text.split(QRegularExpression(QStringLiteral("\\s+")))
                                                : text.split(QLatin1Char('\n'));
    for (const QString& word : words)
        if (fm.horizontalAdvance(word) > width)
            return QStringLiteral("\"%1\" needs %2 px, has %3")
                .arg(word)
                .arg(fm.horizontalAdvance(word))
                .arg(width);
    const int height =
        label->wordWrap() ? label->heightForWidth(label->width()) : fm.lineSpacing() * words.size() + margins;
    if (height > label->height())
        return QStringLiteral("\"%1\" needs %2 px of height, has %3")
            .arg(text)
            .arg(height)
            .arg(label->height());
    return {};
}

// Every visible text of `root` that does not show whole, as "object: fault".
QStringList clippedTexts(QWidget* root) {
    QStringList faults;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString fault;
        if (const auto* label = qobject_cast<QLabel*>(w)) {
            fault = labelFault(label);
        } else if (const auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                fault = QStringLiteral("\"%1\" needs %2 px, has %3")
                            .arg(button->text())
                            .arg(button->sizeHint().width())
                            .arg(button->width());
        } else if (const auto* combo = qobject_cast<QComboBox*>(w)) {
            // The size hint covers the longest choice.
            if (combo->sizeHint().width() > combo->width())
                fault = QStringLiteral("choices need %1 px, has %2")
                            .arg(combo->sizeHint().width())
                            .arg(combo->width());
        }
        if (!fault.isEmpty())
            faults.append(w->objectName() + QStringLiteral(": ") + fault);
    }
    return faults;
}

// Width a device list row takes, with the margins the item view draws.
int rowWidth(const QListView* list, const QString& row) {
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->fontMetrics().horizontalAdvance(row) + 2 * margin;
}
} // namespace

class TestMainWindowTexts : public QObject {
    Q_OBJECT

    static QTabWidget* tabs(ConfigBench& bench, const char* name) {
        return bench.view->findChild<QTabWidget*>(QLatin1String(name));
    }

private slots:
    // Each page, after a read of a board with a 16-digit serial number.
    void everyPageShowsItsTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("wirelessPage");
        const QStringList pelorn{"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0", "2 2 4 14 0 2 7"};
        const QStringList carvet{"1 2 22 0 0 5 9 0.0 100.0 0.5 20.0 1650.0 2700.0", "1 2 4 0 0 2 7",
                                 "2 2 22 0 0 5 9 0.0 50.0 0.5 20.0 1650.0 2700.0", "2 2 4 0 0 3 7"};
        QTest::newRow("Pelorn editor") << "PELORN" << pelorn << 0 << 0;
        QTest::newRow("Carvet editor") << "CARVET" << carvet << 0 << 0;
        QTest::newRow("live graph") << "CARVET" << carvet << 1 << 0;
        for (int wireless = 0; wireless < 4; ++wireless)
            QTest::addRow("wireless page %d", wireless) << "PELORN" << pelorn << 2 << wireless;
        QTest::newRow("saved measures") << "PELORN" << pelorn << 3 << 0;
        QTest::newRow("update program") << "PELORN" << pelorn << 4 << 0;
    }
    void everyPageShowsItsTexts() {
        QFETCH(QString, kind);
        QFETCH(QStringList, config);
        QFETCH(int, page);
        QFETCH(int, wirelessPage);
        ConfigBench bench(kind, kind == QLatin1String("PELORN") ? "3.7" : "4.2", config);
        bench.connectBoard();
        QCOMPARE(bench.view->size(), DEFAULT_SIZE);
        QCOMPARE(bench.zone().defaultParametersZone.textEdit_DevEUI->text().size(), 16);
        tabs(bench, "tabWidget_2")->setCurrentIndex(page);
        tabs(bench, "tabWidget_3")->setCurrentIndex(wirelessPage);
        const QStringList clipped = clippedTexts(bench.view.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    void connectionColumnBeforeConnect() {
        ConfigBench bench("CARVET", "4.2");
        QCOMPARE(bench.view->size(), DEFAULT_SIZE);
        const QStringList clipped = clippedTexts(bench.view.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    void deviceListShowsUsualPortRows_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("pseudo-terminal") << "PELORN / /dev/pts/12";
        QTest::newRow("Windows port") << "CARVET / COM12";
        QTest::newRow("USB modem port") << "SUMBRA / /dev/ttyACM12";
        QTest::newRow("USB serial port") << "DWERIN / /dev/ttyUSB12";
    }
    void deviceListShowsUsualPortRows() {
        QFETCH(QString, row);
        ConfigBench bench("CARVET", "4.2");
        bench.connectBoard();
        const auto* list = bench.view->findChild<QListView*>(QStringLiteral("listView_AvailableDevices"));
        QVERIFY(rowWidth(list, row) <= list->viewport()->width());
    }
};

QTEST_MAIN(TestMainWindowTexts)
#include "tst_mainWindowTexts.moc"
