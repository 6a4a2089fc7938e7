// The main window at its default size and at a small laptop's, connected to a
// simulated board: every caption, choice and value of every page shows whole,
// in the fonts the test platform gives (larger than most desktops'). Where a
// page needs more room than the window gives, it scrolls instead.
#include "view/sensorConfig/tst_sensorConfigFixture.h"

#include "addOns/ui/WaitingSpinner.h"
#include "view/UpdateProgramView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <cmath>

namespace {
// The default is the size that tst_mainWindow.cpp expects from View::initialSize() on a large
// screen; change the two together.
const QSize DEFAULT_SIZE(1455, 762);
const QSize LAPTOP_SIZE(1280, 720);

// The window at `size`, its layouts settled.
bool resizeTo(QWidget* window, const QSize& size) {
    // Layout requests are delivered first, to every widget, so that nested layouts take their new
    // sizes; the remaining events follow. Measuring before that would read the old geometry.
    window->resize(size);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    // Qt keeps a window at or above its minimum size, so a size that is too small is not taken and
    // the result is false.
    return window->size() == size;
}

// Widgets that reach outside the window without a scroll area to bring them
// into view: they would be cut off.
QStringList outsideTheWindow(QWidget* window) {
    QStringList faults;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Pages behind the current tab are not visible and are skipped, so a caller selects the
        // page first. Child windows have a place of their own on the screen.
        if (!w->isVisible() || w->isWindow())
            continue;
        // The walk starts at the parent, so a scroll area is itself still checked, while
        // everything inside it is let off.
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            scrolled = scrolled || qobject_cast<QScrollArea*>(p) != nullptr;
        if (scrolled)
            continue;
        // The position is mapped to the window's coordinates, since a widget's own is relative to
        // its parent. In a window 1280 wide, a widget 100 wide placed at x = 1200 ends at 1300 and
        // is reported.
        const QRect placed(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!window->rect().contains(placed))
            faults.append(QStringLiteral("%1 at %2,%3 %4x%5")
                              .arg(w->objectName())
                              .arg(placed.x())
                              .arg(placed.y())
                              .arg(placed.width())
                              .arg(placed.height()));
    }
    return faults;
}

// Why `label` cuts its text; empty when the text shows whole.
QString labelFault(const QLabel* label) {
    // Rich text is measured as it shows, without its markup.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QString text = rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    // An empty label, or one that shows a picture, has no text to cut.
    if (text.isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
        return {};
    const QFontMetrics fm = label->fontMetrics();
    // An indent below zero means that Qt chooses it, and counts as 0 here. Margin 2 with indent -1
    // gives 4 pixels for both sides together; margin 2 with indent 3 gives 10.
    const int margins = 2 * (label->margin() + qMax(label->indent(), 0));
    const int width = label->contentsRect().width() - margins;
    // Wrapped text can break at white space, so only each single word has to fit the width.
    // Without wrapping, each line of the text has to fit as a whole, and `words` then holds lines.
    const QStringList words = label->wordWrap() ? text.split(QRegularExpression(QStringLiteral("\\s+")))
                                                : text.split(QLatin1Char('\n'));
    for (const QString& word : words)
        if (fm.horizontalAdvance(word) > width)
            return QStringLiteral("\"%1\" needs %2 px, has %3")
                .arg(word)
                .arg(fm.horizontalAdvance(word))
                .arg(width);
    // Wrapped text takes the height Qt computes for the label's present width. Otherwise it is one
    // line spacing for each line plus the margins: two lines of 20 pixels with margins of 4 need
    // 44.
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
    // The search goes through all levels below `root`. Labels, buttons and combo boxes are
    // measured; other kinds of widget leave `fault` empty.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString fault;
        if (const auto* label = qobject_cast<QLabel*>(w)) {
            fault = labelFault(label);
        } else if (const auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A button's size hint covers its text and the frame around it. One without text, such
            // as an icon button, has nothing to cut.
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
    // The view leaves the style's focus margin plus one pixel on either side of the text: with a
    // margin of 2, a row of 150 pixels takes 156.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->fontMetrics().horizontalAdvance(row) + 2 * margin;
}
} // namespace

class TestMainWindowTexts : public QObject {
    Q_OBJECT

    static QTabWidget* tabs(ConfigBench& bench, const char* name) {
        // Gives null when no tab widget has that name, and the callers use the result unchecked,
        // so the names must match those in the window's form.
        return bench.view->findChild<QTabWidget*>(QLatin1String(name));
    }

private slots:
    // Each page, after a read of a board with a 16-digit serial number.
    void everyPageShowsItsTexts_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("wirelessPage");
        const QStringList pelorn{"1 2 6 0 4 5 9 0.0 0.0 2.5 -1.0", "2 2 4 14 0 2 7"};
        const QStringList carvet{"1 2 22 0 0 5 9 0.0 100.0 0.5 20.0 1650.0 2700.0", "1 2 4 0 0 2 7",
                                 "2 2 22 0 0 5 9 0.0 50.0 0.5 20.0 1650.0 2700.0", "2 2 4 0 0 3 7"};
        // Nine rows for each size, eighteen in all. `page` is an index into "tabWidget_2", and
        // `wirelessPage` one into "tabWidget_3", which matters only on page 2 and is 0 elsewhere.
        for (const auto& [sizeName, size] :
             {std::pair{"default", DEFAULT_SIZE}, std::pair{"laptop", LAPTOP_SIZE}}) {
            QTest::addRow("%s: Pelorn editor", sizeName) << size << "PELORN" << pelorn << 0 << 0;
            QTest::addRow("%s: Carvet editor", sizeName) << size << "CARVET" << carvet << 0 << 0;
            QTest::addRow("%s: live graph", sizeName) << size << "CARVET" << carvet << 1 << 0;
            for (int wireless = 0; wireless < 4; ++wireless)
                QTest::addRow("%s: wireless page %d", sizeName, wireless)
                    << size << "PELORN" << pelorn << 2 << wireless;
            QTest::addRow("%s: saved measures", sizeName) << size << "PELORN" << pelorn << 3 << 0;
            QTest::addRow("%s: update program", sizeName) << size << "PELORN" << pelorn << 4 << 0;
        }
    }
    void everyPageShowsItsTexts() {
        QFETCH(QSize, size);
        QFETCH(QString, kind);
        QFETCH(QStringList, config);
        QFETCH(int, page);
        QFETCH(int, wirelessPage);
        ConfigBench bench(kind, kind == QLatin1String("PELORN") ? "3.7" : "4.2", config);
        bench.connectBoard();
        // Makes sure that the long serial number is in its field; with a shorter value the page
        // would be measured under easier conditions than intended.
        QCOMPARE(bench.zone().defaultParametersZone.textEdit_DevEUI->text().size(), 16);
        // The tabs are chosen before resizing, so that the layouts settled by resizeTo() are those
        // of the page being measured.
        tabs(bench, "tabWidget_2")->setCurrentIndex(page);
        tabs(bench, "tabWidget_3")->setCurrentIndex(wirelessPage);
        QVERIFY2(resizeTo(bench.view.get(), size),
                 qPrintable(QStringLiteral("the window cannot be smaller than %1x%2")
                                .arg(bench.view->minimumSizeHint().width())
                                .arg(bench.view->minimumSizeHint().height())));
        // The two checks complete each other: this one finds widgets too small for their text, the
        // next one finds widgets that are large enough but lie past the window's edge.
        const QStringList clipped = clippedTexts(bench.view.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
        const QStringList outside = outsideTheWindow(bench.view.get());
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
        // With the variable set, each row that passes is saved under its own name, such as
        // "laptop: live graph.png". The directory must exist, as save() does not create it.
        if (!qEnvironmentVariableIsEmpty("OSTRELL_SCREENSHOTS"))
            bench.view->grab().save(QDir(qEnvironmentVariable("OSTRELL_SCREENSHOTS"))
                                        .filePath(QString::fromLatin1(QTest::currentDataTag()) + ".png"));
    }

    void connectionColumnBeforeConnect_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << DEFAULT_SIZE;
        QTest::newRow("laptop") << LAPTOP_SIZE;
    }
    void connectionColumnBeforeConnect() {
        QFETCH(QSize, size);
        // connectBoard() is not called, so the window is measured in its state before Connect.
        ConfigBench bench("CARVET", "4.2");
        QVERIFY(resizeTo(bench.view.get(), size));
        const QStringList clipped = clippedTexts(bench.view.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // The flash tool's percentage reads at the window's own font, inside a
    // ring that its holder shows whole.
    void uploadSpinnerTextReadsAtTheWindowFont() {
        ConfigBench bench("PELORN", "3.7");
        bench.connectBoard();
        tabs(bench, "tabWidget_2")->setCurrentIndex(4);
        auto* spinner = bench.view->findChild<WaitingSpinner*>(QStringLiteral("label_53_spinner"));
        QVERIFY(spinner);
        QCOMPARE(spinner->font().pointSizeF(), bench.view->font().pointSizeF());
        spinner->start();
        // 100 is the widest percentage, having three digits, so smaller values fit if this one
        // does.
        spinner->setText(UpdateProgramView::progressText(QStringLiteral("Verify"), 100));
        // geometry() is relative to the parent, so it can be compared directly with the parent's
        // own rectangle.
        QVERIFY(spinner->parentWidget()->rect().contains(spinner->geometry()));
        // The 1000 x 1000 rectangle is only ample room to lay the text out in; the result is the
        // size the text really takes, line breaks included.
        const QSize text = spinner->fontMetrics()
                               .boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, spinner->text())
                               .size();
        // A centred rectangle fits in a circle when its corners do, and they lie half a diagonal
        // from the centre. A text of 60 x 40 has a diagonal of about 72.1, so the ring needs an
        // inner radius of at least 36.1.
        QVERIFY(std::hypot(text.width(), text.height()) / 2.0 <= spinner->innerRadius());
        if (!qEnvironmentVariableIsEmpty("OSTRELL_SCREENSHOTS"))
            bench.view->grab().save(
                QDir(qEnvironmentVariable("OSTRELL_SCREENSHOTS")).filePath("upload spinner.png"));
        spinner->stop();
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
        // The row is measured, not listed, because one machine does not offer all these port
        // names. The viewport's width leaves out the list's frame and any scroll bar beside it.
        QVERIFY(rowWidth(list, row) <= list->viewport()->width());
    }
};

QTEST_MAIN(TestMainWindowTexts)
#include "tst_mainWindowTexts.moc"
