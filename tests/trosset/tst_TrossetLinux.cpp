// The Linux layer on things made for the test: a sysfs tree in a temporary
// folder, a small script standing in for the flash tool, a pipe as stdin.
#include "LinuxPlatform.h"
#include "MiniTest.h"
#include "Uploader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using trosset::LinuxPlatform;
using trosset::SerialDevice;

namespace {

// Owns one scratch folder: the constructor creates it and the destructor deletes it with its
// content. The tests that use it declare it first, so it outlives the other locals of the test.
// Copying is deleted because two owners would each remove the same folder.
class TempDir {
public:
    TempDir() {
        // Under the build folder: a shared /tmp may be mounted noexec, and the fake flash tool must run.
        std::string pattern = (fs::path(TROSSET_TEST_SCRATCH_DIR) / "trosset-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. If it
        // fails, path_ stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Makes missing parent folders first and replaces a file that is already there. The stream is a
// temporary, closed at the end of the statement, so a script written here is no longer open for
// writing when it is started.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A relative link, the way sysfs makes them.
void link(const fs::path& at, const fs::path& target) {
    fs::create_directories(at.parent_path());
    // The kernel resolves a relative link from the folder that holds it, so the target is
    // expressed from at's parent: sys/class/tty/ttyACM0 gets "../../devices/pci0000:00/..." and
    // not a path from the working directory.
    fs::create_directory_symlink(fs::relative(target, at.parent_path()), at);
}

// Each id is a small file ending in a newline, as sysfs gives it, so the reader has to strip that.
// A null revision leaves bcdDevice out altogether, which is not the same as an empty file.
void usbDevice(const fs::path& dir, const char* vendor, const char* product, const char* revision) {
    writeFile(dir / "idVendor", std::string(vendor) + "\n");
    writeFile(dir / "idProduct", std::string(product) + "\n");
    if (revision != nullptr) {
        writeFile(dir / "bcdDevice", std::string(revision) + "\n");
    }
}

// /sys/class/tty/<name> -> the tty's own folder, whose "device" link points at `device`.
void tty(const fs::path& sys, const std::string& name, const fs::path& ttyDir, const fs::path& device) {
    fs::create_directories(ttyDir);
    writeFile(ttyDir / "dev", "166:0\n");
    // An empty device path means a tty without hardware: its folder exists, but the "device" link
    // is left out.
    if (!device.empty()) {
        link(ttyDir / "device", device);
    }
    link(sys / "class" / "tty" / name, ttyDir);
}

// A sysfs tree with what a technician's laptop may show.
fs::path makeSysfs(const fs::path& root) {
    const fs::path sys = root / "sys";
    const fs::path usb = sys / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1";

    // CDC-ACM board: ids on the USB device, the link on its interface; hex in lower case.
    usbDevice(usb / "1-1", "239a", "800c", "0100");
    // The "device" link ends at the interface 1-1:1.0, which has no id files; they are one level
    // up, in 1-1.
    tty(sys, "ttyACM0", usb / "1-1" / "1-1:1.0" / "tty" / "ttyACM0", usb / "1-1" / "1-1:1.0");
    // Without bcdDevice the identity just has no revision.
    usbDevice(usb / "1-3", "239A", "800A", nullptr);
    tty(sys, "ttyACM2", usb / "1-3" / "1-3:1.0" / "tty" / "ttyACM2", usb / "1-3" / "1-3:1.0");
    // Unreadable ids: not listed.
    usbDevice(usb / "1-4", "zz", "800a", "0100");
    tty(sys, "ttyACM3", usb / "1-4" / "1-4:1.0" / "tty" / "ttyACM3", usb / "1-4" / "1-4:1.0");
    usbDevice(usb / "1-5", "2341", "004d", "0200");
    // Number 10 next to 2 makes text order and number order differ, which the expected list relies
    // on.
    tty(sys, "ttyACM10", usb / "1-5" / "1-5:1.0" / "tty" / "ttyACM10", usb / "1-5" / "1-5:1.0");
    // usb-serial adapter: the link points at the port, one level further down.
    usbDevice(usb / "1-2", "0403", "6001", "0600");
    // Here the link ends at the port folder, so the ids are two levels up: ttyUSB0, then 1-2:1.0,
    // then 1-2.
    tty(sys, "ttyUSB0", usb / "1-2" / "1-2:1.0" / "ttyUSB0" / "tty" / "ttyUSB0",
        usb / "1-2" / "1-2:1.0" / "ttyUSB0");
    // On-board UART: a device, but no USB above it.
    fs::create_directories(sys / "devices" / "platform" / "serial8250");
    // No folder between serial8250 and the root holds an idVendor, so a search upwards finds
    // nothing.
    tty(sys, "ttyS0", sys / "devices" / "platform" / "serial8250" / "tty" / "ttyS0",
        sys / "devices" / "platform" / "serial8250");
    // Virtual terminal: no device at all.
    tty(sys, "tty0", sys / "devices" / "virtual" / "tty" / "tty0", {});
    return sys;
}

// A file that cannot be opened gives an empty string, so a script that never wrote its output
// shows up as a mismatch.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_CASE(usbSerialPortsFromSysfs) {
    TempDir temp;
    const fs::path sys = makeSysfs(temp.path());
    const std::vector<SerialDevice> devices = trosset::listUsbSerialPorts(sys, "/dev");
    // Both the content and the order count. ttyACM10 comes after ttyACM2, although plain text
    // order would put "10" first. ttyACM3, ttyS0 and tty0 must be absent, and ids written as 239a
    // must come out as 239A.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"USB\\VID_239A&PID_800C&REV_0100", "/dev/ttyACM0"},
        {"USB\\VID_239A&PID_800A", "/dev/ttyACM2"},
        {"USB\\VID_2341&PID_004D&REV_0200", "/dev/ttyACM10"},
        {"USB\\VID_0403&PID_6001&REV_0600", "/dev/ttyUSB0"},
    };
    CHECK_EQ(devices.size(), expected.size());
    // Bounded by both lists, so a wrong count does not index past the end of the shorter one.
    for (std::size_t i = 0; i < devices.size() && i < expected.size(); ++i) {
        minitest::Context context(expected[i].second);
        CHECK_EQ(devices[i].hardwareId, expected[i].first);
        CHECK_EQ(devices[i].port, expected[i].second);
    }
}

TEST_CASE(sysfsIdentitiesMatchTheBoardTables) {
    TempDir temp;
    const std::vector<SerialDevice> devices = trosset::listUsbSerialPorts(makeSysfs(temp.path()), "/dev");
    // Both detectBoards calls fill this array from index 0, so the records of the first call must
    // be checked before the second one overwrites them.
    trosset::DetectedBoard records[trosset::MAX_DETECTED];
    CHECK_EQ(trosset::detectBoards(devices, records, trosset::MAX_DETECTED, trosset::KNOWN_KDR_BOARDS,
                                   std::size(trosset::KNOWN_KDR_BOARDS)),
             2u);
    CHECK_EQ(std::string(records[0].name) + " " + records[0].port, std::string("Pelorn /dev/ttyACM0"));
    CHECK_EQ(std::string(records[1].name) + " " + records[1].port, std::string("Sumbra /dev/ttyACM2"));
    // The same four devices against another table: only 2341:004D on ttyACM10 matches, while the
    // FTDI-style adapter 0403:6001 matches neither table.
    CHECK_EQ(trosset::detectBoards(devices, records, trosset::MAX_DETECTED, trosset::KNOWN_BOOTLOADERS,
                                   std::size(trosset::KNOWN_BOOTLOADERS)),
             1u);
    CHECK_EQ(std::string(records[0].port), std::string("/dev/ttyACM10"));
}

TEST_CASE(noSysfsMeansNoPorts) {
    TempDir temp;
    // Two cases that must both give an empty list: the root itself is missing, and the root exists
    // but has no class/tty in it.
    CHECK(trosset::listUsbSerialPorts(temp.path() / "missing", "/dev").empty());
    fs::create_directories(temp.path() / "sys");
    CHECK(trosset::listUsbSerialPorts(temp.path() / "sys", "/dev").empty());
}

TEST_CASE(flashToolGetsItsArgumentsWithoutAShell) {
    TempDir temp;
    const fs::path tool = temp.path() / "Bossac" / "1.9.1" / "bossac";
    // The script writes each argument it received on a line of its own to args.txt beside itself,
    // then exits with 3.
    writeFile(tool, "#!/bin/sh\n"
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
                    "exit 3\n");
    fs::permissions(tool, fs::perms::owner_all);

    LinuxPlatform platform;
    // The first element is the program to start; "$@" leaves it out, so the expected text begins
    // at --port. The others hold spaces, a semicolon, a command substitution and quotes, which a
    // shell would split, run or strip.
    const std::vector<std::string> arguments = {
        tool.string(),    "--port=/dev/ttyACM1", "-i",         "/media/usb stick/Pelorn_1.bin",
        "x; touch pwned", "$(touch pwned)",      "\"quoted\"", "--offset=0x2000"};
    // The tool's exit status is not the uploader's business: a run that fails still started.
    const trosset::ProcessResult result = platform.runAndWait(arguments, "not used on Linux");
    CHECK(result.started);
    CHECK_EQ(readAll(tool.parent_path() / "args.txt"),
             std::string("--port=/dev/ttyACM1\n-i\n"
                         "/media/usb stick/Pelorn_1.bin\n"
                         "x; touch pwned\n$(touch pwned)\n\"quoted\"\n"
                         "--offset=0x2000\n"));
    // A shell running the touch would leave its file in its working directory, so both the tool's
    // folder and the test's own are searched.
    CHECK(!fs::exists(tool.parent_path() / "pwned"));
    CHECK(!fs::exists("pwned"));
}

TEST_CASE(flashToolThatCannotStart) {
    TempDir temp;
    const fs::path notExecutable = temp.path() / "bossac";
    writeFile(notExecutable, "#!/bin/sh\n");
    // With no execute bit set for anyone, exec fails with EACCES even for root.
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
    struct Row {
        const char* name;
        std::string path;
        int errorCode;
    };
    // ENOENT and EACCES arise when the program is executed, so the platform has to carry that
    // errno back to the caller.
    const Row rows[] = {
        {"missing tool", (temp.path() / "Bossac" / "bossac").string(), ENOENT},
        {"tool without execute permission", notExecutable.string(), EACCES},
    };
    LinuxPlatform platform;
    for (const Row& row : rows) {
        minitest::Context context(row.name);
        const trosset::ProcessResult result = platform.runAndWait({row.path, "-R"}, "");
        CHECK(!result.started);
        CHECK_EQ(result.errorCode, static_cast<unsigned long>(row.errorCode));
    }
}

TEST_CASE(folderAndFiles) {
    TempDir temp;
    writeFile(temp.path() / "Pelorn_1.bin", "image");
    // A folder named like an image: listFolder must return it, and isRegularFile must then turn it
    // down.
    fs::create_directories(temp.path() / "Sumbra_x.bin");
    LinuxPlatform platform;

    const trosset::FolderResult folder = platform.programFolder();
    CHECK(folder.ok);
    // The test binary serves as the known file in the program folder, so renaming the executable
    // breaks this check. The slash added here is the separator.
    CHECK(platform.isRegularFile(folder.path + "/tst_TrossetLinux"));

    const trosset::ListingResult listing = platform.listFolder(temp.path().string());
    CHECK(listing.ok);
    // Counting each name keeps the check independent of the order in which the folder is read.
    CHECK_EQ(std::count(listing.names.begin(), listing.names.end(), "Pelorn_1.bin"), 1);
    CHECK_EQ(std::count(listing.names.begin(), listing.names.end(), "Sumbra_x.bin"), 1);

    const trosset::ListingResult missing = platform.listFolder((temp.path() / "missing").string());
    CHECK(!missing.ok);
    CHECK_EQ(missing.error, std::string(std::strerror(ENOENT)));

    CHECK(platform.isRegularFile((temp.path() / "Pelorn_1.bin").string()));
    CHECK(!platform.isRegularFile((temp.path() / "Sumbra_x.bin").string()));
    CHECK(!platform.isRegularFile((temp.path() / "missing.bin").string()));
    // A character device exists and can be opened, yet is not a regular file.
    CHECK(!platform.isRegularFile("/dev/null"));
}

TEST_CASE(pauseWaitsForOneLine) {
    int pipeEnds[2];
    CHECK(pipe(pipeEnds) == 0);
    const std::string typed = "abc\nrest";
    // Eight bytes fit in the pipe's buffer, so the write finishes although nobody is reading yet.
    CHECK(write(pipeEnds[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size()));
    // With the last write end closed, the reader gets end of file after "rest"; otherwise the loop
    // below would wait forever.
    close(pipeEnds[1]);
    // Keeps the real stdin under another descriptor so that it can be put back after the test.
    const int savedStdin = dup(STDIN_FILENO);
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);

    LinuxPlatform platform;
    platform.pause();
    std::string left;
    // The first pause must consume exactly "abc" and its newline, which leaves "rest" for this
    // loop. The character stays an int until it has been compared with EOF.
    for (int c = platform.readChar(); c != EOF; c = platform.readChar()) {
        left += static_cast<char>(c);
    }
    // Once the input is gone the pause returns at once instead of hanging.
    platform.pause();

    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    CHECK_EQ(left, std::string("rest"));
}

MINITEST_MAIN
