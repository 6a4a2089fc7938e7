#include "WindowsPlatform.h"

#include "Uploader.h"

#include <windows.h>

#include <setupapi.h>

#include <cstdio>
#include <cstdlib>

namespace trosset {

namespace {

// The "Ports (COM & LPT)" device setup class.
const GUID PORTS_CLASS = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr DWORD PROPERTY_BUFFER_SIZE = 256;
// Room for a long executable path: the folder is checked against its own limit afterwards.
constexpr DWORD MODULE_PATH_BUFFER_SIZE = 1024;

// Text of a device property; for a multi-string (the hardware identifiers) the first string.
bool readProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, std::string& text) {
    BYTE buffer[PROPERTY_BUFFER_SIZE] = {};
    if (!SetupDiGetDeviceRegistryPropertyA(set, device, property, nullptr, buffer, sizeof(buffer), nullptr)) {
        return false;
    }
    // A value that fills the buffer exactly carries no terminator of its own.
    buffer[sizeof(buffer) - 1] = 0;
    text = reinterpret_cast<const char*>(buffer);
    return true;
}

std::string systemMessage(DWORD code) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  0, buffer, sizeof(buffer), nullptr);
    if (length == 0) {
        return "system error " + std::to_string(code);
    }
    while (length > 0 &&
           (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' || buffer[length - 1] == ' ')) {
        --length;
    }
    return std::string(buffer, length);
}

} // namespace

std::vector<SerialDevice> WindowsPlatform::serialDevices() {
    std::vector<SerialDevice> devices;
    HDEVINFO set = SetupDiGetClassDevsA(&PORTS_CLASS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return devices;
    }
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        std::string hardwareId;
        std::string friendlyName;
        if (!readProperty(set, &device, SPDRP_HARDWAREID, hardwareId) ||
            !readProperty(set, &device, SPDRP_FRIENDLYNAME, friendlyName)) {
            continue;
        }
        if (std::optional<std::string> port = portFromFriendlyName(friendlyName)) {
            devices.push_back({hardwareId, *port});
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return devices;
}

FolderResult WindowsPlatform::programFolder() {
    FolderResult result;
    char buffer[MODULE_PATH_BUFFER_SIZE];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    if (length == 0) {
        result.error = systemMessage(GetLastError());
        return result;
    }
    // A full buffer means the path was cut; a cut path names the wrong folder.
    if (length >= sizeof(buffer)) {
        result.error = systemMessage(ERROR_FILENAME_EXCED_RANGE);
        return result;
    }
    std::string path(buffer, length);
    const std::size_t separator = path.rfind('\\');
    path.resize(separator == std::string::npos ? 0 : separator);
    if (path.size() > MAX_PATH_CHARS) {
        result.error = systemMessage(ERROR_FILENAME_EXCED_RANGE);
        return result;
    }
    result.ok = true;
    result.path = path;
    return result;
}

ListingResult WindowsPlatform::listFolder(const std::string& folder) {
    ListingResult result;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // An existing folder with no entries at all (a drive root) is not an error.
        result.ok = code == ERROR_FILE_NOT_FOUND;
        if (!result.ok) {
            result.error = systemMessage(code);
        }
        return result;
    }
    do {
        result.names.emplace_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    const DWORD code = GetLastError();
    FindClose(search);
    result.ok = code == ERROR_NO_MORE_FILES;
    if (!result.ok) {
        result.error = systemMessage(code);
    }
    return result;
}

bool WindowsPlatform::isRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

ProcessResult WindowsPlatform::runAndWait(const std::vector<std::string>&, const std::string& commandLine) {
    // CreateProcessA may write into the command line, so it gets a buffer of its own.
    char line[MAX_COMMAND_LINE_CHARS + 1] = {};
    commandLine.copy(line, MAX_COMMAND_LINE_CHARS);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::fflush(stdout);
    std::fflush(stderr);
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return {false, GetLastError()};
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return {true, 0};
}

void WindowsPlatform::sleepMilliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

void WindowsPlatform::pause() {
    std::fflush(stdout);
    std::fflush(stderr);
    // A fixed command: the interpreter's own prompt and wait-for-a-key.
    (void)std::system("pause");
}

int WindowsPlatform::readChar() {
    return std::getchar();
}

void WindowsPlatform::print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WindowsPlatform::printError(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace trosset
