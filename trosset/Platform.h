// The few system services the uploader needs. The dialogue itself lives in
// Uploader.cpp and only talks to this interface, so it runs the same on
// Windows, on Linux and against the fake used by the tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trosset {

// One serial port seen by the system, with the USB identity it was announced with.
struct SerialDevice {
    // First string of the device's hardware identifier, e.g. "USB\VID_239A&PID_800A&REV_0100".
    std::string hardwareId;
    // The text the flash tool takes after --port= ("COM12", "/dev/ttyACM0").
    std::string port;
};

// The outcome of asking for the program folder or for a folder listing.
struct FolderResult {
    bool ok = false;
    std::string path;  // the folder, without trailing separator
    std::string error; // the system's reason when !ok
};

struct ListingResult {
    bool ok = false;
    std::vector<std::string> names; // entry names in the system's listing order
    std::string error;              // the system's reason when !ok
};

struct ProcessResult {
    bool started = false;
    unsigned long errorCode = 0; // the system's code when the process could not be started
};

class Platform {
public:
    virtual ~Platform() = default;

    // Present serial ports in enumeration order; empty when enumeration fails.
    virtual std::vector<SerialDevice> serialDevices() = 0;

    virtual FolderResult programFolder() = 0;
    virtual ListingResult listFolder(const std::string& folder) = 0;
    // True for an ordinary file; false for folders, devices and missing paths.
    virtual bool isRegularFile(const std::string& path) = 0;

    // Separator put between the program folder and an image name.
    virtual char pathSeparator() const = 0;
    // File name of the flash tool inside Bossac/1.9.1.
    virtual std::string flashToolName() const = 0;

    // Starts the flash tool and waits for it to end. `arguments` is the argument vector,
    // `commandLine` the same quoted as one line (what Windows wants).
    virtual ProcessResult runAndWait(const std::vector<std::string>& arguments,
                                     const std::string& commandLine) = 0;

    virtual void sleepMilliseconds(unsigned milliseconds) = 0;
    // Waits for the user, printing the system's own prompt.
    virtual void pause() = 0;
    // Next character of standard input, or EOF.
    virtual int readChar() = 0;

    virtual void print(std::string_view text) = 0;
    virtual void printError(std::string_view text) = 0;
};

} // namespace trosset
