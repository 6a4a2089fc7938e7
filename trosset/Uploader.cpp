/*
 * Runs a firmware update from board detection to the flash tool, reaching the system only through
 * Platform. runUploader settles on a board kind, from the USB identities or a menu letter, and
 * uses it to pick an image in the program folder. It then waits for a bootloader port and hands
 * folder, port and image to buildFlashCommand, whose result goes to runAndWait. A failed folder
 * lookup travels in FolderResult and is reported only when the image search starts. A rejected
 * menu letter is the one path that returns 1.
 */
#include "Uploader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace trosset {

// The name is shown to the user and also compared with the first field of image file names, so
// renaming a row changes which files match. The identities stop before the REV part, so any
// revision of a board matches.
const KnownDevice KNOWN_KDR_BOARDS[4] = {
    {"Sumbra", "VID_239A&PID_800A"},
    {"Pelorn", "VID_239A&PID_800C"},
    {"Dwerin", "VID_239A&PID_800D"},
    {"Carvet", "VID_239A&PID_800E"},
};

const KnownDevice KNOWN_BOOTLOADERS[1] = {
    {"Bootloader", "VID_2341&PID_004D"},
};

namespace {

const char* const NO_BOOTLOADER_RETRY = "No bootloader detected, maybe your double is too slow. Retry\n";
const char* const NO_BOOTLOADER_RELAUNCH =
    "No bootloader detected, maybe your double is too slow. Please relauch program";

// Copies at most size - 1 characters and zero-fills the rest, so the field is
// always terminated whatever the source length.
void copyPadded(char* field, std::size_t size, std::string_view text) {
    // Needs a size of at least 1, since size - 1 would wrap at 0. With size 20, the 12 characters
    // of "/dev/ttyACM0" are followed by 8 zeros, while a 30-character text keeps 19.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

std::string cut(std::string text, std::size_t maxChars) {
    if (text.size() > maxChars) {
        text.resize(maxChars);
    }
    return text;
}

// The first '_'-separated field, leading underscores skipped; a name without
// '_' is its own first field.
std::string_view firstField(std::string_view name) {
    // "__Pelorn_v2.bin" loses 2 characters and yields "Pelorn". "Pelorn.bin" yields the whole
    // name, extension included, which does not equal the kind "Pelorn".
    const std::size_t begin = name.find_first_not_of('_');
    if (begin == std::string_view::npos) {
        return {};
    }
    name.remove_prefix(begin);
    return name.substr(0, name.find('_'));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts are needed because std::tolower does not accept arbitrary negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void printLine(Platform& platform, std::string_view text) {
    platform.print(text);
    platform.print("\n");
}

// The menu answer: one character after any white space, like scanf(" %c").
int readMenuLetter(Platform& platform) {
    int c = platform.readChar();
    // End of input leaves the loop and reaches kindFromMenu's default case, which cancels the
    // upload.
    while (c != EOF && std::isspace(static_cast<unsigned char>(c))) {
        c = platform.readChar();
    }
    return c;
}

std::optional<std::string> kindFromMenu(int letter) {
    switch (letter) {
    case 'P':
    case 'p':
        return std::string("Pelorn");
    case 'S':
    case 's':
        return std::string("Sumbra");
    case 'C':
    case 'c':
        return std::string("Carvet");
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> portFromFriendlyName(std::string_view friendlyName) {
    // In "USB Serial Device (COM12)" the match starts at 19 and the parenthesis is at 24, so 5
    // characters are taken. Without a closing parenthesis the rest of the name is returned.
    const std::size_t begin = friendlyName.find("COM");
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t end = friendlyName.find(')', begin);
    return std::string(friendlyName.substr(begin, end == std::string_view::npos ? end : end - begin));
}

std::size_t detectBoards(const std::vector<SerialDevice>& devices, DetectedBoard* records,
                         std::size_t capacity, const KnownDevice* table, std::size_t rows) {
    std::size_t count = 0;
    if (capacity == 0) {
        return 0;
    }
    // A match does not end the row loop, so a device that fits two rows fills two records. Testing
    // the capacity right after each write keeps the next records[count] inside the array.
    for (const SerialDevice& device : devices) {
        for (std::size_t row = 0; row < rows; ++row) {
            if (device.hardwareId.find(table[row].identity) == std::string::npos) {
                continue;
            }
            copyPadded(records[count].port, PORT_SIZE, device.port);
            copyPadded(records[count].name, NAME_SIZE, table[row].name);
            if (++count == capacity) {
                return count;
            }
        }
    }
    return count;
}

std::optional<std::string> findMatchingFile(Platform& platform, const FolderResult& folder,
                                            std::string_view kind) {
    if (!folder.ok) {
        platform.printError("opendir() error: " + folder.error + "\n");
        return std::nullopt;
    }
    const ListingResult listing = platform.listFolder(folder.path);
    if (!listing.ok) {
        platform.printError("opendir() error: " + listing.error + "\n");
        return std::nullopt;
    }
    // Listing order decides between several matching images. The name tests come first, so the
    // system is asked only about candidates.
    for (const std::string& name : listing.names) {
        if (name.find(".bin") == std::string::npos || !equalsIgnoringCase(firstField(name), kind)) {
            continue;
        }
        std::string path = cut(folder.path + platform.pathSeparator() + name, MAX_PATH_CHARS);
        if (platform.isRegularFile(path)) {
            return path;
        }
    }
    return std::nullopt;
}

std::string quoteWindowsArgument(std::string_view argument, bool alwaysQuote) {
    // An empty argument is quoted even without alwaysQuote; unquoted, it would vanish from the
    // line.
    if (!alwaysQuote && !argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    // Backslashes are literal except in front of a quote, where they must be doubled.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known. One backslash before a
        // quote becomes 1 * 2 + 1 = 3: two read back as one, and the third escapes the quote.
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes meet the closing quote, so they are doubled to keep it from being read
    // as an escaped one.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

FlashCommand buildFlashCommand(const Platform& platform, const std::string& folder, const std::string& port,
                               const std::string& image) {
    FlashCommand command;
    // The isPath test below relies on positions in this list, 0 for the tool and 6 for the image,
    // so moving an entry means changing it too. These texts stay unquoted; quotes go only into the
    // line.
    command.arguments = {folder + "/Bossac/1.9.1/" + platform.flashToolName(),
                         "--port=" + port,
                         "-i",
                         "-e",
                         "-w",
                         "-v",
                         image,
                         "--offset=0x2000",
                         "-R"};
    std::string line;
    for (std::size_t i = 0; i < command.arguments.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        // The two paths are always quoted, so a folder with blanks stays one argument.
        const bool isPath = i == 0 || i == 6;
        line += quoteWindowsArgument(command.arguments[i], isPath);
    }
    // With paths and port already bounded this never cuts; it keeps the line within
    // what CreateProcess accepts in our fixed buffer.
    command.commandLine = cut(std::move(line), MAX_COMMAND_LINE_CHARS);
    return command;
}

int runUploader(Platform& platform) {
    const FolderResult folder = platform.programFolder();

    DetectedBoard boards[MAX_DETECTED];
    std::string kind;
    if (detectBoards(platform.serialDevices(), boards, MAX_DETECTED, KNOWN_KDR_BOARDS,
                     std::size(KNOWN_KDR_BOARDS)) > 0) {
        kind = boards[0].name;
        platform.print("Automaticly selected board : " + kind + "\n");
    } else {
        printLine(platform, "No known board have been detected. Please select one");
        printLine(platform, "[P] Pelorn\n[S] Sumbra\n[C] Carvet");
        const std::optional<std::string> chosen = kindFromMenu(readMenuLetter(platform));
        if (!chosen) {
            printLine(platform, "Invalid Letter. Cancel upload");
            return 1;
        }
        kind = *chosen;
    }

    // Reflects the latest search only: two empty searches, then a bootloader whose tool fails to
    // start, leave it false and the relaunch message is not printed.
    bool lastSearchFoundNoBootloader = false;
    const std::optional<std::string> image = findMatchingFile(platform, folder, kind);
    if (!image) {
        platform.print("No file was found for " + kind + ". Please add a file with the board name inside.\n");
    } else {
        for (int attempt = 0; attempt < BOOTLOADER_TRIES; ++attempt) {
            printLine(
                platform,
                "Please double click on reset button, a red light should turn on. Press Enter after that...");
            platform.pause();
            // The bootloader's port needs a moment to appear after the double reset.
            platform.sleepMilliseconds(BOOTLOADER_SETTLE_MS);

            DetectedBoard bootloaders[MAX_DETECTED];
            // Ports are listed afresh on each attempt, because the reset changes what is
            // connected. An empty search and a failed start each use up one of the 3 tries.
            if (detectBoards(platform.serialDevices(), bootloaders, MAX_DETECTED, KNOWN_BOOTLOADERS,
                             std::size(KNOWN_BOOTLOADERS)) == 0) {
                lastSearchFoundNoBootloader = true;
                printLine(platform, NO_BOOTLOADER_RETRY);
                continue;
            }
            lastSearchFoundNoBootloader = false;

            const FlashCommand command =
                buildFlashCommand(platform, folder.path, bootloaders[0].port, *image);
            printLine(platform, command.commandLine);
            const ProcessResult result = platform.runAndWait(command.arguments, command.commandLine);
            if (result.started) {
                break;
            }
            platform.print("Erreur during execution: " + std::to_string(result.errorCode) + "\n");
        }
    }

    if (lastSearchFoundNoBootloader) {
        printLine(platform, NO_BOOTLOADER_RELAUNCH);
    }
    printLine(platform, "\n\nPress Enter to exit...");
    platform.pause();
    return 0;
}

} // namespace trosset
