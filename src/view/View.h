#pragma once
// Ostrell's main window.
//
// Architecture: one shared Model (the board link and shared state) is handed
// by reference to every view model. Each page has a view, which gets a zone
// (its widgets from the one Designer layout, under role names) and the
// shared status feedback, and a view model that does the work and answers
// through signals. This window builds the layout and every page view, runs
// the connection panel with its ViewModel, and owns the failure handler that
// every uncaught failure reaches (event dispatch, guarded slots, worker task
// bodies).

#include "model/SerialComModel.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QThreadPool>
#include <exception>
#include <memory>

class ViewModel;
class SettingsDialog;
class QStandardItemModel;
class QCloseEvent;
class UiConnectionZone;
class UiConfigZone;
class UiDataVisualizationZone;
class UiSendingConfigZone;
class UiCheckDeviceZone;
class UiCheckGatewayZone;
class UiSavedMeasuresZone;
class UiUpdateProgramZone;
class UserInteractionDisplay;
class SensorConfigView;
class DataVisualizationView;
class WirelessConfigView;
class SavedMeasuresView;
class UpdateProgramView;

namespace Ui {
class MainWindow;
}

class View : public QMainWindow {
    Q_OBJECT
public:
    explicit View(ViewModel& viewModel, QWidget* parent = nullptr);
    ~View() override;

    // Makes handle_exception the process-wide failure handler (until this
    // window is destroyed).
    void installAsFailureHandler();

    static constexpr int BATTERY_LIFE_TAB_INDEX = 5;
    static const QString WINDOW_TITLE;
    static const QString SERIAL_FAILURE_TEXT;    // followed by the failure's text
    static const QString UNHANDLED_FAILURE_TEXT; // followed by kind, ": ", text
    static const QString LOGO_PATH;              // under CURRENT_DIRECTORY()

    // Shutdown bounds: the message worker, then every task still ending
    // (the link has given up by then, so they end within a slice).
    static constexpr int MESSAGE_WORKER_STOP_MS = 500;
    static constexpr int SHUTDOWN_WAIT_MS = 1000;

    // The window's first size: the Designer size where the screen has room
    // for it, else the screen's available area less a window frame.
    static constexpr QSize DEFAULT_SIZE{1455, 762};
    static constexpr QSize FRAME_ALLOWANCE{16, 40};
    static QSize initialSize(const QSize& available);

    // The message handle_exception shows for a failure.
    static QString failureMessage(std::exception_ptr failure);

    ViewModel& viewModel() { return viewModel_; }
    UiConnectionZone& connectionZone() { return *connectionZone_; }
    UserInteractionDisplay& userInteraction() { return *userInteraction_; }
    SensorConfigView& sensorConfigView() { return *sensorConfigView_; }
    DataVisualizationView& dataVisualizationView() { return *dataVisualizationView_; }
    WirelessConfigView& wirelessConfigView() { return *wirelessConfigView_; }
    SavedMeasuresView& savedMeasuresView() { return *savedMeasuresView_; }
    UpdateProgramView& updateProgramView() { return *updateProgramView_; }
    // The menu bar's "Settings…": opens the dialog (window-modal) and returns it.
    static const QString SETTINGS_TEXT;
    SettingsDialog* showSettings();

    void availableDevicesList_Refresh(const QList<PortEntry>& devices);
    void enableAllPanels(bool isEnabled);
    void update_label(const QString& message);
    // Reports a failure nobody caught and hides the working area. Any thread.
    void handle_exception(std::exception_ptr failure);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void wire();
    void loadLogo();
    void fitToScreen();
    void stopMessageWorker();

    ViewModel& viewModel_;
    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<UiConnectionZone> connectionZone_;
    std::unique_ptr<UserInteractionDisplay> userInteraction_;
    std::unique_ptr<UiConfigZone> configZone_;
    std::unique_ptr<UiDataVisualizationZone> dataVisualizationZone_;
    std::unique_ptr<UiSendingConfigZone> sendingConfigZone_;
    std::unique_ptr<UiCheckDeviceZone> checkDeviceZone_;
    std::unique_ptr<UiCheckGatewayZone> checkGatewayZone_;
    std::unique_ptr<UiSavedMeasuresZone> savedMeasuresZone_;
    std::unique_ptr<UiUpdateProgramZone> updateProgramZone_;
    SensorConfigView* sensorConfigView_ = nullptr;
    DataVisualizationView* dataVisualizationView_ = nullptr;
    WirelessConfigView* wirelessConfigView_ = nullptr;
    SavedMeasuresView* savedMeasuresView_ = nullptr;
    UpdateProgramView* updateProgramView_ = nullptr;
    QStandardItemModel* deviceRows_ = nullptr;
    QThreadPool pool_;
    bool handlerInstalled_ = false;
};
