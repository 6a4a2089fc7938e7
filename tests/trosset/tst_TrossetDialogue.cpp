// The uploader's whole dialogue on a scripted machine: what the technician reads,
// what gets flashed and the exit status.
#include "FakePlatform.h"
#include "MiniTest.h"
#include "Uploader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using trosset::DetectedBoard;
using trosset::SerialDevice;
using trosset::testing::FakeEntry;
using trosset::testing::FakePlatform;
using trosset::testing::FakeToolStart;

namespace {

// The console texts, written out once so the rows below stay readable.
const std::string MENU = "No known board have been detected. Please select one\n"
                         "[P] Pelorn\n"
                         "[S] Sumbra\n"
                         "[C] Carvet\n";
// Transcripts are compared character for character, so a change of wording or spacing in the
// uploader needs the same change here.
const std::string INVALID = "Invalid Letter. Cancel upload\n";
// The closing <pause> is what FakePlatform::pause() writes into the transcript. It proves that the
// uploader waits after this text and before anything it prints next.
const std::string ASK =
    "Please double click on reset button, a red light should turn on. Press Enter after that...\n<pause>";
// Expected after each try that finds no bootloader, the third included; RELAUNCH then follows this
// text rather than replacing it.
const std::string RETRY = "No bootloader detected, maybe your double is too slow. Retry\n\n";
const std::string RELAUNCH =
    "No bootloader detected, maybe your double is too slow. Please relauch program\n";
// Ends each expected dialogue except those cancelled at the menu, which stop right after INVALID.
const std::string END = "\n\nPress Enter to exit...\n<pause>";

std::string automatic(const std::string& kind) {
    return "Automaticly selected board : " + kind + "\n";
}
std::string noFile(const std::string& kind) {
    return "No file was found for " + kind + ". Please add a file with the board name inside.\n";
}
std::string cannotStart(unsigned long code) {
    return "Erreur during execution: " + std::to_string(code) + "\n";
}
// The flash tool's command line for the fake's program folder C:\Keldra\Trosset.
std::string command(const std::string& port, const std::string& image) {
    return "\"C:\\Keldra\\Trosset/Bossac/1.9.1/bossac.exe\" --port=" + port +
           " -i -e -w -v \"C:\\Keldra\\Trosset\\" + image + "\" --offset=0x2000 -R";
}
// The uploader echoes the command line before it starts the tool, so this text is expected even
// when the start fails.
std::string flash(const std::string& port, const std::string& image) {
    return command(port, image) + "\n";
}

// The four board helpers differ only in the PID part of the hardware id, so that part alone
// decides which kind is detected. The port plays no role in it.
SerialDevice sumbra(const std::string& port) {
    return {"USB\\VID_239A&PID_800A&REV_0100", port};
}
SerialDevice pelorn(const std::string& port) {
    return {"USB\\VID_239A&PID_800C&REV_0100", port};
}
SerialDevice dwerin(const std::string& port) {
    return {"USB\\VID_239A&PID_800D&REV_0100", port};
}
SerialDevice carvet(const std::string& port) {
    return {"USB\\VID_239A&PID_800E&REV_0100", port};
}
// A board waiting in its bootloader shows up under a different hardware id. The rows also give it
// a different port, so flashing through the port of the first scan would fail the comparison.
SerialDevice bootloader(const std::string& port) {
    return {"USB\\VID_2341&PID_004D&REV_0100", port};
}
// Matches neither a board nor the bootloader, for rows in which a device has to be passed over.
SerialDevice otherUsb(const std::string& port) {
    return {"USB\\VID_0403&PID_6001&REV_0600", port};
}

using Scan = std::vector<SerialDevice>;

// One scripted conversation: the fields up to toolStarts feed the fake machine, the rest is the
// expected outcome. Rows are filled by position, so a new field has to be added at the same place
// in each row.
struct DialogueCase {
    const char* name;
    // Once the list is used up the fake reports no devices, so a missing scan acts like an empty
    // one.
    std::vector<Scan> scans; // at start, then one per bootloader try
    std::vector<FakeEntry> entries;
    // Read only by the menu; rows in which a board is detected leave it empty.
    std::string input;
    std::vector<FakeToolStart> toolStarts;
    // The rows expect 1 only for a cancelled menu. A missing image, an absent bootloader or a tool
    // that does not start still ends with 0.
    int status;
    // Holds the uploader's own text and the flash tool's output in the order they appeared, since
    // the fake appends both to one string.
    std::string out;
    // One entry for each attempt to start the tool, failed starts included.
    std::vector<std::string> commandLines;
    std::string err;
};

// Plays one row on a new FakePlatform, so the scan and input positions start at zero and nothing
// recorded leaks from the row before.
void checkDialogue(const DialogueCase& row) {
    minitest::Context context(row.name);
    FakePlatform platform;
    platform.scans = row.scans;
    platform.entries = row.entries;
    platform.input = row.input;
    platform.toolStarts = row.toolStarts;

    // Has to come first: this call runs the whole dialogue and fills the records that the checks
    // below read.
    CHECK_EQ(trosset::runUploader(platform), row.status);
    CHECK_EQ(platform.out, row.out);
    CHECK_EQ(platform.err, row.err);
    std::vector<std::string> commandLines;
    for (const auto& run : platform.runs) {
        commandLines.push_back(run.commandLine);
    }
    CHECK_EQ(commandLines.size(), row.commandLines.size());
    // A failed size check does not stop the function, so the loop is bounded by both lengths and
    // still compares the entries they share.
    for (std::size_t i = 0; i < commandLines.size() && i < row.commandLines.size(); ++i) {
        CHECK_EQ(commandLines[i], row.commandLines[i]);
    }
}

} // namespace

// The first scan contains no known board, so each row reaches the menu. Blanks and line ends
// before the letter are skipped, case is ignored, and what follows the letter has no effect.
TEST_CASE(menuAnswers) {
    // With "cp" the c selects Carvet and the p is left unread. Most valid choices stop at the
    // missing image because no files are listed; the last row supplies one and so goes on to a
    // second scan for the bootloader.
    const DialogueCase rows[] = {
        {"invalid letter cancels without the final pause", {{}}, {}, "x\n", {}, 1, MENU + INVALID, {}, ""},
        {"Dwerin cannot be chosen from the menu",
         {{}},
         {{"Dwerin_1.bin"}},
         "d\n",
         {},
         1,
         MENU + INVALID,
         {},
         ""},
        {"end of input before any letter cancels", {{}}, {}, "", {}, 1, MENU + INVALID, {}, ""},
        {"only blanks before the end of input cancel", {{}}, {}, "  \n\n", {}, 1, MENU + INVALID, {}, ""},
        {"p with no image next to the program",
         {{}},
         {},
         "p\n",
         {},
         0,
         MENU + noFile("Pelorn") + END,
         {},
         ""},
        {"upper-case P", {{}}, {}, "P\n", {}, 0, MENU + noFile("Pelorn") + END, {}, ""},
        {"s chooses Sumbra", {{}}, {}, "s\n", {}, 0, MENU + noFile("Sumbra") + END, {}, ""},
        {"S chooses Sumbra", {{}}, {}, "S\n", {}, 0, MENU + noFile("Sumbra") + END, {}, ""},
        {"c chooses Carvet", {{}}, {}, "c\n", {}, 0, MENU + noFile("Carvet") + END, {}, ""},
        {"C chooses Carvet", {{}}, {}, "C\n", {}, 0, MENU + noFile("Carvet") + END, {}, ""},
        {"blanks and line ends before the letter",
         {{}},
         {},
         "  \n\t \r\n s\n",
         {},
         0,
         MENU + noFile("Sumbra") + END,
         {},
         ""},
        {"only the first letter counts", {{}}, {}, "cp\n", {}, 0, MENU + noFile("Carvet") + END, {}, ""},
        {"unknown USB serial devices are not boards",
         {{otherUsb("COM1"), bootloader("COM2")}},
         {},
         "p\n",
         {},
         0,
         MENU + noFile("Pelorn") + END,
         {},
         ""},
        {"chosen kind is flashed",
         {{}, {bootloader("COM7")}},
         {{"Pelorn_2.1.0.bin"}},
         "p\n",
         {},
         0,
         MENU + ASK + flash("COM7", "Pelorn_2.1.0.bin") + END,
         {command("COM7", "Pelorn_2.1.0.bin")},
         ""},
    };
    for (const DialogueCase& row : rows) {
        checkDialogue(row);
    }
}

// Two scans matter here: the first selects the kind of board, the second supplies the port to
// flash. No input is scripted because a detected board skips the menu.
TEST_CASE(boardDetection) {
    // In the first row Carvet on COM3 precedes Pelorn on COM4, so Carvet is chosen although the
    // Pelorn image is listed first. In the last row a port text of 25 characters is cut to 19,
    // "COM" and 16 digits, both in the echo and in the command that is run.
    const DialogueCase rows[] = {
        {"two boards: the first in enumeration order wins",
         {{carvet("COM3"), pelorn("COM4")}, {bootloader("COM9")}},
         {{"Pelorn_1.bin"}, {"Carvet_1.bin"}},
         "",
         {},
         0,
         automatic("Carvet") + ASK + flash("COM9", "Carvet_1.bin") + END,
         {command("COM9", "Carvet_1.bin")},
         ""},
        {"a Dwerin board is selected and flashed",
         {{dwerin("COM4")}, {bootloader("COM5")}},
         {{"Dwerin_x.bin"}},
         "",
         {},
         0,
         automatic("Dwerin") + ASK + flash("COM5", "Dwerin_x.bin") + END,
         {command("COM5", "Dwerin_x.bin")},
         ""},
        {"a board behind an unknown device",
         {{otherUsb("COM1"), sumbra("COM6")}, {bootloader("COM7")}},
         {{"Sumbra_3.bin"}},
         "",
         {},
         0,
         automatic("Sumbra") + ASK + flash("COM7", "Sumbra_3.bin") + END,
         {command("COM7", "Sumbra_3.bin")},
         ""},
        {"bootloader named USB Serial Device (COM12)",
         {{pelorn("COM3")},
          FakePlatform::windowsDevice("USB\\VID_2341&PID_004D&REV_0100", "USB Serial Device (COM12)")},
         {{"Pelorn_1.bin"}},
         "",
         {},
         0,
         automatic("Pelorn") + ASK + flash("COM12", "Pelorn_1.bin") + END,
         {command("COM12", "Pelorn_1.bin")},
         ""},
        {"two bootloaders: the first is used",
         {{pelorn("COM3")}, {bootloader("COM8"), bootloader("COM9")}},
         {{"Pelorn_1.bin"}},
         "",
         {},
         0,
         automatic("Pelorn") + ASK + flash("COM8", "Pelorn_1.bin") + END,
         {command("COM8", "Pelorn_1.bin")},
         ""},
        {"a port text longer than 19 characters is cut",
         {{pelorn("COM3")}, {bootloader("COM1234567890123456789012")}},
         {{"Pelorn_1.bin"}},
         "",
         {},
         0,
         automatic("Pelorn") + ASK + flash("COM1234567890123456", "Pelorn_1.bin") + END,
         {command("COM1234567890123456", "Pelorn_1.bin")},
         ""},
    };
    for (const DialogueCase& row : rows) {
        checkDialogue(row);
    }
}

// An image counts when it is a regular .bin file whose first underscore-separated field equals the
// board name. The first match in listing order is taken, without sorting by name or version.
TEST_CASE(imageSearch) {
    const Scan board = {sumbra("COM3")};
    // On another port than the board, so the expected COM4 shows that the second scan was used.
    // The rows without a usable image script it too, which proves that the uploader stops by
    // itself before asking for a reset.
    const Scan loader = {bootloader("COM4")};
    // In the fourth row "Sumbra2" is a different field, the .txt file has the wrong ending and
    // Pelorn is another board. "__SUMBRA_7.bin" then matches and wins over "Sumbra_8.bin" because
    // it is listed earlier.
    const DialogueCase rows[] = {
        {"two Sumbra images: the first listed wins",
         {board, loader},
         {{"sumbra_1.bin"}, {"Sumbra_2.bin"}},
         "",
         {},
         0,
         automatic("Sumbra") + ASK + flash("COM4", "sumbra_1.bin") + END,
         {command("COM4", "sumbra_1.bin")},
         ""},
        {"two Sumbra images listed the other way round",
         {board, loader},
         {{"Sumbra_2.bin"}, {"sumbra_1.bin"}},
         "",
         {},
         0,
         automatic("Sumbra") + ASK + flash("COM4", "Sumbra_2.bin") + END,
         {command("COM4", "Sumbra_2.bin")},
         ""},
        {"Sumbra.bin and a folder named Sumbra_x.bin do not count",
         {board, loader},
         {{"Sumbra.bin"}, {"Sumbra_x.bin", false}},
         "",
         {},
         0,
         automatic("Sumbra") + noFile("Sumbra") + END,
         {},
         ""},
        {"first field compared whole, any case, leading underscores skipped",
         {board, loader},
         {{"Sumbra2_1.bin"}, {"Sumbra_1.txt"}, {"Pelorn_1.bin"}, {"__SUMBRA_7.bin"}, {"Sumbra_8.bin"}},
         "",
         {},
         0,
         automatic("Sumbra") + ASK + flash("COM4", "__SUMBRA_7.bin") + END,
         {command("COM4", "__SUMBRA_7.bin")},
         ""},
        {"no image: no bootloader wait and no relaunch advice",
         {board, loader},
         {{"Carvet_1.bin"}},
         "",
         {},
         0,
         automatic("Sumbra") + noFile("Sumbra") + END,
         {},
         ""},
    };
    for (const DialogueCase& row : rows) {
        checkDialogue(row);
    }
}

// There are three tries in all, each made of the request to press reset and one scan. A missing
// bootloader and a tool that does not start both use up a try; a tool that starts ends the loop,
// whatever it reports.
TEST_CASE(bootloaderTries) {
    const Scan board = {pelorn("COM3")};
    const Scan loader = {bootloader("COM5")};
    const std::vector<FakeEntry> image = {{"Pelorn_1.bin"}};
    // The echo on the console and the recorded command come from the same helper. A row with three
    // starts therefore shows this text three times and lists the command below three times.
    const std::string flashed = flash("COM5", "Pelorn_1.bin");
    const std::string line = command("COM5", "Pelorn_1.bin");
    // The relaunch advice depends on how the last try ended. Start failure, nothing, nothing ends
    // with RELAUNCH; nothing, nothing, start failure ends with the error code and no advice. A
    // failed start prints no RETRY either.
    const DialogueCase rows[] = {
        {"bootloader at the first try",
         {board, loader},
         image,
         "",
         {},
         0,
         automatic("Pelorn") + ASK + flashed + END,
         {line},
         ""},
        {"bootloader found only at the third try",
         {board, {}, {}, loader},
         image,
         "",
         {},
         0,
         automatic("Pelorn") + ASK + RETRY + ASK + RETRY + ASK + flashed + END,
         {line},
         ""},
        {"no bootloader at any try",
         {board, {}, {}, {}},
         image,
         "",
         {},
         0,
         automatic("Pelorn") + ASK + RETRY + ASK + RETRY + ASK + RETRY + RELAUNCH + END,
         {},
         ""},
        {"the board itself is not its bootloader",
         {board, board, board, board},
         image,
         "",
         {},
         0,
         automatic("Pelorn") + ASK + RETRY + ASK + RETRY + ASK + RETRY + RELAUNCH + END,
         {},
         ""},
        {"flash tool cannot be started at any try",
         {board, loader, loader, loader},
         image,
         "",
         {{false, 2, ""}, {false, 2, ""}, {false, 2, ""}},
         0,
         automatic("Pelorn") + ASK + flashed + cannotStart(2) + ASK + flashed + cannotStart(2) + ASK +
             flashed + cannotStart(2) + END,
         {line, line, line},
         ""},
        {"flash tool starts at the second try",
         {board, loader, loader},
         image,
         "",
         {{false, 5, ""}},
         0,
         automatic("Pelorn") + ASK + flashed + cannotStart(5) + ASK + flashed + END,
         {line, line},
         ""},
        {"flash tool cannot start, then the bootloader is gone",
         {board, loader, {}, {}},
         image,
         "",
         {{false, 193, ""}},
         0,
         automatic("Pelorn") + ASK + flashed + cannotStart(193) + ASK + RETRY + ASK + RETRY + RELAUNCH + END,
         {line},
         ""},
        {"no bootloader, then the flash tool cannot start",
         {board, {}, {}, loader},
         image,
         "",
         {{false, 740, ""}},
         0,
         automatic("Pelorn") + ASK + RETRY + ASK + RETRY + ASK + flashed + cannotStart(740) + END,
         {line},
         ""},
        {"flash tool runs and fails: its own words, then the normal ending",
         {board, loader},
         image,
         "",
         {{true, 0, "Verify failed\n"}},
         0,
         automatic("Pelorn") + ASK + flashed + "Verify failed\n" + END,
         {line},
         ""},
    };
    for (const DialogueCase& row : rows) {
        checkDialogue(row);
    }
}

// The fake only adds up the requested delays, so the waiting time can be checked without the test
// taking three seconds.
TEST_CASE(bootloaderTriesWaitForTheRestart) {
    FakePlatform platform;
    // The board is followed by three empty scans, so all three tries are used: 3 times 1000 ms
    // gives the expected 3000.
    platform.scans = {{pelorn("COM3")}, {}, {}, {}};
    // Needed to get as far as the tries, since without a matching image the uploader never asks
    // for the reset.
    platform.entries = {{"Pelorn_1.bin"}};
    trosset::runUploader(platform);
    // One settling second after each of the three presses of Enter.
    CHECK_EQ(platform.sleptMilliseconds, 3000u);
}

// A folder that is unknown or cannot be listed is reported on the error stream, and the dialogue
// then continues as if no image had been found, with status 0.
TEST_CASE(folderProblems) {
    // A row type of its own, because DialogueCase has no fields for the program folder or a
    // failing listing.
    struct Row {
        const char* name;
        trosset::FolderResult folder;
        bool listingFails;
        std::string err;
    };
    const Row rows[] = {
        {"folder cannot be listed",
         {true, "C:\\Keldra\\Trosset", ""},
         true,
         "opendir() error: Access is denied.\n"},
        {"program folder unknown",
         {false, "", "The filename or extension is too long."},
         false,
         "opendir() error: The filename or extension is too long.\n"},
    };
    for (const Row& row : rows) {
        minitest::Context context(row.name);
        FakePlatform platform;
        // Board, bootloader and image are all present, so the folder problem is the only reason
        // left for not flashing.
        platform.scans = {{carvet("COM3")}, {bootloader("COM4")}};
        platform.entries = {{"Carvet_1.bin"}};
        platform.folder = row.folder;
        platform.listingFails = row.listingFails;
        // Set for both rows, but the fake returns it only when listingFails is true. The second
        // row must therefore show the text carried by its FolderResult.
        platform.listingError = "Access is denied.";
        CHECK_EQ(trosset::runUploader(platform), 0);
        CHECK_EQ(platform.out, automatic("Carvet") + noFile("Carvet") + END);
        CHECK_EQ(platform.err, row.err);
        CHECK(platform.runs.empty());
    }
}

// Uses '/' as separator and a tool name without .exe. The blank in the folder name shows the
// difference between the two forms: the vector carries plain paths, the command line carries
// quoted ones.
TEST_CASE(flashToolGetsAnArgumentVector) {
    FakePlatform platform;
    platform.separator = '/';
    platform.toolName = "bossac";
    platform.folder = {true, "/opt/keldra tools/trosset", ""};
    platform.scans = {{carvet("/dev/ttyACM0")}, {bootloader("/dev/ttyACM1")}};
    platform.entries = {{"Carvet_1.bin"}};
    trosset::runUploader(platform);
    CHECK_EQ(platform.runs.size(), 1u);
    // The size check above does not end the case, so runs[0] needs its own guard.
    if (platform.runs.size() == 1) {
        // Nine separate arguments with the program first. A path with a blank stays one element
        // and has no quotes, which would otherwise become part of the file name.
        const std::vector<std::string> expected = {
            "/opt/keldra tools/trosset/Bossac/1.9.1/bossac", "--port=/dev/ttyACM1", "-i", "-e", "-w", "-v",
            "/opt/keldra tools/trosset/Carvet_1.bin",        "--offset=0x2000",     "-R"};
        // CHECK instead of CHECK_EQ, because a vector has no operator<< with which show() could
        // print it.
        CHECK(platform.runs[0].arguments == expected);
        CHECK_EQ(platform.runs[0].commandLine,
                 std::string("\"/opt/keldra tools/trosset/Bossac/1.9.1/bossac\" "
                             "--port=/dev/ttyACM1 -i -e -w -v "
                             "\"/opt/keldra tools/trosset/Carvet_1.bin\" "
                             "--offset=0x2000 -R"));
    }
}

// Paths may have up to 259 characters. With 246 for the folder the image path is 246 + 13 = 259
// and fits; with 247 it is 260 and the image is treated as not found.
TEST_CASE(longPathsStayWithinTheirLimits) {
    struct Row {
        const char* name;
        std::size_t folderLength;
        bool imageFits;
    };
    // "\Pelorn_1.bin" adds 13 characters to the folder.
    const Row rows[] = {
        {"image path of exactly 259 characters", 246, true},
        {"image path one character too long", 247, false},
        {"folder at its 259-character limit", 259, false},
    };
    for (const Row& row : rows) {
        minitest::Context context(row.name);
        FakePlatform platform;
        // "C:\" supplies three characters and the filler the rest, so the folder has exactly
        // folderLength characters. A length below 3 would wrap around, as the type is unsigned.
        const std::string folder = "C:\\" + std::string(row.folderLength - 3, 'k');
        platform.folder = {true, folder, ""};
        // The port text has 22 characters and is cut to 19, so the fitting row combines the
        // longest image path with the longest port.
        platform.scans = {{pelorn("COM3")}, {bootloader("COM1234567890123456789")}};
        platform.entries = {{"Pelorn_1.bin"}};
        CHECK_EQ(trosset::runUploader(platform), 0);
        CHECK_EQ(platform.runs.size(), row.imageFits ? 1u : 0u);
        if (row.imageFits && platform.runs.size() == 1) {
            const std::string& line = platform.runs[0].commandLine;
            // For the row that fits, the line expected below has 592 characters: 272 for the
            // quoted tool path, 261 for the quoted image path and 59 for the options and blanks.
            CHECK(line.size() <= trosset::MAX_COMMAND_LINE_CHARS);
            CHECK_EQ(line, "\"" + folder +
                               "/Bossac/1.9.1/bossac.exe\" --port=COM1234567890123456 -i -e -w -v \"" +
                               folder + "\\Pelorn_1.bin\" --offset=0x2000 -R");
        } else {
            // An image path that is too long gives the same message as a missing image, with no
            // request for a reset. A fitting row that did not run exactly once also lands here and
            // adds a second failure to its report.
            CHECK_EQ(platform.out, automatic("Pelorn") + noFile("Pelorn") + END);
        }
    }
}

// The port is the first "COM" with its number, in parentheses or not; the match is case-sensitive,
// so "(com3)" gives nothing. In the row with two ports COM3 is taken and COM4 ignored.
TEST_CASE(portFromFriendlyName) {
    struct Row {
        const char* friendlyName;
        const char* port; // nullptr: not a COM port
    };
    const Row rows[] = {
        {"USB Serial Device (COM12)", "COM12"},
        {"Communications Port (COM1)", "COM1"},
        {"Bossa Program Port COM5", "COM5"},
        {"Adafruit (COM3) Port (COM4)", "COM3"},
        {"Printer Port (LPT1)", nullptr},
        {"usb serial device (com3)", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        minitest::Context context(row.friendlyName);
        // The trosset:: prefix is required, because the test case itself is a function with the
        // same name.
        const std::optional<std::string> port = trosset::portFromFriendlyName(row.friendlyName);
        CHECK_EQ(port.has_value(), row.port != nullptr);
        // Both sides are tested before they are read: after a mismatch in the check above one of
        // them may be empty or null.
        if (port && row.port) {
            CHECK_EQ(*port, std::string(row.port));
        }
    }
}

// Calls detectBoards() directly to check what the dialogue cannot show: the capacity limit, the
// cutting of long texts and the bytes behind them.
TEST_CASE(detectionFillsFixedRecords) {
    // Four of the five devices are known boards and the capacity is three. The unknown one in
    // front uses up no record, and Dwerin at the end finds no room.
    std::vector<SerialDevice> devices = {otherUsb("COM1"), pelorn("COM2"),
                                         sumbra("A-very-long-port-name-COM3"), carvet("COM4"),
                                         dwerin("COM5")};
    // A guard record after the capacity shows nothing is written past it.
    DetectedBoard records[4];
    // A non-zero fill makes untouched bytes recognisable. On zeroed memory the padding checks
    // below would pass even if nothing had been written.
    std::memset(records, 0x5A, sizeof(records));
    // Passes 3 as the capacity although the array has four records, which leaves records[3] as the
    // guard.
    const std::size_t count = trosset::detectBoards(devices, records, 3, trosset::KNOWN_KDR_BOARDS,
                                                    std::size(trosset::KNOWN_KDR_BOARDS));
    CHECK_EQ(count, 3u);
    CHECK_EQ(std::string(records[0].port), std::string("COM2"));
    CHECK_EQ(std::string(records[0].name), std::string("Pelorn"));
    // The 26-character port keeps its first 19 characters, and the record still counts as a found
    // board.
    CHECK_EQ(std::string(records[1].port), std::string("A-very-long-port-na"));
    CHECK_EQ(std::string(records[1].name), std::string("Sumbra"));
    CHECK_EQ(std::string(records[2].port), std::string("COM4"));
    CHECK_EQ(std::string(records[2].name), std::string("Carvet"));
    // Zero-padded to the end of each field.
    for (std::size_t i = 0; i < 3; ++i) {
        // Relies on the terminating zero that even a cut text must have; the length marks where
        // the padding has to begin.
        const std::size_t portLength = std::strlen(records[i].port);
        const std::size_t nameLength = std::strlen(records[i].name);
        // Checks the field from the terminator to its last byte. A terminator alone would leave
        // 0x5A bytes behind it and fail.
        CHECK(std::all_of(records[i].port + portLength, records[i].port + sizeof(records[i].port),
                          [](char c) { return c == 0; }));
        CHECK(std::all_of(records[i].name + nameLength, records[i].name + sizeof(records[i].name),
                          [](char c) { return c == 0; }));
    }
    // Read as unsigned char, which may inspect the bytes of any object, so padding inside the
    // record is covered as well.
    const unsigned char* guard = reinterpret_cast<const unsigned char*>(&records[3]);
    CHECK(std::all_of(guard, guard + sizeof(DetectedBoard), [](unsigned char b) { return b == 0x5A; }));

    // With no room the count is 0 although the devices match, so the result is the number of
    // records written, not the number of boards present.
    CHECK_EQ(trosset::detectBoards(devices, records, 0, trosset::KNOWN_KDR_BOARDS,
                                   std::size(trosset::KNOWN_KDR_BOARDS)),
             0u);
    CHECK_EQ(trosset::detectBoards({}, records, 3, trosset::KNOWN_KDR_BOARDS,
                                   std::size(trosset::KNOWN_KDR_BOARDS)),
             0u);
}

// Checks the quoting that lets a Windows program split its command line back into the same
// arguments. Backslashes are special only in front of a quote, so those inside a path stay single.
TEST_CASE(windowsArgumentQuoting) {
    struct Row {
        const char* argument;
        // Forces the quotes even where the text does not need them, as for the tool and image
        // paths. When false, the rows expect quotes for a blank, a quote character or an empty
        // text.
        bool always;
        const char* quoted;
    };
    // A trailing backslash is doubled, or it would escape the closing quote. Two backslashes
    // before a quote become five: four stand for the pair and the fifth escapes the quote. An
    // empty argument becomes a pair of quotes, as it would otherwise vanish from the line.
    const Row rows[] = {
        {"--port=COM5", false, "--port=COM5"},
        {"C:\\Keldra\\Trosset\\Pelorn_1.bin", true, "\"C:\\Keldra\\Trosset\\Pelorn_1.bin\""},
        {"--port=COM 5", false, "\"--port=COM 5\""},
        {"", false, "\"\""},
        {"say \"hi\"", false, "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", true, "\"C:\\dir\\\\\""},
        {"a\\\\\"b", false, "\"a\\\\\\\\\\\"b\""},
    };
    for (const Row& row : rows) {
        minitest::Context context(row.argument);
        CHECK_EQ(trosset::quoteWindowsArgument(row.argument, row.always), std::string(row.quoted));
    }
}

// Supplies main(), so it may appear only once in the test program. The cases above have registered
// themselves by the time it runs.
MINITEST_MAIN
