/*
 * Ties the configuration widgets to the view model and picks the channel editor that fits the
 * connected board. On a read, the view model's signals bring the identity, the records and the
 * sending settings here; they fill the widgets or are passed on as this view's own signals. On a
 * send, the editor first says whether its content can be written, then hands over its records for
 * the view model to send. The editors are made once in the constructor and found again through
 * editorOf(), by board kind name.
 */
#include "view/SensorConfigView.h"

#include "addOns/ui/UiObjects.h"
#include "config/configFileUi.h"
#include "model/Model.h"
#include "view/UserInteractionDisplay.h"
#include "view/sensorConfig/BoardEditor.h"
#include "view/sensorConfig/BoardEditors.h"
#include "view/sensorConfig/BusyCursor.h"
#include "view/sensorConfig/CarvetView.h"
#include "view/sensorConfig/ConfigFileView.h"
#include "view/sensorConfig/PelornView.h"
#include "view/sensorConfig/SumbraView.h"
#include "viewModel/shell/FailureGuard.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

const QString SensorConfigView::PERIOD_TOOLTIP =
    QStringLiteral("The duration between two acqusitions. Include measuring and sleeping time");

SensorConfigView::SensorConfigView(UiConfigZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                                   QObject* parent)
    : QObject(parent), ui_(ui), model_(model), viewModel_(model) {
    // Kinds that name an editor already made are skipped. When makeBoardEditor() gives null
    // nothing is inserted, and editorOf() later returns null for that kind.
    for (const BoardKind& kind : boardKinds()) {
        const int key = static_cast<int>(kind.editor);
        if (!editors_.contains(key))
            if (BoardEditor* editor = makeBoardEditor(kind.editor, ui, this))
                editors_.insert(key, editor);
    }
    // Wired before the period list is filled: the first label added moves the index from -1 to 0,
    // and only a connection already in place passes that 0 to saveSendingPeriodBackend().
    wire(userInteraction);
    fillPeriods();
    // Created last because it receives this view, whose editors and connections are in place by
    // now.
    configFileView_ = new ConfigFileView(*this, ui, userInteraction, model, this);
}

void SensorConfigView::wire(UserInteractionDisplay& userInteraction) {
    // Direct connections: each receiver runs to its end inside the emit, so
    // the editor is loaded before the list goes to the live graph. A failure
    // in a receiver ends that receiver only.
    connect(&viewModel_, &SensorConfigViewModel::signal_UpdateDefaultParameters, this,
            guarded(this, &SensorConfigView::updateDefaultParameters));
    connect(&viewModel_, &SensorConfigViewModel::signal_UpdateSpecConfigZone, this,
            guarded(this, &SensorConfigView::updateSpecConfigZone));
    // Signal connected to signal: the list is passed on unchanged to whatever is connected to this
    // view.
    connect(&viewModel_, &SensorConfigViewModel::signal_UpdateDataVisualizationZone, this,
            &SensorConfigView::signal_UpdateDataVisualizationZone);
    connect(&viewModel_, &SensorConfigViewModel::signal_UpdateSendingConfigZone, this,
            &SensorConfigView::signal_UpdateSendingConfigZone);
    connect(&viewModel_, &SensorConfigViewModel::signal_DebugText, &userInteraction,
            &UserInteractionDisplay::setDebugText);
    connect(&viewModel_, &SensorConfigViewModel::signal_SuccessToAction, &userInteraction,
            &UserInteractionDisplay::successToAction);
    connect(&viewModel_, &SensorConfigViewModel::signal_FailToAction, &userInteraction,
            &UserInteractionDisplay::failToAction);

    connect(ui_.comboBox_AcquisitionPeriod, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { viewModel_.saveSendingPeriodBackend(index); });
    connect(ui_.pushButton_ReadConfig, &QPushButton::clicked, this, guarded([this] { readConfig(); }));
    connect(ui_.pushButton_SendConfig, &QPushButton::clicked, this, guarded([this] { sendConfig(); }));
    connect(ui_.pushButton_TemplateExcel, &QPushButton::clicked, this,
            guarded([this] { viewModel_.templateExcel(); }));
    connect(ui_.pushButton_ValiderExcel, &QPushButton::clicked, this, guarded([this] {
                // A local object, so it ends with the slot, also when validateExcel() throws.
                BusyCursor busy;
                viewModel_.validateExcel();
            }));
    // fromLocalFile() is needed because a plain QUrl would take the drive letter of a path such as
    // C:/a.xlsx for a scheme. The result of openUrl() goes back to the view model.
    viewModel_.setFileOpener(
        [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}

void SensorConfigView::fillPeriods() {
    ui_.comboBox_AcquisitionPeriod->setToolTip(PERIOD_TOOLTIP);
    // The first label added becomes the selection, storing 2 min until a read.
    for (const int minutes : ACQUISITION_FREQ_POSSIBILITIES)
        ui_.comboBox_AcquisitionPeriod->addItem(SensorConfigViewModel::periodLabel(minutes));
}

void SensorConfigView::setup() {
    readConfig();
}

void SensorConfigView::readConfig() {
    BusyCursor busy;
    viewModel_.readConfig();
}

void SensorConfigView::sendConfig() {
    const QString& kind = model_.connectedBoardName;
    const BoardEditor* editor = editorOf(kind);
    // One text covers both reasons to refuse: a board kind without an editor, or content the
    // editor cannot send. Empty means go ahead.
    const QString problem = editor ? editor->sendConfigProblem() : SensorConfigViewModel::noEditorText(kind);
    // Checked before the first command: the erase would leave the board
    // without configuration if a record were then refused.
    if (!problem.isEmpty()) {
        viewModel_.refuseSendConfig(problem);
        return;
    }
    // An unknown kind has left through the return above as long as noEditorText() gives a
    // non-empty text; that is what makes the pointer valid here.
    const GenericParametersList records = editor->recordsToWrite();
    BusyCursor busy;
    viewModel_.sendConfig(records);
}

void SensorConfigView::updateSpecConfigZone(const QString& boardName, int channelCount,
                                            const GenericParametersList& records) {
    BoardEditor* editor = editorOf(boardName);
    if (!editor)
        return;
    setCurrentSpecConfigTab(editor->tabIndex());
    editor->setup(channelCount, records);
}

// Looks up in two steps, from name to board kind and from its editor number to the editor. An
// unknown name stops at the first step, and a number without an entry gives null at the second.
BoardEditor* SensorConfigView::editorOf(const QString& boardKind) const {
    const BoardKind* kind = findBoardKind(boardKind);
    return kind ? editors_.value(static_cast<int>(kind->editor)) : nullptr;
}

// The result is dereferenced unchecked, as in the two accessors below: a board kind must name this
// editor, and makeBoardEditor() must have built exactly this type for it.
PelornView& SensorConfigView::pelornView() {
    return *static_cast<PelornView*>(editors_.value(static_cast<int>(EditorKind::Pelorn)));
}

CarvetView& SensorConfigView::carvetView() {
    return *static_cast<CarvetView*>(editors_.value(static_cast<int>(EditorKind::Carvet)));
}

SumbraView& SensorConfigView::sumbraView() {
    return *static_cast<SumbraView*>(editors_.value(static_cast<int>(EditorKind::Sumbra)));
}

// RtcTime is passed on as the period in minutes, which setAcquisitionFreq() then snaps to a listed
// one.
void SensorConfigView::updateDefaultParameters(const DefaultParameters& parameters) {
    setDefaultParameters(parameters.PCB_revision, parameters.Software_revision, parameters.DevEUI,
                         parameters.RtcTime);
}

void SensorConfigView::setDefaultParameters(const QString& pcbRevision, const QString& softwareRevision,
                                            const QString& serialNumber, int periodMinutes) {
    UiDefaultParametersZone& identity = ui_.defaultParametersZone;
    identity.textEdit_PCB_revision->setText(pcbRevision);
    identity.textEdit_SOFT_revision->setText(softwareRevision);
    identity.textEdit_DevEUI->setText(serialNumber);
    setAcquisitionFreq(periodMinutes);
}

void SensorConfigView::setAcquisitionFreq(int periodMinutes) {
    const int snapped = SensorConfigViewModel::snapPeriod(periodMinutes);
    int index = 0;
    // The search has no end check, so snapPeriod() must return a value from this array. The
    // position found becomes the row, so the rows must follow the array's order.
    while (ACQUISITION_FREQ_POSSIBILITIES[index] != snapped)
        ++index;
    ui_.defaultParametersZone.comboBox_AcquisitionFreq->setCurrentIndex(index);
}

void SensorConfigView::setCurrentSpecConfigTab(int tabIndex) {
    QTabWidget* tabs = ui_.tabWidget_SpecConfigPanel;
    // Made current before the others are hidden, because Qt selects another tab by itself when the
    // current one is hidden. With three tabs and index 1, tabs 0 and 2 disappear.
    tabs->setCurrentIndex(tabIndex);
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabVisible(i, i == tabIndex);
}
