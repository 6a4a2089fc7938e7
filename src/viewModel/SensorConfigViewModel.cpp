/*
 * Carries out the configuration page's actions through model_.serial and reports by signals. A
 * read stores the identity in model_.lastDefaultParameters first, because the channel count is
 * looked up from the revision in it and a later send takes its period from it. A send erases the
 * board before it writes the records, so a failure midway is followed by a text saying which
 * channels were written. The calibration import turns workbook cells into gauge identifiers and
 * those into records, then hands them to the editor by the same signal as a read.
 */
#include "viewModel/SensorConfigViewModel.h"

#include "config/BoardKinds.h"
#include "config/configFileUi.h"
#include "model/Model.h"
#include "model/calibration/CalibrationImport.h"
#include "model/calibration/WorkbookTemplate.h"
#include "model/calibration/XlsxReader.h"
#include "model/configFiles/ConfigWrite.h"
#include "viewModel/sensorConfig/CarvetMapping.h"
#include "viewModel/sensorConfig/PelornMapping.h"

#include <QDebug>
#include <QFileInfo>
#include <cstdlib>
#include <iterator>

const QString SensorConfigViewModel::UNKNOWN_BOARD_TEXT =
    QStringLiteral("This Board does not exist in this release");
const QString SensorConfigViewModel::READ_DONE_TEXT = QStringLiteral("Board config read correctly");
const QString SensorConfigViewModel::PERIOD_UPDATE_FAILED_TEXT =
    QStringLiteral("Error during period update, error code: ");
const QString SensorConfigViewModel::ERASE_FAILED_TEXT =
    QStringLiteral("Error during erase config, error code: ");
const QString SensorConfigViewModel::WRITE_FAILED_TEXT =
    QStringLiteral("Error during send config, error code: ");
const QString SensorConfigViewModel::WRITE_DONE_TEXT = QStringLiteral("Board config written correctly");
const QString SensorConfigViewModel::PARTIAL_WRITE_TEXT =
    QStringLiteral("The board now holds only %1 of this configuration: press Send Config again");
const QString SensorConfigViewModel::PARTIAL_WRITE_NONE_TEXT =
    QStringLiteral("The board now holds no channel configuration: press Send Config again");
const QString SensorConfigViewModel::NO_RESULT_CODE_TEXT = QStringLiteral("none (port closed)");
const QString SensorConfigViewModel::NO_EDITOR_TEXT =
    QStringLiteral("Config not sent: %1 boards have no channel editor");
const QString SensorConfigViewModel::NO_BOARD_KIND_TEXT =
    QStringLiteral("Config not sent: the board kind is unknown, select a board and connect");

const QString SensorConfigViewModel::IMPORT_DONE_TEXT =
    QStringLiteral("Board check and config updated from Excel file");
const QString SensorConfigViewModel::IMPORT_NO_EDITOR_TEXT =
    QStringLiteral("Calibration not imported: %1 boards have no crack-meter channels");
const QString SensorConfigViewModel::WORKBOOK_NOT_OPENED_TEXT =
    QStringLiteral("%1 could not be opened with the default application");

SensorConfigViewModel::SensorConfigViewModel(Model& model, QObject* parent)
    : QObject(parent), model_(model) {}

// The strict comparison replaces the best period only by a nearer one, so on a tie the entry
// listed first stays. With 10 and 20 as neighbouring entries in rising order, 14 gives 10, 16
// gives 20 and 15 gives 10.
int SensorConfigViewModel::snapPeriod(int minutes) {
    int best = ACQUISITION_FREQ_POSSIBILITIES[0];
    for (const int period : ACQUISITION_FREQ_POSSIBILITIES)
        if (std::abs(period - minutes) < std::abs(best - minutes))
            best = period;
    return best;
}

// Hours come from an integer division, so only whole hours are shown exactly: 59 gives "59 min",
// 60 gives "1 h" and 120 gives "2 h".
QString SensorConfigViewModel::periodLabel(int minutes) {
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h").arg(minutes / 60);
}

QString SensorConfigViewModel::noEditorText(const QString& boardKind) {
    return boardKind.isEmpty() ? NO_BOARD_KIND_TEXT : NO_EDITOR_TEXT.arg(boardKind);
}

namespace {
RecordMapping recordMappingOf(const QString& boardKind) {
    const BoardKind* kind = findBoardKind(boardKind);
    return kind ? kind->records : RecordMapping::None;
}
} // namespace

GenericParametersList SensorConfigViewModel::liveGraphChannels(const QString& boardKind,
                                                               const GenericParametersList& records) {
    switch (recordMappingOf(boardKind)) {
    case RecordMapping::Pelorn:
        return PelornMapping::recordsAsLoaded(records);
    case RecordMapping::Carvet:
    case RecordMapping::None:
        break;
    }
    // The other loads leave the records as read.
    return records;
}

// The order matters: the identity read first fills in the PCB revision that updateSpecConfigZone
// needs for its channel count. The success text and signal come last, so an exception from one of
// the board reads skips them.
void SensorConfigViewModel::readConfig() {
    updateDefaultParameters();
    const GenericParametersList records = updateSpecConfigZone();
    emit signal_UpdateDataVisualizationZone(liveGraphChannels(model_.connectedBoardName, records));
    updateSendingConfigZone();
    emit signal_DebugText(READ_DONE_TEXT);
    emit signal_SuccessToAction();
}

DefaultParameters SensorConfigViewModel::updateDefaultParameters() {
    DefaultParameters parameters = model_.serial.readDefaultParameters();
    // The board may hold a period the page does not offer. It is snapped before being stored, so
    // the model and the signal carry the same offered value, and sendConfig later writes that one
    // unless the user picks another.
    parameters.RtcTime = snapPeriod(parameters.RtcTime);
    model_.lastDefaultParameters = parameters;
    emit signal_UpdateDefaultParameters(parameters);
    return parameters;
}

int SensorConfigViewModel::channelCount() {
    // The count depends on board kind and PCB revision together, so lastDefaultParameters must
    // come from the connected board. An unknown pair is reported but does not stop the caller: the
    // page gets MAX_CHANNEL_NUMBER_IN_UI lines instead.
    const QString key =
        boardRevisionKey(model_.connectedBoardName, model_.lastDefaultParameters.PCB_revision);
    const auto known = CHANNELS_NUMBER_FOR_BOARD().constFind(key);
    if (known != CHANNELS_NUMBER_FOR_BOARD().constEnd())
        return *known;
    emit signal_DebugText(UNKNOWN_BOARD_TEXT);
    return MAX_CHANNEL_NUMBER_IN_UI;
}

GenericParametersList SensorConfigViewModel::updateSpecConfigZone() {
    const int count = channelCount();
    const GenericParametersList records = model_.serial.readBoardConfig();
    emit signal_UpdateSpecConfigZone(model_.connectedBoardName, count, records);
    return records;
}

void SensorConfigViewModel::updateSendingConfigZone() {
    model_.lastSendingParameters = model_.serial.readSendingParameters();
    emit signal_UpdateSendingConfigZone(model_.connectedBoardName, model_.lastSendingParameters);
}

QString SensorConfigViewModel::partialWriteText(const GenericParametersList& written) {
    // Several records can belong to one channel, so each channel is gathered once, in the order
    // written. Records on channels 1, 1, 2 give "channels 1 to 2"; channels 1, 3, 4 give "channels
    // 1, 3 and 4".
    QList<int> channels;
    for (const GenericParameters& record : written)
        if (!channels.contains(record.channel))
            channels.append(record.channel);
    if (channels.isEmpty())
        return PARTIAL_WRITE_NONE_TEXT;
    // Only a rising run without gaps may use the "to" form, as a range would otherwise claim
    // channels that were not written. Channels 2, 1 fail the test and are listed one by one.
    bool consecutive = true;
    for (int i = 1; i < channels.size(); ++i)
        consecutive = consecutive && channels.at(i) == channels.at(i - 1) + 1;
    QString which;
    if (channels.size() == 1) {
        which = QStringLiteral("channel %1").arg(channels.first());
    } else if (consecutive) {
        which = QStringLiteral("channels %1 to %2").arg(channels.first()).arg(channels.last());
    } else {
        QStringList texts;
        for (const int channel : channels)
            texts.append(QString::number(channel));
        const QString last = texts.takeLast();
        which = QStringLiteral("channels %1 and %2").arg(texts.join(QStringLiteral(", ")), last);
    }
    return PARTIAL_WRITE_TEXT.arg(which);
}

QString SensorConfigViewModel::codeText(const std::optional<int>& code) {
    return code ? QString::number(*code) : NO_RESULT_CODE_TEXT;
}

void SensorConfigViewModel::sendConfig(const GenericParametersList& records) {
    ConfigWriteSteps steps;
    // An empty code compares unequal to SUCCESS, so a closed port is reported here as well, with
    // NO_RESULT_CODE_TEXT in place of a number. The callback only reports; it has no say in
    // whether the write goes on.
    steps.periodSent = [this](const std::optional<int>& code) {
        if (code != errorCodeReturnMessagesEnum::SUCCESS)
            emit signal_DebugText(PERIOD_UPDATE_FAILED_TEXT + codeText(code));
    };
    steps.eraseSent = [this](const std::optional<int>& code) {
        if (code != errorCodeReturnMessagesEnum::SUCCESS)
            emit signal_DebugText(ERASE_FAILED_TEXT + codeText(code));
    };
    // Each written record sends the whole list again, not just the part written so far. The list
    // is captured by reference, so these callbacks must not outlive this call.
    steps.recordWritten = [this, &records](int) { emit signal_UpdateDataVisualizationZone(records); };
    // The link failure itself goes to the failure handler; the board has been
    // erased all the same, and that must be said too.
    steps.linkFailedAfterErase = [this, &records](int written) {
        emit signal_DebugText(partialWriteText(records.mid(0, written)));
    };
    const ConfigWriteOutcome outcome =
        writeBoardConfiguration(model_.serial, model_.lastDefaultParameters.RtcTime, records, steps);
    if (!outcome.complete()) {
        emit signal_DebugText(WRITE_FAILED_TEXT + QString::number(*outcome.failedWriteCode));
        // The erase has run: nobody may leave believing the board configured.
        if (outcome.eraseCode == errorCodeReturnMessagesEnum::SUCCESS)
            emit signal_DebugText(partialWriteText(records.mid(0, outcome.recordsWritten)));
        emit signal_FailToAction();
        return;
    }
    emit signal_DebugText(WRITE_DONE_TEXT);
}

void SensorConfigViewModel::refuseSendConfig(const QString& reason) {
    qInfo().noquote() << "Send Config refused:" << reason;
    emit signal_DebugText(reason);
    emit signal_FailToAction();
}

void SensorConfigViewModel::saveSendingPeriodBackend(int periodIndex) {
    // An index outside the list, such as the -1 a combo box gives without a selection, leaves the
    // period unchanged. A valid one alters only the model; the board gets it with the next
    // sendConfig.
    if (periodIndex < 0 || periodIndex >= static_cast<int>(std::size(ACQUISITION_FREQ_POSSIBILITIES)))
        return;
    model_.lastDefaultParameters.RtcTime = ACQUISITION_FREQ_POSSIBILITIES[periodIndex];
}

GenericParametersList SensorConfigViewModel::recordsAfterLoad(const QString& boardKind,
                                                              const GenericParametersList& records) {
    // Taking the records into the editor's entries and back gives what a send would write, since
    // values may change on the way. A kind mapped to None gives an empty list, not the input.
    switch (recordMappingOf(boardKind)) {
    case RecordMapping::Carvet:
        return CarvetMapping::toRecords(CarvetMapping::toEntries(records));
    case RecordMapping::Pelorn: {
        const PelornMapping::Load load = PelornMapping::toEntries(records);
        return PelornMapping::toRecords(load.entries, load.unofferedPowerSupply);
    }
    case RecordMapping::None:
        break;
    }
    return {};
}

void SensorConfigViewModel::templateExcel() {
    // The working directory is taken at the moment of the call. validateExcel builds its path the
    // same way, so a change of directory between the two makes it look elsewhere.
    const QString path = QDir::current().absoluteFilePath(WorkbookTemplate::FILE_NAME);
    try {
        if (WorkbookTemplate::write(path))
            qInfo().noquote() << "Calibration workbook written:" << path;
    } catch (const WorkbookError& e) {
        emit signal_DebugText(QString::fromUtf8(e.what()));
        emit signal_FailToAction();
        return;
    }
    // Reached whether the workbook was just written or was there already. Without an installed
    // opener the user gets the same message as when opening failed.
    if (!fileOpener_ || !fileOpener_(path)) {
        emit signal_DebugText(WORKBOOK_NOT_OPENED_TEXT.arg(QDir::toNativeSeparators(path)));
        emit signal_FailToAction();
    }
}

void SensorConfigViewModel::validateExcel() {
    const QDir folder = QDir::current();
    const QString path = folder.absoluteFilePath(WorkbookTemplate::FILE_NAME);
    // A missing workbook ends the import with a log line only, before the board kind is checked;
    // the user is told of neither success nor failure.
    if (!QFileInfo::exists(path)) {
        qInfo().noquote() << "Calibration import: no workbook" << path;
        return;
    }
    const QString& kind = model_.connectedBoardName;
    const BoardKind* row = findBoardKind(kind);
    if (!row || !row->calibrationImport) {
        emit signal_DebugText(IMPORT_NO_EDITOR_TEXT.arg(kind));
        emit signal_FailToAction();
        return;
    }
    XlsxReader::Cells cells;
    try {
        cells = XlsxReader::readActiveSheet(path);
    } catch (const WorkbookError& e) {
        emit signal_DebugText(QString::fromUtf8(e.what()));
        emit signal_FailToAction();
        return;
    }
    QStringList cellRefusals;
    const QStringList gauges = CalibrationImport::identifiers(cells, &cellRefusals);
    updateSpecTemplate(gauges, cellRefusals);
}

GenericParametersList SensorConfigViewModel::updateSpecTemplate(const QStringList& identifiers,
                                                                const QStringList& cellRefusals) {
    const int count = channelCount();
    // An exception from here leaves the editor untouched, because the signal that loads the
    // records comes after it.
    CalibrationImport::Result result = CalibrationImport::createUsefulVariables(
        identifiers, QDir(QDir::current().filePath(CalibrationImport::CERTIFICATE_FOLDER)));
    result.refusals = cellRefusals + result.refusals;
    for (const QString& refusal : result.refusals)
        emit signal_DebugText(refusal);
    emit signal_UpdateSpecConfigZone(model_.connectedBoardName, count, result.records);
    emit signal_DebugText(IMPORT_DONE_TEXT);
    // A channel left out must not pass for a clean import.
    if (result.refusals.isEmpty())
        emit signal_SuccessToAction();
    else
        emit signal_FailToAction();
    return result.records;
}
