#pragma once
// The Saved measures page: flash dump to a text file, flash erase.

#include <QObject>

class Model;
class QWidget;
class UiSavedMeasuresZone;
class UserInteractionDisplay;

class SavedMeasuresView : public QObject {
    Q_OBJECT
public:
    // dialogParent: the window that parents the folder dialog.
    SavedMeasuresView(UiSavedMeasuresZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                      QWidget* dialogParent, QObject* parent = nullptr);

    // After the configuration read of a new connection.
    void setup();

private:
    UiSavedMeasuresZone& ui_;
    UserInteractionDisplay& userInteraction_;
    Model& model_;
    QWidget* dialogParent_;
};
