#pragma once
// The Update program page: firmware check and upload.

#include <QObject>

class Model;
class UiUpdateProgramZone;
class UserInteractionDisplay;

class UpdateProgramView : public QObject {
    Q_OBJECT
public:
    UpdateProgramView(UiUpdateProgramZone& ui, UserInteractionDisplay& userInteraction, Model& model,
                      QObject* parent = nullptr);

private:
    UiUpdateProgramZone& ui_;
    UserInteractionDisplay& userInteraction_;
    Model& model_;
};
