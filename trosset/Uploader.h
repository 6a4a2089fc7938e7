// Trosset's firmware-update dialogue: find the board, find its image next to
// the program, wait for the bootloader and run Bossac on it.
#pragma once

#include "Platform.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trosset {

// Fixed sizes shared with the flash tool's world: Windows paths and command lines.
constexpr std::size_t PORT_SIZE = 20;
constexpr std::size_t NAME_SIZE = 50;
constexpr std::size_t MAX_PATH_CHARS = 259;
constexpr std::size_t MAX_COMMAND_LINE_CHARS = 1023;
constexpr std::size_t MAX_DETECTED = 10;
constexpr int BOOTLOADER_TRIES = 3;
constexpr unsigned BOOTLOADER_SETTLE_MS = 1000;

struct KnownDevice {
    const char* name;
    const char* identity; // searched for in the hardware identifier
};

extern const KnownDevice KNOWN_KDR_BOARDS[4];
extern const KnownDevice KNOWN_BOOTLOADERS[1];

// Zero-padded texts, so a record can be copied around as plain bytes.
struct DetectedBoard {
    char port[PORT_SIZE];
    char name[NAME_SIZE];
};
static_assert(sizeof(DetectedBoard) == 70, "DetectedBoard has a fixed layout");

// "USB Serial Device (COM12)" -> "COM12"; none when the name holds no "COM".
std::optional<std::string> portFromFriendlyName(std::string_view friendlyName);

// Fills `records` with the devices whose identifier contains one of the table's
// identities, device by device and table row by table row, stopping when full.
std::size_t detectBoards(const std::vector<SerialDevice>& devices, DetectedBoard* records,
                         std::size_t capacity, const KnownDevice* table, std::size_t rows);

// First regular file of `folder` whose name holds ".bin" and whose first
// underscore-separated field is `kind` (any case). Reports an unreadable folder.
std::optional<std::string> findMatchingFile(Platform& platform, const FolderResult& folder,
                                            std::string_view kind);

// One argument quoted the way Windows programs split their command line.
std::string quoteWindowsArgument(std::string_view argument, bool alwaysQuote);

// The flash tool's argument vector and its one-line form.
struct FlashCommand {
    std::vector<std::string> arguments;
    std::string commandLine;
};
FlashCommand buildFlashCommand(const Platform& platform, const std::string& folder, const std::string& port,
                               const std::string& image);

// The whole run; returns the process exit status.
int runUploader(Platform& platform);

} // namespace trosset
