#pragma once
// The commands of ostrell-cli, one factory each (a file per command or per
// small family); the table in CliCommands.cpp lists them in help order.

#include "cli/CliCommand.h"

CliCommand portsCommand();

// Board reads: one exchange each, the record as JSON.
CliCommand identityCommand();
CliCommand configCommand();
CliCommand sendingCommand();

CliCommand measureCommand();
CliCommand rawCommand();

// The external flash: erase, dump and save, decode a saved dump.
CliCommand eraseFlashCommand();
CliCommand dumpCommand();
CliCommand decodeCommand();

// The firmware update of the Update program page.
CliCommand firmwareCheckCommand();
CliCommand firmwareUpdateCommand();
// Configuration files: write one to a board and read it back.
CliCommand applyConfigCommand();
// The connectivity checks, run by the Wireless page's view models.
CliCommand checkDeviceCommand();
CliCommand checkGatewayCommand();
// The crack-meter calibration import on a folder: the workbook template, and
// the records built from the workbook and its certificates.
CliCommand calibrationTemplateCommand();
CliCommand calibrationRecordsCommand();
// A saved-measures file drawn into a picture (built with the desktop program's plot).
CliCommand plotCommand();
// A batch of boards commissioned at once, with its reports (PDF needs QtGui).
CliCommand commissionCommand();
// The programs' settings: shown with their sources, stored, tried.
CliCommand settingsShowCommand();
CliCommand settingsSetCommand();
CliCommand settingsTestCommand();
// Linux serial access: the udev rule for the boards' USB identities.
CliCommand udevRuleCommand();
// A board's configuration saved to a file that apply-config takes.
CliCommand saveConfigCommand();
