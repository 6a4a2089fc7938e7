/*
 * Gives the program its Linux services: finding USB serial ports through sysfs, looking up files
 * and folders, running another program and talking to the console. Port identities are written in
 * the Windows hardware id form, built from the id files of the USB device above each tty. System
 * call failures come back as result values with an error text or errno code, not as exceptions.
 * Console output is flushed at once and input is read byte by byte without a buffer, which `pause`
 * relies on when it discards typed-ahead input.
 */
#include "LinuxPlatform.h"

#include "Uploader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace trosset {

namespace fs = std::filesystem;

namespace {

// A USB id file holds four hex digits; Windows writes them in upper case.
std::optional<std::string> readHexId(const fs::path& file) {
    // A missing or unreadable file needs no check of its own: the extraction below fails and gives
    // nullopt. Extraction also drops the newline after the digits.
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text.size() != 4 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return std::nullopt;
    }
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Vendor and product are both required, the revision is optional. Files holding 12ab, 00cd and
// 0100 give USB\VID_12AB&PID_00CD&REV_0100.
std::optional<std::string> usbIdentity(const fs::path& deviceDir) {
    const std::optional<std::string> vendor = readHexId(deviceDir / "idVendor");
    const std::optional<std::string> product = readHexId(deviceDir / "idProduct");
    if (!vendor || !product) {
        return std::nullopt;
    }
    std::string identity = "USB\\VID_" + *vendor + "&PID_" + *product;
    if (const std::optional<std::string> revision = readHexId(deviceDir / "bcdDevice")) {
        identity += "&REV_" + *revision;
    }
    return identity;
}

// Compares whole path components, so /system is not inside /sys. The root counts as inside itself.
bool isInside(const fs::path& path, const fs::path& root) {
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    (void)pathAt;
    return rootEnd == root.end();
}

// ttyACM2 before ttyACM10: names compare by their text, then by their trailing number.
bool naturalLess(const std::string& a, const std::string& b) {
    // The key is the text, the count of significant digits, then the digits. ttyACM2 gives
    // ("ttyACM", 1, "2") and ttyACM10 gives ("ttyACM", 2, "10"), so fewer digits sort first. No
    // number is converted, so a long one cannot overflow.
    auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) {
            --digits;
        }
        const std::string number = name.substr(digits);
        // Leading zeros do not count: 007 and 7 give the same key, and a number of only zeros
        // sorts before 1.
        const std::size_t significant = number.find_first_not_of('0');
        return std::make_tuple(name.substr(0, digits),
                               significant == std::string::npos ? 0 : number.size() - significant,
                               significant == std::string::npos ? std::string() : number.substr(significant));
    };
    return split(a) < split(b);
}

std::string errnoText(int code) {
    return std::strerror(code);
}

} // namespace

std::vector<SerialDevice> listUsbSerialPorts(const fs::path& sysRoot, const std::string& devRoot) {
    std::vector<SerialDevice> devices;
    std::error_code error;
    // Resolved once so that it can be compared with the resolved device paths below; a root
    // reached through a symlink would otherwise never match. A root that cannot be resolved gives
    // an empty list.
    const fs::path root = fs::canonical(sysRoot, error);
    if (error) {
        return devices;
    }
    const fs::path ttyClass = root / "class" / "tty";
    std::vector<std::string> names;
    // The error-code overloads keep this from throwing; an error ends the loop and the names read
    // so far are still used.
    for (fs::directory_iterator it(ttyClass, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so sorting is what keeps the port order steady between
    // calls.
    std::sort(names.begin(), names.end(), naturalLess);

    for (const std::string& name : names) {
        // Virtual terminals have no device link; on-board UARTs have one but no USB ids above it.
        fs::path dir = fs::canonical(ttyClass / name / "device", error);
        if (error) {
            continue;
        }
        // The link points at the USB interface (ttyACM) or the usb-serial port (ttyUSB);
        // the ids sit on the USB device a level or two above.
        while (isInside(dir, root) && dir != root) {
            // The nearest directory with ids wins. Without the break the climb would go on to the
            // hub or host controller, which have ids of their own, and list the port again.
            if (std::optional<std::string> identity = usbIdentity(dir)) {
                devices.push_back({*identity, devRoot + "/" + name});
                break;
            }
            dir = dir.parent_path();
        }
    }
    return devices;
}

LinuxPlatform::LinuxPlatform(fs::path sysRoot, std::string devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

std::vector<SerialDevice> LinuxPlatform::serialDevices() {
    return listUsbSerialPorts(sysRoot_, devRoot_);
}

FolderResult LinuxPlatform::programFolder() {
    FolderResult result;
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length < 0) {
        result.error = errnoText(errno);
        return result;
    }
    // readlink fills the buffer without telling whether it cut the path.
    if (static_cast<std::size_t>(length) >= sizeof(buffer)) {
        result.error = errnoText(ENAMETOOLONG);
        return result;
    }
    // readlink adds no terminating zero, so the length must be given.
    std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t separator = path.rfind('/');
    // Cuts off the file name but keeps the slash of the root: /opt/t/prog gives /opt/t, and /prog
    // gives / rather than an empty path.
    path.resize(separator == std::string::npos ? 0 : std::max<std::size_t>(separator, 1));
    if (path.size() > MAX_PATH_CHARS) {
        result.error = errnoText(ENAMETOOLONG);
        return result;
    }
    result.ok = true;
    result.path = path;
    return result;
}

// Names come in directory order and include "." and ".." as well as subfolders; `isRegularFile`
// can tell files apart, given the full path.
ListingResult LinuxPlatform::listFolder(const std::string& folder) {
    ListingResult result;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        result.error = errnoText(errno);
        return result;
    }
    // readdir returns null both at the end and on failure, and only errno tells the two apart, so
    // it has to be cleared first.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        result.names.emplace_back(entry->d_name);
    }
    // Saved before closedir, which may overwrite errno.
    const int code = errno;
    closedir(dir);
    result.ok = code == 0;
    if (!result.ok) {
        result.error = errnoText(code);
    }
    return result;
}

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// gives false.
bool LinuxPlatform::isRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Success means that the program was started and has ended; its own exit status is not passed on.
// A failure carries the errno of the step that failed.
ProcessResult LinuxPlatform::runAndWait(const std::vector<std::string>& arguments, const std::string&) {
    if (arguments.empty()) {
        return {false, static_cast<unsigned long>(EINVAL)};
    }
    // Built before fork: the child only calls execv and _exit.
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        storage.emplace_back(argument.begin(), argument.end());
        storage.back().push_back('\0');
    }
    // Pointers are taken only once `storage` is complete. `argv` borrows from it, so `storage`
    // must not change before execv.
    for (std::vector<char>& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The child reports a failed execv through this pipe; a successful one closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return {false, static_cast<unsigned long>(errno)};
    }
    // Puts our pending output ahead of anything the child prints.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        const int code = errno;
        close(report[0]);
        close(report[1]);
        return {false, static_cast<unsigned long>(code)};
    }
    if (child == 0) {
        close(report[0]);
        // execv does not search PATH, so the first argument has to be a path. It returns only on
        // failure.
        execv(argv[0], argv.data());
        const int code = errno;
        ssize_t ignored = write(report[1], &code, sizeof(code));
        (void)ignored;
        // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers, which in the
        // child are copies of the parent's.
        _exit(127);
    }
    // While the parent held its own write end, the read below would never see end of file after a
    // successful execv.
    close(report[1]);
    int execError = 0;
    ssize_t received;
    do {
        // Blocks until execv has succeeded, giving 0 bytes, or failed, giving a whole int.
        received = read(report[0], &execError, sizeof(execError));
    } while (received < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    // Also needed after a failed execv, since the child would otherwise stay behind as a zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (received == static_cast<ssize_t>(sizeof(execError))) {
        return {false, static_cast<unsigned long>(execError)};
    }
    return {true, 0};
}

void LinuxPlatform::sleepMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void LinuxPlatform::pause() {
    print("Press Enter to continue . . . ");
    // Forget what was typed ahead (the rest of the menu answer's line), as a console pause does.
    const bool terminal = isatty(STDIN_FILENO) != 0;
    // Only a terminal has an input queue to flush. From a pipe the pause consumes the text up to
    // the next newline instead.
    if (terminal) {
        tcflush(STDIN_FILENO, TCIFLUSH);
    }
    // Stopping at EOF as well keeps a closed standard input from looping forever.
    for (int c = readChar(); c != EOF && c != '\n'; c = readChar()) {
    }
    // A terminal echoes the Enter; from a pipe the next text would run on after the prompt.
    if (!terminal) {
        print("\n");
    }
}

int LinuxPlatform::readChar() {
    // Unbuffered, so nothing read ahead hides from the pause's flush.
    unsigned char c;
    ssize_t received;
    do {
        received = read(STDIN_FILENO, &c, 1);
    } while (received < 0 && errno == EINTR);
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be mistaken for EOF.
    return received == 1 ? c : EOF;
}

void LinuxPlatform::print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Prompts do not end in a newline and would otherwise stay in the buffer.
    std::fflush(stdout);
}

void LinuxPlatform::printError(std::string_view text) {
    // Standard output goes first, so that the two streams appear in the order they were written.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace trosset
