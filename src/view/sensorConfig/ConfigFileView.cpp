/*
 * Connects three buttons to the board editors and to ConfigFileViewModel, which does the file and
 * board work and reports through the user interaction display. Save and Verify go the same way:
 * editorRecords finds the connected kind's editor, asks it for a problem and only then takes its
 * records. Load runs the other way, from the file through the view model back into fill, which
 * puts the configuration on the page. Save and Load share lastPath_, so each dialog opens where
 * the last one ended.
 */
#include "view/sensorConfig/ConfigFileView.h"

#include "addOns/ui/UiObjects.h"
#include "model/Model.h"
#include "view/SensorConfigView.h"
#include "view/UserInteractionDisplay.h"
#include "view/sensorConfig/BoardEditor.h"
#include "view/sensorConfig/BusyCursor.h"
#include "viewModel/shell/FailureGuard.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

const QString ConfigFileView::SAVE_DIALOG_TITLE = QStringLiteral("Save config");
const QString ConfigFileView::LOAD_DIALOG_TITLE = QStringLiteral("Load config");
const QString ConfigFileView::FILE_FILTER = QStringLiteral("Board config (*.json)");
const QString ConfigFileView::SAVE_PREFIX = QStringLiteral("Config not saved: %1");
const QString ConfigFileView::VERIFY_PREFIX = QStringLiteral("Config not verified: %1");

ConfigFileView::ConfigFileView(SensorConfigView& page, UiConfigZone& ui,
                               UserInteractionDisplay& userInteraction, Model& model, QObject* parent)
    : QObject(parent), page_(page), ui_(ui), model_(model), viewModel_(model) {
    wire(userInteraction);
}

void ConfigFileView::wire(UserInteractionDisplay& userInteraction) {
    connect(&viewModel_, &ConfigFileViewModel::signal_DebugText, &userInteraction,
            &UserInteractionDisplay::setDebugText);
    connect(&viewModel_, &ConfigFileViewModel::signal_SuccessToAction, &userInteraction,
            &UserInteractionDisplay::successToAction);
    connect(&viewModel_, &ConfigFileViewModel::signal_FailToAction, &userInteraction,
            &UserInteractionDisplay::failToAction);

    // Looked up once, when the connections are made, and used as the parent of both file dialogs.
    QWidget* window = ui_.pushButton_SaveConfig->window();
    connect(ui_.pushButton_SaveConfig, &QPushButton::clicked, this, guarded([this, window] {
                const QString path =
                    QFileDialog::getSaveFileName(window, SAVE_DIALOG_TITLE, suggestedPath(), FILE_FILTER);
                // A cancelled dialog gives an empty path, and then nothing happens.
                if (!path.isEmpty())
                    saveConfigTo(path);
            }));
    connect(ui_.pushButton_LoadConfig, &QPushButton::clicked, this, guarded([this, window] {
                const QString path =
                    QFileDialog::getOpenFileName(window, LOAD_DIALOG_TITLE, suggestedPath(), FILE_FILTER);
                if (!path.isEmpty())
                    loadConfigFrom(path);
            }));
    connect(ui_.pushButton_VerifyConfig, &QPushButton::clicked, this, guarded([this] { verifyConfig(); }));
}

QString ConfigFileView::suggestedPath() const {
    if (!lastPath_.isEmpty())
        return lastPath_;
    // Without a board kind the pattern would begin with a blank, which trimmed() drops.
    const QString name = QStringLiteral("%1 %2.json")
                             .arg(model_.connectedBoardName, model_.lastDefaultParameters.PCB_revision)
                             .trimmed();
    return QDir(QDir::homePath()).filePath(name);
}

bool ConfigFileView::editorRecords(const QString& prefix, GenericParametersList& records) {
    const QString& kind = model_.connectedBoardName;
    const BoardEditor* editor = page_.editorOf(kind);
    if (!editor) {
        viewModel_.refuse(prefix, ConfigFileViewModel::NO_EDITOR_TEXT.arg(kind));
        return false;
    }
    // The problem is asked for before the records, so records are never taken from an editor that
    // reports one. On false, `records` is left as the caller passed it.
    const QString problem = editor->sendConfigProblem();
    if (!problem.isEmpty()) {
        viewModel_.refuse(prefix, problem);
        return false;
    }
    records = editor->recordsToWrite();
    return true;
}

void ConfigFileView::saveConfigTo(const QString& path) {
    GenericParametersList records;
    if (!editorRecords(SAVE_PREFIX, records))
        return;
    // Remembered only once the editor has passed its check, so a refused save does not change the
    // next suggestion.
    lastPath_ = path;
    viewModel_.saveConfig(path, records);
}

void ConfigFileView::loadConfigFrom(const QString& path) {
    lastPath_ = path;
    // The view model calls back with the configuration it read; fill does the part that touches
    // widgets.
    viewModel_.loadConfig(path, [this](const SavedConfiguration& config) { fill(config); });
}

void ConfigFileView::fill(const SavedConfiguration& config) {
    // The kind comes from the file, not from the connected board as in editorRecords.
    BoardEditor* editor = page_.editorOf(config.boardKind);
    // Thrown before the tab, the lines or the period change, so an unknown kind leaves the page as
    // it was.
    if (!editor)
        throw SavedConfigurationError(
            ConfigFileViewModel::NO_EDITOR_TEXT.arg(config.boardKind).toStdString());
    page_.setCurrentSpecConfigTab(editor->tabIndex());
    editor->setup(ConfigFileViewModel::channelCount(config.boardKind, config.pcbRevision), config.channels);
    // Selecting the period stores it for Send Config.
    page_.setAcquisitionFreq(config.periodMinutes);
}

void ConfigFileView::verifyConfig() {
    GenericParametersList records;
    if (!editorRecords(VERIFY_PREFIX, records))
        return;
    // Created after the refusals, so it spans just the verification and ends with this scope.
    BusyCursor busy;
    viewModel_.verifyConfig(records);
}
