#pragma once
// The connection panel's view model: the list of attached boards, the
// selection stored in Model, and Connect. It talks back only through signals.

#include "model/Model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ViewModel : public QObject {
    Q_OBJECT
public:
    explicit ViewModel(Model& model, QObject* parent = nullptr);

    Model& model;

    // Messages queued on the debug line.
    static const QString PORT_LIST_REFRESHED_TEXT;
    static const QString PORT_OPENED_TEXT;
    static const QString PORT_OPEN_FAILED_TEXT; // followed by the failure's text

    // Separator of a device-list row: "PELORN / COM3".
    static const QString DEVICE_ROW_SEPARATOR;
    static QString deviceRowText(const PortEntry& entry);

    void availableDevicesList_Refresh();
    // The device list's selection changed; `selection` holds the texts of the
    // selected rows. One row updates BOARD_NAME and COM_PORT_SELECTED.
    void avaialbleDevicesList_UpdateInfo(const QStringList& selection);
    // Opens the selected port; on success asks the pages to set themselves up.
    void connect();
    void closeSerialCom();

signals:
    void signal_AvailableDevicesList_Refresh(const QList<PortEntry>& devices);
    void signal_EnableAllPanels(bool isEnabled);
    void signal_FailToAction();
    void signal_SuccessToAction();
    void signal_DebugText(const QString& text);
    // After the port has opened, in this order: the configuration read, then
    // the saved-measures page (which shows a value the read stores).
    void signal_SetupSensorConfig();
    void signal_SetupReadMeasureConfig();
};
