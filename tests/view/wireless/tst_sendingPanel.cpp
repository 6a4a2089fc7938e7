// The Wireless page's sending panel in the real main window, filled by the
// Read Config of a simulated board.
#include "view/sensorConfig/tst_sensorConfigFixture.h"

#include "common/ConsoleRecorder.h"
#include "view/WirelessConfigView.h"
#include "view/wireless/SendingPanelView.h"

#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

namespace {
// What the simulated board reports besides its DevEUI.
const QString APP_EUI = QStringLiteral("70B3D57ED0000000");
const QString APP_KEY = QStringLiteral("2B7E151628AED2A6ABF7158809CF4F3C");
const QString DEV_EUI = QStringLiteral("0011223344556677");
const QString SERVER_IP = QStringLiteral("192.0.2.10");
const QString SERVER_PORT = QStringLiteral("5683");
const QString MASKED_KEY(32, QLatin1Char('*'));

struct SendingPage {
    explicit SendingPage(ConfigBench& bench)
        : zone(bench.view->findChild<QTabWidget*>(QStringLiteral("tabWidget_3"))),
          panel(bench.view->wirelessConfigView().findChild<SendingPanelView*>()) {
        // The Wireless Connectivity page in front, for the clicks.
        bench.view->findChild<QTabWidget*>(QStringLiteral("tabWidget_2"))->setCurrentIndex(2);
    }

    QStringList visibleTabs() const {
        QStringList texts;
        for (int i = 0; i < zone->count(); ++i)
            if (zone->isTabVisible(i))
                texts.append(zone->tabText(i));
        return texts;
    }
    QString field(const char* name) const {
        return zone->window()->findChild<QTextEdit*>(QLatin1String(name))->toPlainText();
    }
    // DevEui, AppEui, AppKey, Connection Mode.
    QStringList loraWanFields() const {
        return {field("textEdit_15"), field("textEdit_16"), field("textEdit_17"), field("textEdit_18")};
    }
    // Server IP, Server Port.
    QStringList lteFields() const { return {field("textEdit_19"), field("textEdit_20")}; }
    QRadioButton* radio(const char* name) const {
        return zone->window()->findChild<QRadioButton*>(QLatin1String(name));
    }
    // Both radio buttons shown (they are hidden together).
    bool radiosShown() const {
        return !radio("radioButton")->isHidden() && !radio("radioButton_2")->isHidden();
    }
    QCheckBox* showKey() const {
        return zone->window()->findChild<QCheckBox*>(QStringLiteral("checkBox_ShowAppKey"));
    }

    QTabWidget* zone;
    SendingPanelView* panel;
};

const QStringList CHECK_TABS{"Check Device", "Check Gateway"};
} // namespace

class TestSendingPanel : public QObject {
    Q_OBJECT
private slots:
    // One Read Config on a fresh window.
    void readShowsTheBoardsSending_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pcb");
        QTest::addColumn<QString>("sending"); // the simulator's sending setting
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("radiosShown");
        QTest::addColumn<QStringList>("loraWan");
        QTest::addColumn<QStringList>("lte");
        const QStringList loraWan{DEV_EUI, APP_EUI, MASKED_KEY, "OTAA"};
        const QStringList noLoraWan{"", "", "", ""};
        const QStringList lte{SERVER_IP, SERVER_PORT};
        const QStringList noLte{"", ""};
        QTest::newRow("4G-capable Pelorn, LoRaWAN")
            << "PELORN"
            << "3.7"
            << "lorawan" << QStringList{"LoRaWan"} + CHECK_TABS << 0 << true << loraWan << noLte;
        QTest::newRow("4G-capable Pelorn, 4G LTE")
            << "PELORN"
            << "3.7"
            << "4g" << QStringList{"4G LTE"} + CHECK_TABS << 1 << true << noLoraWan << lte;
        QTest::newRow("both modes named: 4G LTE")
            << "PELORN"
            << "3.7"
            << "both" << QStringList{"4G LTE"} + CHECK_TABS << 1 << true << noLoraWan << lte;
        QTest::newRow("Carvet, LoRaWAN")
            << "CARVET"
            << "4.2"
            << "lorawan" << QStringList{"LoRaWan"} + CHECK_TABS << 0 << false << loraWan << noLte;
        // Outside the 4G list the visible tab still follows the board.
        QTest::newRow("Carvet, 4G LTE")
            << "CARVET"
            << "4.2"
            << "4g" << QStringList{"4G LTE"} + CHECK_TABS << 1 << false << noLoraWan << lte;
        QTest::newRow("Pelorn 3.6, LoRaWAN")
            << "PELORN"
            << "3.6"
            << "lorawan" << QStringList{"LoRaWan"} + CHECK_TABS << 0 << false << loraWan << noLte;
        // The layout's tabs stay; on a board outside the list the 4G tab goes.
        QTest::newRow("Pelorn 3.7, no mode")
            << "PELORN"
            << "3.7"
            << "none" << QStringList{"LoRaWan", "4G LTE"} + CHECK_TABS << 3 << true << noLoraWan << noLte;
        QTest::newRow("Carvet, no mode")
            << "CARVET"
            << "4.2"
            << "none" << QStringList{"LoRaWan"} + CHECK_TABS << 3 << false << noLoraWan << noLte;
    }
    void readShowsTheBoardsSending() {
        QFETCH(QString, kind);
        QFETCH(QString, pcb);
        QFETCH(QString, sending);
        QFETCH(QStringList, tabs);
        QFETCH(int, current);
        QFETCH(bool, radiosShown);
        QFETCH(QStringList, loraWan);
        QFETCH(QStringList, lte);
        ConfigBench bench(kind, pcb);
        bench.board->control("sending " + sending);
        SendingPage page(bench);
        ConsoleRecorder console;

        bench.connectBoard();

        QCOMPARE(page.visibleTabs(), tabs);
        QCOMPARE(page.zone->currentIndex(), current);
        QCOMPARE(page.radiosShown(), radiosShown);
        QCOMPARE(page.loraWanFields(), loraWan);
        QCOMPARE(page.lteFields(), lte);
        // The radio buttons keep the layout's choice.
        QVERIFY(page.radio("radioButton")->isChecked());
        const QStringList lines = console.lines();
        QCOMPARE(lines.contains(SendingPanelView::MODE_NOT_RECOGNIZED_TEXT),
                 sending == QLatin1String("none"));
        QVERIFY(!lines.join('\n').contains(APP_KEY));
    }

    // A record without a mode leaves the page as the previous read left it.
    void recordWithoutModeKeepsThePage_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("after LoRaWAN") << "lorawan" << QStringList{"LoRaWan"} + CHECK_TABS;
        QTest::newRow("after 4G LTE") << "4g" << QStringList{"4G LTE"} + CHECK_TABS;
    }
    void recordWithoutModeKeepsThePage() {
        QFETCH(QString, first);
        QFETCH(QStringList, tabs);
        ConfigBench bench("PELORN", "3.7");
        bench.board->control("sending " + first);
        SendingPage page(bench);
        bench.connectBoard();
        const QStringList loraWan = page.loraWanFields();
        const QStringList lte = page.lteFields();
        const int current = page.zone->currentIndex();

        bench.board->control("sending none");
        ConsoleRecorder console;
        bench.readConfig();

        QVERIFY(console.lines().contains(SendingPanelView::MODE_NOT_RECOGNIZED_TEXT));
        QCOMPARE(page.visibleTabs(), tabs);
        QCOMPARE(page.zone->currentIndex(), current);
        QCOMPARE(page.loraWanFields(), loraWan);
        QCOMPARE(page.lteFields(), lte);
    }

    // What a previous board showed goes at Connect: a board that reports no
    // mode shows empty fields, not the other board's keys. (Within one
    // connection the fields stay, as above.)
    void connectEmptiesThePreviousBoardsSending_data() {
        QTest::addColumn<QString>("first");
        QTest::newRow("after LoRaWAN") << "lorawan";
        QTest::newRow("after 4G LTE") << "4g";
        QTest::newRow("after both") << "both";
    }
    void connectEmptiesThePreviousBoardsSending() {
        QFETCH(QString, first);
        ConfigBench bench("PELORN", "3.7");
        bench.board->control("sending " + first);
        SendingPage page(bench);
        bench.connectBoard();
        const QStringList emptyLoraWan{"", "", "", ""};
        const QStringList emptyLte{"", ""};
        QVERIFY(page.loraWanFields() != emptyLoraWan || page.lteFields() != emptyLte);

        bench.board->control("sending none");
        bench.connectBoard();
        QCOMPARE(page.loraWanFields(), emptyLoraWan);
        QCOMPARE(page.lteFields(), emptyLte);
        // Nothing of the key is left to show either.
        page.showKey()->setChecked(true);
        QCOMPARE(page.field("textEdit_17"), QString());
    }

    // A read of one mode leaves the other mode's texts as they were.
    void readKeepsTheOtherModesTexts() {
        ConfigBench bench("PELORN", "3.7");
        bench.board->control("sending 4g");
        SendingPage page(bench);
        bench.connectBoard();
        bench.board->control("sending lorawan");
        bench.readConfig();
        QCOMPARE(page.lteFields(), (QStringList{SERVER_IP, SERVER_PORT}));
        QCOMPARE(page.loraWanFields(), (QStringList{DEV_EUI, APP_EUI, MASKED_KEY, "OTAA"}));
    }

    // Once a board outside the 4G list hid them, the radio buttons stay hidden.
    void hiddenRadioButtonsStayHidden() {
        ConfigBench bench("PELORN", "3.6");
        SendingPage page(bench);
        bench.connectBoard();
        QVERIFY(!page.radiosShown());
        bench.board->control("pcb 3.7");
        bench.board->control("sending 4g");
        bench.readConfig();
        QCOMPARE(bench.model.lastDefaultParameters.PCB_revision, QStringLiteral("3.7"));
        QVERIFY(page.radio("radioButton")->isHidden());
        QVERIFY(page.radio("radioButton_2")->isHidden());
        QCOMPARE(page.visibleTabs(), QStringList{"4G LTE"} + CHECK_TABS);
    }

    // A click switches the visible tab only: the board hears nothing, the
    // texts stay, and the next read does not move the check mark.
    void radioButtonsSwitchTheTab_data() {
        QTest::addColumn<QStringList>("clicks"); // radio buttons, in order
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("4G LTE") << QStringList{"radioButton_2"} << 1 << QStringList{"4G LTE"} + CHECK_TABS;
        QTest::newRow("4G LTE, then LoRaWan")
            << QStringList{"radioButton_2", "radioButton"} << 0 << QStringList{"LoRaWan"} + CHECK_TABS;
    }
    void radioButtonsSwitchTheTab() {
        QFETCH(QStringList, clicks);
        QFETCH(int, mode);
        QFETCH(QStringList, tabs);
        ConfigBench bench("PELORN", "3.7");
        bench.board->control("sending lorawan");
        SendingPage page(bench);
        bench.connectBoard();
        const QStringList loraWan = page.loraWanFields();

        for (const QString& name : clicks)
            QTest::mouseClick(page.radio(name.toLatin1().constData()), Qt::LeftButton, Qt::NoModifier,
                              QPoint(8, page.radio(name.toLatin1().constData())->height() / 2));

        QCOMPARE(page.panel->viewModel().sendingConfig.sendingMode, std::optional<int>(mode));
        QCOMPARE(page.visibleTabs(), tabs);
        QCOMPARE(page.zone->currentIndex(), mode);
        QCOMPARE(page.loraWanFields(), loraWan);
        QVERIFY(bench.received().isEmpty());

        bench.readConfig();
        QCOMPARE(page.visibleTabs(), QStringList{"LoRaWan"} + CHECK_TABS);
        QVERIFY(page.radio(clicks.constLast().toLatin1().constData())->isChecked());
        QCOMPARE(page.panel->viewModel().sendingConfig.sendingMode, std::optional<int>(mode));
    }

    // The AppKey shows in clear only while "Show" is ticked; a new read masks it.
    void appKeyIsMaskedUntilAskedFor() {
        ConfigBench bench("PELORN", "3.7");
        SendingPage page(bench);
        bench.connectBoard();
        QCOMPARE(page.field("textEdit_17"), MASKED_KEY);
        QVERIFY(!page.showKey()->isChecked());

        user::click(page.showKey());
        QCOMPARE(page.field("textEdit_17"), APP_KEY);
        user::click(page.showKey());
        QCOMPARE(page.field("textEdit_17"), MASKED_KEY);

        user::click(page.showKey());
        bench.readConfig();
        QVERIFY(!page.showKey()->isChecked());
        QCOMPARE(page.field("textEdit_17"), MASKED_KEY);
        user::click(page.showKey());
        QCOMPARE(page.field("textEdit_17"), APP_KEY);
    }
};

QTEST_MAIN(TestSendingPanel)
#include "tst_sendingPanel.moc"
