// The Designer layout as the pages rely on it: tab positions that match the
// catalogue's indexes, the radio group's ids, the states at start, and the
// spinners the zones lay over their holders.

#include "addOns/ui/GraphWidget.h"
#include "addOns/ui/MainWindowUi.h"
#include "addOns/ui/UiObjects.h"
#include "addOns/ui/WaitingSpinner.h"
#include "config/configFileUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QtTest>

// One window is set up once and shared, so what a test changes stays changed for the next. Qt Test
// runs the slots in the order they are declared: the checks of the state at start come before
// spinners_areLaidOverTheirHoldersAndCentred(), which switches tabs. The zone objects are built
// from the same ui in each test.
class TstMainWindowLayout : public QObject {
    Q_OBJECT

    QMainWindow window;
    Ui::MainWindow ui;

private slots:
    void initTestCase() {
        ui.setupUi(&window);
        window.show();
        // isVisible() is true only when every ancestor is shown as well, so the visibility checks
        // further down need the window on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Tabs are looked up by the catalogue's constants and compared by title, so a tab moved in
    // Designer fails here before a page is opened under the wrong index.
    void tabs_sitWhereTheCatalogueSays() {
        UiConfigZone config(ui);
        QTabWidget* boards = config.tabWidget_SpecConfigPanel;
        QCOMPARE(boards->tabText(ConfigTabIndex::PELORN), QStringLiteral("Pelorn"));
        QCOMPARE(boards->tabText(ConfigTabIndex::CARVET), QStringLiteral("Carvet"));
        QCOMPARE(boards->tabText(ConfigTabIndex::SUMBRA), QStringLiteral("Sumbra"));
        QCOMPARE(boards->currentIndex(), ConfigTabIndex::CARVET);

        UiSendingConfigZone sending(ui);
        QTabWidget* wireless = sending.tabWidget_WirelessConfig;
        QCOMPARE(wireless->tabText(SendingConfigTabIndex::LORAWAN), QStringLiteral("LoRaWan"));
        QCOMPARE(wireless->tabText(SendingConfigTabIndex::_4G_LTE), QStringLiteral("4G LTE"));
        QCOMPARE(wireless->tabText(SendingConfigTabIndex::CHECK_DEVICE), QStringLiteral("Check Device"));
        QCOMPARE(wireless->tabText(SendingConfigTabIndex::CHECK_GATEWAY), QStringLiteral("Check Gateway"));
        QCOMPARE(wireless->currentIndex(), SendingConfigTabIndex::CHECK_GATEWAY);

        UiConnectionZone connection(ui);
        // Six pages, so the last one, "Battery life", has index 5. Adding or moving a page means
        // changing these numbers.
        QCOMPARE(connection.tabWidget_AllPanel->count(), 6);
        QCOMPARE(connection.tabWidget_AllPanel->currentIndex(), 0);
        QCOMPARE(connection.tabWidget_AllPanel->tabText(5), QStringLiteral("Battery life"));
    }

    void radioGroup_idsAreTheSendingModes() {
        UiSendingConfigZone sending(ui);
        // button() returns null for an id the group does not know, so a missing id fails as a
        // mismatch. The cast is there because QCOMPARE wants both sides of one type.
        QCOMPARE(sending.widget_RadioButtonGroup->button(SendingConfigTabIndex::LORAWAN),
                 static_cast<QAbstractButton*>(sending.radioButton_LoraWan));
        QCOMPARE(sending.widget_RadioButtonGroup->button(SendingConfigTabIndex::_4G_LTE),
                 static_cast<QAbstractButton*>(sending.radioButton_4gLte));
        QVERIFY(sending.radioButton_LoraWan->isChecked());
        QVERIFY(sending.widget_RadioButtonGroup->exclusive());
    }

    void channelEditors_startWithTheirFieldsDisabled() {
        UiConfigZone config(ui);
        for (int line = 0; line < CHANNEL_LINES; ++line) {
            QCOMPARE(config.pelornZone.checkBox_EnableChannelArray[line]->text(),
                     QString("Channel %1").arg(line + 1));
            QCOMPARE(config.carvetZone.checkBox_EnableChannelArray[line]->text(),
                     QString("Channel %1").arg(line + 1));
            // Each line holds a set of fields, so the inner loops cover every parameter of that
            // channel.
            for (QLineEdit* field : config.pelornZone.lineEdit_EquationParametersChannelArray[line])
                QVERIFY(!field->isEnabled());
            for (QLineEdit* field : config.carvetZone.lineEdit_FrequencyParametersChannelArray[line])
                QVERIFY(!field->isEnabled());
            for (QLineEdit* field : config.carvetZone.lineEdit_LinearEquationParametersChannelArray[line])
                QVERIFY(!field->isEnabled());
        }
        QVERIFY(!config.pelornZone.checkBox_InternalTemperature->isChecked());
        QVERIFY(config.pelornZone.checkbox_AdvancedMode->text().isEmpty());
    }

    // Board replies fill these labels: markup in them must show as typed.
    void identityLabels_arePlainText_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("PCB revision") << "pcb";
        QTest::newRow("software revision") << "software";
        QTest::newRow("serial number") << "serial";
    }
    void identityLabels_arePlainText() {
        QFETCH(QString, role);
        UiDefaultParametersZone identity(ui);
        // Any role other than the first two falls through to the label of the serial number, so a
        // new row needs its own branch here.
        QLabel* label = role == "pcb"        ? identity.textEdit_PCB_revision
                        : role == "software" ? identity.textEdit_SOFT_revision
                                             : identity.textEdit_DevEUI;
        // QLabel starts with AutoText, which draws anything resembling HTML as rich text, so the
        // plain format has to have been set explicitly.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void liveGraph_busyStripHiddenAtStart() {
        UiDataVisualizationZone graph(ui);
        // isHidden() is asked and not isVisible(): a widget on a tab that is not current is
        // invisible anyway, while isHidden() tells whether the strip itself is hidden.
        QVERIFY(graph.widget_loadingZone->isHidden());
        QVERIFY(!graph.widget_loading->isSpinning());
        QVERIFY(!graph.graphWidget_displayGraph->hasLine());
    }

    void workingArea_hidesAndShowsAsAWhole() {
        UiConnectionZone connection(ui);
        connection.EnableAllPanels(false);
        QVERIFY(!connection.widget_AllPanel->isVisible());
        // The device list, the progress bar and the text browser have to stay on screen while the
        // working area is hidden.
        QVERIFY(connection.listView_AvailableDevices->isVisible());
        QVERIFY(ui.progressBar->isVisible());
        QVERIFY(ui.textBrowser->isVisible());
        // Shown again not only as a check: the window is shared, and the spinner test needs this
        // panel visible.
        connection.EnableAllPanels(true);
        QVERIFY(connection.widget_AllPanel->isVisible());
    }

    void spinners_areLaidOverTheirHoldersAndCentred() {
        // The check page must be on screen for its labels to have a size.
        UiConnectionZone connection(ui);
        // The tab widgets are nested, and a page is visible only when each tab widget above it
        // shows it, so the outer and the inner one are both switched.
        connection.tabWidget_AllPanel->setCurrentIndex(2);
        UiSendingConfigZone sending(ui);
        sending.tabWidget_WirelessConfig->setCurrentIndex(SendingConfigTabIndex::CHECK_DEVICE);
        UiCheckDeviceZone check(ui);
        WaitingSpinner* spinner = check.widget_SpinnerDeviceGateway;
        QLabel* holder = check.label_GoodWrongDeviceGateway;
        // As a child of the label, the spinner has its geometry in the label's coordinates, which
        // is why its centre can be compared with rect() below.
        QCOMPARE(spinner->parentWidget(), static_cast<QWidget*>(holder));
        QVERIFY(!spinner->isVisible());

        // The position is checked only after start(), when the spinner is visible over its holder.
        spinner->start();

        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isSpinning());
        QCOMPARE(spinner->geometry().center(), holder->rect().center());
        spinner->stop();
        QVERIFY(!spinner->isVisible());
    }
};

// The layout is made of real widgets, so a QApplication is needed.
QTEST_MAIN(TstMainWindowLayout)
#include "tst_mainWindowLayout.moc"
