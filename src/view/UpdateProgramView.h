#pragma once
// The Update program page: firmware check and upload.

#include "viewModel/UpdateProgramViewModel.h"

#include <QObject>
#include <QString>

class Model;
class UiUpdateProgramZone;
class UserInteractionDisplay;

class UpdateProgramView : public QObject {
    Q_OBJECT
public:
    UpdateProgramView(UiUpdateProgramZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                      QObject* parent = nullptr);

    static const QString POPUP_TITLE;

    UpdateProgramViewModel& viewModel() { return viewModel_; }

    void setLastSoftwareRevision(const QString& text);
    void enableWaitingSpinner(bool isEnabled);
    // Modal; returns once the technician has closed it.
    void show_popup(const QString& message);
    // "Write" / "Verify" over the percentage, inside the spinner.
    void showProgress(const QString& phase, int percent);
    // What the spinner shows: "Write\n45%", or "45%" without a phase.
    static QString progressText(const QString& phase, int percent);
    void enableButtons(bool isEnabled);

private:
    UiUpdateProgramZone& ui_;
    UpdateProgramViewModel viewModel_;
};
