// The crack-meter calibration import without the desktop program: the same
// template, workbook reader, certificate reader and record builder, on a
// folder named on the command line instead of the working directory.
#include "cli/CliOutput.h"
#include "cli/commands/Commands.h"
#include "config/BoardKinds.h"
#include "config/RecordJson.h"
#include "model/calibration/CalibrationImport.h"
#include "model/calibration/WorkbookTemplate.h"
#include "model/link/BoardReplyParser.h"
#include "viewModel/SensorConfigViewModel.h"
#include "viewModel/sensorConfig/CoefficientText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <cstdio>

namespace {

// What the import refuses (no workbook, a bad file, a channel left out)
// ends the command with this status and the reason on standard error.
constexpr int IMPORT_REFUSED = 1;

const QString NO_WORKBOOK_TEXT = QStringLiteral("no workbook %1");
const QString TEMPLATE_EXISTS_TEXT = QStringLiteral("%1 exists already: left as it is");

CliOption folderOption() {
    return requiredOption("dir", "D",
                          "the folder of idInclino.xlsx and of the \"Calibration Fissuro\" folder");
}

QDir folderOf(const CliArguments& args) {
    const QDir folder(args.value(QStringLiteral("dir")));
    if (!folder.exists())
        throw UsageError{QStringLiteral("--dir: no folder %1").arg(args.value(QStringLiteral("dir")))};
    return folder;
}

int refuse(const QString& why) {
    std::fprintf(stderr, "ostrell-cli: %s\n", qPrintable(why));
    return IMPORT_REFUSED;
}

// The record with its coefficients as numbers (K and T are held as the
// certificate's texts until an editor reads them).
QJsonObject recordJson(GenericParameters record) {
    record.equation = equationToSend(record.equation);
    return toJson(record);
}

// Kinds whose editor takes imported records, in alphabetical order.
QStringList calibrationKinds() {
    QStringList names;
    for (const BoardKind& kind : boardKinds())
        if (kind.calibrationImport)
            names.append(kind.name);
    names.sort();
    return names;
}

} // namespace

CliCommand calibrationTemplateCommand() {
    return {QStringLiteral("calibration template"),
            QStringLiteral("write the calibration workbook template D/idInclino.xlsx unless it exists"),
            {folderOption()},
            {},
            [](const CliArguments& args) {
                const QString path = folderOf(args).absoluteFilePath(WorkbookTemplate::FILE_NAME);
                try {
                    if (!WorkbookTemplate::write(path))
                        return refuse(TEMPLATE_EXISTS_TEXT.arg(QDir::toNativeSeparators(path)));
                } catch (const WorkbookError& e) {
                    return refuse(QString::fromUtf8(e.what()));
                }
                writeLine(QDir::toNativeSeparators(path));
                return int(CliExit::OK);
            }};
}

CliCommand calibrationRecordsCommand() {
    return {QStringLiteral("calibration records"),
            QStringLiteral("records built from D/idInclino.xlsx and its certificates (JSON lines), then the "
                           "lines Send Config writes after the editor of the kind loads them"),
            {folderOption(), CliOptions::kind(true)},
            {},
            [](const CliArguments& args) {
                const QDir folder = folderOf(args);
                const QString kind = CliOptions::boardKind(args);
                if (!findBoardKind(kind)->calibrationImport)
                    throw UsageError{QStringLiteral("--kind must be %1")
                                         .arg(kindListText(calibrationKinds(), QStringLiteral(" or ")))};
                if (!QFileInfo::exists(folder.filePath(WorkbookTemplate::FILE_NAME)))
                    return refuse(NO_WORKBOOK_TEXT.arg(
                        QDir::toNativeSeparators(folder.absoluteFilePath(WorkbookTemplate::FILE_NAME))));
                CalibrationImport::Result result;
                try {
                    result = CalibrationImport::importFolder(folder);
                } catch (const std::runtime_error& e) {
                    return refuse(QString::fromUtf8(e.what()));
                }
                for (const GenericParameters& record : result.records)
                    printJson(recordJson(record), QJsonDocument::Compact);
                for (const GenericParameters& record :
                     SensorConfigViewModel::recordsAfterLoad(kind, result.records))
                    writeLine(QString::fromUtf8(BoardReply::writeConfigCommand(record)));
                for (const QString& refusal : result.refusals)
                    refuse(refusal);
                return result.refusals.isEmpty() ? int(CliExit::OK) : IMPORT_REFUSED;
            }};
}
