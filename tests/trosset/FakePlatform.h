// A scripted machine for the uploader's dialogue: the serial ports seen at each
// scan, the files next to the program, what the user types and how the flash
// tool starts. It records what the uploader prints and runs.
#pragma once

#include "Platform.h"
#include "Uploader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace trosset::testing {

struct FakeEntry {
    std::string name;
    bool isFile = true; // false for a folder
};

struct FakeRun {
    std::vector<std::string> arguments;
    std::string commandLine;
};

// How the fake flash tool behaves on one start.
struct FakeToolStart {
    bool starts = true;
    unsigned long errorCode = 0; // when it does not start
    std::string prints;          // what it writes to the console when it runs
};

class FakePlatform : public Platform {
public:
    // What serialDevices() returns at the first call, the second, ...; nothing after the last.
    std::vector<std::vector<SerialDevice>> scans;
    FolderResult folder{true, "C:\\Keldra\\Trosset", ""};
    std::vector<FakeEntry> entries;
    bool listingFails = false;
    std::string listingError;
    std::string input;
    // One per start of the flash tool; missing ones start fine.
    std::vector<FakeToolStart> toolStarts;
    char separator = '\\';
    std::string toolName = "bossac.exe";

    std::string out;
    std::string err;
    std::vector<FakeRun> runs;
    unsigned sleptMilliseconds = 0;

    // The device as the Windows layer reports it from its friendly name.
    static std::vector<SerialDevice> windowsDevice(const std::string& hardwareId,
                                                   const std::string& friendlyName) {
        if (std::optional<std::string> port = portFromFriendlyName(friendlyName)) {
            return {{hardwareId, *port}};
        }
        return {};
    }

    std::vector<SerialDevice> serialDevices() override {
        return scansDone_ < scans.size() ? scans[scansDone_++] : std::vector<SerialDevice>{};
    }

    FolderResult programFolder() override { return folder; }

    ListingResult listFolder(const std::string& path) override {
        if (listingFails || path != folder.path) {
            return {false, {}, listingFails ? listingError : "No such file or directory"};
        }
        ListingResult listing{true, {}, {}};
        for (const FakeEntry& entry : entries) {
            listing.names.push_back(entry.name);
        }
        return listing;
    }

    bool isRegularFile(const std::string& path) override {
        for (const FakeEntry& entry : entries) {
            if (entry.isFile && path == folder.path + separator + entry.name) {
                return true;
            }
        }
        return false;
    }

    char pathSeparator() const override { return separator; }
    std::string flashToolName() const override { return toolName; }

    ProcessResult runAndWait(const std::vector<std::string>& arguments,
                             const std::string& commandLine) override {
        const FakeToolStart start =
            runs.size() < toolStarts.size() ? toolStarts[runs.size()] : FakeToolStart{};
        runs.push_back({arguments, commandLine});
        if (!start.starts) {
            return {false, start.errorCode};
        }
        out += start.prints;
        return {true, 0};
    }

    void sleepMilliseconds(unsigned milliseconds) override { sleptMilliseconds += milliseconds; }
    void pause() override { out += "<pause>"; }
    int readChar() override {
        return inputRead_ < input.size() ? static_cast<unsigned char>(input[inputRead_++]) : EOF;
    }
    void print(std::string_view text) override { out += text; }
    void printError(std::string_view text) override { err += text; }

private:
    std::size_t scansDone_ = 0;
    std::size_t inputRead_ = 0;
};

} // namespace trosset::testing
