#pragma once
// Zones: the widgets of one page of the main-window layout, under the role
// names the page code uses. The layout's own object names (label_98,
// widget_4, ...) stay inside the Designer file and UiObjects.cpp.
//
// Zones are built once from the window's Ui::MainWindow and hold plain
// pointers to widgets the window owns. Only the spinners laid over holder
// labels are created here.

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class QWidget;
class GraphWidget;
class WaitingSpinner;

namespace Ui {
class MainWindow;
}

inline constexpr int CHANNEL_LINES = 4;
template <class T> using PerLine = std::array<T, CHANNEL_LINES>;

class UiConnectionZone {
public:
    explicit UiConnectionZone(Ui::MainWindow& ui);

    // Shows (true) or hides (false) the working area; the connection column,
    // progress bar and debug line stay.
    void EnableAllPanels(bool isEnabled);

    QListView* listView_AvailableDevices;
    QPushButton* pushButton_RefreshList;
    QPushButton* pushButton_Connect;
    QLabel* label_KeldraLogo;
    QWidget* widget_AllPanel;
    QTabWidget* tabWidget_AllPanel;
    QLabel* label_SoftwareRevision;
};

class UiPelornConfigZone {
public:
    explicit UiPelornConfigZone(Ui::MainWindow& ui);

    PerLine<QCheckBox*> checkBox_EnableChannelArray;
    PerLine<QComboBox*> comboBox_RawUnitChannelArray;
    PerLine<QComboBox*> comboBox_PowerSupplyChannelArray;
    PerLine<QComboBox*> comboBox_ConversionUnitChannelArray;
    // a, b, c, d of each line.
    PerLine<std::array<QLineEdit*, 4>> lineEdit_EquationParametersChannelArray;
    PerLine<QWidget*> widget_channelLine;
    PerLine<QFrame*> widget_channelLine2;
    QCheckBox* checkBox_InternalTemperature;
    QCheckBox* checkbox_AdvancedMode;
};

class UiCarvetConfigZone {
public:
    explicit UiCarvetConfigZone(Ui::MainWindow& ui);

    PerLine<QCheckBox*> checkBox_EnableChannelArray;
    PerLine<QComboBox*> comboBox_FrequencyUnitChannelArray;
    // min, max of each line.
    PerLine<std::array<QLineEdit*, 2>> lineEdit_FrequencyParametersChannelArray;
    PerLine<QComboBox*> comboBox_ConversionUnitChannelArray;
    // K (linear factor), T (baseline temperature) of each line.
    PerLine<std::array<QLineEdit*, 2>> lineEdit_LinearEquationParametersChannelArray;
    PerLine<QComboBox*> comboBox_TemperatureUnitChannelArray;
    PerLine<QWidget*> widget_channelLine;
    PerLine<QFrame*> widget_channelLine2;
};

// The Sumbra page is empty; the zone exists so the three kinds are alike.
class UiSumbraConfigZone {};

// The board identity shown in the connection column, and the period choice.
class UiDefaultParametersZone {
public:
    explicit UiDefaultParametersZone(Ui::MainWindow& ui);

    QLabel* textEdit_PCB_revision;
    QLabel* textEdit_SOFT_revision;
    QLabel* textEdit_DevEUI;
    QComboBox* comboBox_AcquisitionFreq;
};

class UiConfigZone {
public:
    explicit UiConfigZone(Ui::MainWindow& ui);

    UiPelornConfigZone pelornZone;
    UiCarvetConfigZone carvetZone;
    UiSumbraConfigZone sumbraZone;
    UiDefaultParametersZone defaultParametersZone;
    QTabWidget* tabWidget_SpecConfigPanel;
    QComboBox* comboBox_AcquisitionPeriod;
    QPushButton* pushButton_ReadConfig;
    QPushButton* pushButton_SendConfig;
    QPushButton* pushButton_TemplateExcel;
    QPushButton* pushButton_ValiderExcel;
    // Configuration files and the read-back check.
    QPushButton* pushButton_SaveConfig;
    QPushButton* pushButton_LoadConfig;
    QPushButton* pushButton_VerifyConfig;
};

class UiDataVisualizationZone {
public:
    explicit UiDataVisualizationZone(Ui::MainWindow& ui);

    QPushButton* pushButton_StartStop;
    QComboBox* comboBox_AvailableChannels;
    QTextBrowser* textBrowser_LastValue;
    QPushButton* pushButton_ClearGraph;
    QWidget* widget_loadingZone;
    WaitingSpinner* widget_loading;
    GraphWidget* graphWidget_displayGraph;
    // Writes the points shown (CSV) and the plot (PNG).
    QPushButton* pushButton_ExportGraph;
};

class UiSendingConfigZone {
public:
    explicit UiSendingConfigZone(Ui::MainWindow& ui);

    QTabWidget* tabWidget_WirelessConfig;
    QRadioButton* radioButton_LoraWan;
    QRadioButton* radioButton_4gLte;
    // Id 0: LoRaWAN, id 1: 4G LTE (the sending-mode codes).
    QButtonGroup* widget_RadioButtonGroup;
    QTextEdit* textEdit_DevEui;
    QTextEdit* textEdit_AppEui;
    QTextEdit* textEdit_AppKey;
    // Shows the AppKey in clear while ticked; it is masked otherwise.
    QCheckBox* checkBox_ShowAppKey;
    QTextEdit* textEdit_ActivationMode;
    QTextEdit* textEdit_ServerIp;
    QTextEdit* textEdit_ServerPort;
    QPushButton* pushButton_LoadCertificate;
};

class UiCheckDeviceZone {
public:
    explicit UiCheckDeviceZone(Ui::MainWindow& ui);

    QPushButton* pushButton_CheckConnection;
    QLabel* label_MainStatus;
    QLabel* label_DeviceIcon;
    QLabel* textExit_DeviceFulfillInfo;
    QLabel* label_GatewayIcon;
    QLabel* textExit_GatewayFulfillInfo;
    QLabel* label_MerivaneIcon;
    QLabel* textExit_MerivaneFulfillInfo;
    QLabel* label_ArrowDeviceGateway;
    WaitingSpinner* widget_SpinnerDeviceGateway;
    QLabel* label_GoodWrongDeviceGateway;
    QLabel* label_ArrowGatewayMerivane;
    WaitingSpinner* widget_SpinnerGatewayMerivane;
    QLabel* label_GoodWrongGatewayMerivane;
    // Writes the last check's report.
    QPushButton* pushButton_SaveReport;
};

class UiCheckGatewayZone {
public:
    explicit UiCheckGatewayZone(Ui::MainWindow& ui);

    QPushButton* pushButton_CheckConnection;
    QTextEdit* textEdit_GatewayFulfillInfo;
    QLabel* label_MainStatus;
    WaitingSpinner* widget_SpinnerGateway;
    QLabel* label_GoodWrongGateway;
    QLabel* label_GatewayStatus;
};

class UiSavedMeasuresZone {
public:
    explicit UiSavedMeasuresZone(Ui::MainWindow& ui);

    QPushButton* pushButton_ReadData;
    QPushButton* pushButton_EraseData;
    // Shown while a dump runs.
    QPushButton* pushButton_CancelRead;
    QTextEdit* textEdit_SavedFileLocation;
    QPushButton* pushButton_SelectLocation;
    QLabel* label_OccupiedSpace;
    // How far a dump has come, beside the used memory.
    QLabel* label_DumpProgress;
    WaitingSpinner* widget_Spinner;
};

class UiUpdateProgramZone {
public:
    explicit UiUpdateProgramZone(Ui::MainWindow& ui);

    QPushButton* pushButton_checkForUpdate;
    QPushButton* pushButton_update;
    QTextEdit* textEdit_lastSoftwareRevision;
    WaitingSpinner* widget_Spinner;
};
