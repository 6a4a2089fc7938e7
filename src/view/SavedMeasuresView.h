#pragma once
// The Saved measures page: flash dump to a text file, flash erase.

#include "viewModel/SavedMeasuresViewModel.h"

#include <QObject>
#include <QString>

class Model;
class QPushButton;
class QWidget;
class UiSavedMeasuresZone;
class UserInteractionDisplay;

class SavedMeasuresView : public QObject {
    Q_OBJECT
public:
    // dialogParent: the window that parents the folder dialog.
    SavedMeasuresView(UiSavedMeasuresZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                      QWidget* dialogParent, QObject* parent = nullptr);

    static const QString FOLDER_DIALOG_TITLE;
    static const QString CANCEL_TEXT;
    static const QString CANCEL_PROGRESS_TEXT; // %1: amount received, e.g. "1.2 MB"
    static const QString SHOW_GRAPH_TEXT;

    SavedMeasuresViewModel& viewModel() { return viewModel_; }

    // After the configuration read of a new connection: the folder and the
    // flash occupancy the board gave.
    void setup();
    // Select location: the folder chooser.
    void open_file_dialog();
    // What the chooser gave; an empty text (cancelled) changes nothing.
    void applyChosenFolder(const QString& folder);
    void enableWaitingSpinner(bool isEnabled);

private:
    void wire(UserInteractionDisplay& userInteraction);
    void showReadRunning(bool isRunning);
    void showReceived(qint64 bytes);
    void addShowGraph();

    UiSavedMeasuresZone& ui_;
    Model& model_;
    QWidget* dialogParent_;
    SavedMeasuresViewModel viewModel_;
    // Opens the file the last Read data saved in a measures window.
    QPushButton* pushButton_ShowGraph = nullptr;
    QString savedPath_;
};
