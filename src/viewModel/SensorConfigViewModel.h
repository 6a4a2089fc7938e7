#pragma once
// The configuration workflow of the Sensor Config page: Read Config (identity,
// channel records, sending settings) and Send Config (period, erase, one write
// per record). All board traffic of the page goes through here, on the GUI
// thread; results go out as signals.

#include "config/BoardSendingProtocol.h"

#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Model;

class SensorConfigViewModel : public QObject {
    Q_OBJECT
public:
    explicit SensorConfigViewModel(Model& model, QObject* parent = nullptr);

    static const QString UNKNOWN_BOARD_TEXT;
    static const QString READ_DONE_TEXT;
    static const QString PERIOD_UPDATE_FAILED_TEXT; // followed by the code
    static const QString ERASE_FAILED_TEXT;         // followed by the code
    static const QString WRITE_FAILED_TEXT;         // followed by the code
    static const QString WRITE_DONE_TEXT;
    // After a write failed midway: %1 names the channels written before it.
    static const QString PARTIAL_WRITE_TEXT;
    static const QString PARTIAL_WRITE_NONE_TEXT;
    // Stands for the code when the port was closed and no command went out.
    static const QString NO_RESULT_CODE_TEXT;
    static const QString NO_EDITOR_TEXT; // %1 board kind
    static const QString NO_BOARD_KIND_TEXT;

    // The offered period nearest to `minutes`; on a tie the smaller one.
    static int snapPeriod(int minutes);
    // "2 min" ... "30 min", "1 h" ... "24 h".
    static QString periodLabel(int minutes);
    // What the board holds after a failed write, from the records written
    // before it: "... only channels 1 to 2 of this configuration ...".
    static QString partialWriteText(const GenericParametersList& written);
    // Why a board kind without a channel editor gets no Send Config.
    static QString noEditorText(const QString& boardKind);
    // The channel list the live graph is given after a read: the records as
    // the editor of the board kind loads them.
    static GenericParametersList liveGraphChannels(const QString& boardKind,
                                                   const GenericParametersList& records);

    void readConfig();
    DefaultParameters updateDefaultParameters();
    // Reads the channel records and announces them; returns them as read.
    GenericParametersList updateSpecConfigZone();
    void updateSendingConfigZone();
    void sendConfig(const GenericParametersList& records);
    // Reports why Send Config did not start; nothing is sent.
    void refuseSendConfig(const QString& reason);
    void saveSendingPeriodBackend(int periodIndex);

    // Crack-meter calibration import, from the working directory: the
    // workbook of gauge identifiers and the certificates beside it.
    static const QString IMPORT_DONE_TEXT;
    static const QString IMPORT_NO_EDITOR_TEXT;    // %1 board kind
    static const QString WORKBOOK_NOT_OPENED_TEXT; // %1 path
    // Opens a file with the system's default application; false when it
    // could not. The view installs the desktop's; tests launch nothing.
    using FileOpener = std::function<bool(const QString& path)>;
    void setFileOpener(FileOpener opener) { fileOpener_ = std::move(opener); }
    // The records Send Config writes after the editor of the board kind
    // loaded `records` and nobody changed them; none for a kind whose
    // records are not edited.
    static GenericParametersList recordsAfterLoad(const QString& boardKind,
                                                  const GenericParametersList& records);

    // Writes the workbook template unless it exists, then opens it.
    void templateExcel();
    // Reads the workbook and loads the records built from the certificates
    // into the editor; nothing goes to the board. A missing or unreadable
    // certificate throws, naming every such gauge, and nothing is loaded.
    void validateExcel();
    // Builds the records of the four identifiers (channels 1 to 4) and
    // announces them for the editor; returns them. `cellRefusals` are the
    // workbook's cells that named no gauge, reported with the channels refused.
    GenericParametersList updateSpecTemplate(const QStringList& identifiers,
                                             const QStringList& cellRefusals = {});

signals:
    void signal_UpdateDefaultParameters(const DefaultParameters& parameters);
    // The records as read, for the editor of the board kind to load.
    void signal_UpdateSpecConfigZone(const QString& boardName, int channelCount,
                                     const GenericParametersList& records);
    void signal_UpdateDataVisualizationZone(const GenericParametersList& records);
    void signal_UpdateSendingConfigZone(const QString& boardName, const SendingParameters& parameters);
    void signal_DebugText(const QString& text);
    void signal_SuccessToAction();
    void signal_FailToAction();

private:
    static QString codeText(const std::optional<int>& code);
    // Editor lines of the connected board, as Read Config lays them out.
    int channelCount();

    Model& model_;
    FileOpener fileOpener_;
};
