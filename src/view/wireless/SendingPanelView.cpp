/*
 * Fills the sending panel from the record of a board and keeps one of its two tabs visible. Data
 * enters through setup, which picks the tab by the record's mode and writes that tab's fields; a
 * radio click goes to the view model instead, whose signal comes back to selectSendingMode. The
 * AppKey is kept in a member, and showAppKey decides whether the field gets it plain or masked.
 */
#include "view/wireless/SendingPanelView.h"

#include "addOns/ui/UiObjects.h"
#include "config/configFileUi.h"
#include "model/Model.h"
#include "text/SecretText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

namespace {
Q_LOGGING_CATEGORY(lcSendingPanel, "ostrell.wireless.sending")
}

const QString SendingPanelView::MODE_NOT_RECOGNIZED_TEXT =
    QStringLiteral("Sending config: setup error, sending mode not recognized. Please add it");

SendingPanelView::SendingPanelView(UiSendingConfigZone& ui, Model& model, QObject* parent)
    : QObject(parent), ui_(ui), model_(model), viewModel_(model) {
    connect(ui_.widget_RadioButtonGroup, &QButtonGroup::idClicked, &viewModel_,
            &WirelessConfigViewModel::saveRadioButton);
    connect(&viewModel_, &WirelessConfigViewModel::signal_updateSendingZone, this,
            &SendingPanelView::selectSendingMode);
    connect(ui_.checkBox_ShowAppKey, &QCheckBox::toggled, this, &SendingPanelView::showAppKey);
}

void SendingPanelView::setup(const QString& boardName, const SendingParameters& config) {
    // The PCB revision comes from the model, not from the record, so the model's default
    // parameters must already be those of this board when setup runs.
    const QString key = boardRevisionKey(boardName, model_.lastDefaultParameters.PCB_revision);
    if (!BOARD_LIST_OF_4G_POSSIBILITY().contains(key))
        disable4gLte();

    // The AppKey is left out of this line on purpose: it is a secret and must not reach the log.
    qCInfo(lcSendingPanel).noquote() << "Sending config:" << boardName << "mode"
                                     << (config.sendingMode ? QString::number(*config.sendingMode)
                                                            : QStringLiteral("none"))
                                     << "DevEUI" << config.devEui << "AppEUI" << config.appEui
                                     << "Activation Mode" << config.activationMode << "Server IP"
                                     << config.serverIp << "Server Port" << config.serverPort;

    // The branches below fill one tab only. Without this clearing, the other tab would keep the
    // values of the board connected before.
    if (viewModel_.startsNewConnection()) {
        setLoraWanInfo(QString(), QString(), QString(), QString());
        set4gLteInfo(QString(), QString());
    }
    // The mode is optional, and an empty one equals neither index, so a record without a mode ends
    // in the warning below with the tab selection unchanged.
    if (config.sendingMode == SendingConfigTabIndex::LORAWAN) {
        selectSendingMode(SendingConfigTabIndex::LORAWAN);
        setLoraWanInfo(config.devEui, config.appEui, config.appKey, config.activationMode);
    } else if (config.sendingMode == SendingConfigTabIndex::_4G_LTE) {
        selectSendingMode(SendingConfigTabIndex::_4G_LTE);
        set4gLteInfo(config.serverIp, config.serverPort);
    } else {
        qCWarning(lcSendingPanel).noquote() << MODE_NOT_RECOGNIZED_TEXT;
    }
}

void SendingPanelView::setLoraWanInfo(const QString& devEui, const QString& appEui, const QString& appKey,
                                      const QString& activationMode) {
    ui_.textEdit_DevEui->setPlainText(devEui);
    ui_.textEdit_AppEui->setPlainText(appEui);
    appKey_ = appKey;
    // Unticking emits toggled only when the state changes. A box that is already clear needs the
    // direct call, or the field would keep the previous key's text.
    if (ui_.checkBox_ShowAppKey->isChecked())
        ui_.checkBox_ShowAppKey->setChecked(false); // masks through toggled
    else
        showAppKey(false);
    ui_.textEdit_ActivationMode->setPlainText(activationMode);
}

void SendingPanelView::set4gLteInfo(const QString& serverIp, const QString& serverPort) {
    ui_.textEdit_ServerIp->setPlainText(serverIp);
    ui_.textEdit_ServerPort->setPlainText(serverPort);
}

void SendingPanelView::selectSendingMode(int index) {
    QTabWidget* tabs = ui_.tabWidget_WirelessConfig;
    const bool loraWan = index == SendingConfigTabIndex::LORAWAN;
    // The tab to show first: a hidden tab cannot stay current.
    tabs->setTabVisible(loraWan ? SendingConfigTabIndex::LORAWAN : SendingConfigTabIndex::_4G_LTE, true);
    tabs->setCurrentIndex(index);
    tabs->setTabEnabled(index, true);
    // Hidden last, once the other tab is current, so that the tab widget does not have to choose a
    // new current tab itself.
    tabs->setTabVisible(loraWan ? SendingConfigTabIndex::_4G_LTE : SendingConfigTabIndex::LORAWAN, false);
}

void SendingPanelView::disable4gLte() {
    ui_.tabWidget_WirelessConfig->setTabVisible(SendingConfigTabIndex::_4G_LTE, false);
    ui_.radioButton_LoraWan->hide();
    ui_.radioButton_4gLte->hide();
}

void SendingPanelView::showAppKey(bool shown) {
    ui_.textEdit_AppKey->setPlainText(shown ? appKey_ : maskedSecret(appKey_));
}
