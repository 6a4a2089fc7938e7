// The uploader on Windows: SetupAPI for the ports, Win32 for files and processes.
#pragma once

#include "Platform.h"

namespace trosset {

// Keeps no data members: each query asks Windows again, so serialDevices sees ports that appeared
// since the last call.
class WindowsPlatform : public Platform {
public:
    std::vector<SerialDevice> serialDevices() override;
    FolderResult programFolder() override;
    ListingResult listFolder(const std::string& folder) override;
    bool isRegularFile(const std::string& path) override;
    char pathSeparator() const override { return '\\'; }
    std::string flashToolName() const override { return "bossac.exe"; }
    // Ignores the argument vector and starts the process from commandLine alone, so quoting must
    // already be done. At most MAX_COMMAND_LINE_CHARS characters are passed on.
    ProcessResult runAndWait(const std::vector<std::string>& arguments,
                             const std::string& commandLine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    void pause() override;
    int readChar() override;
    void print(std::string_view text) override;
    void printError(std::string_view text) override;
};

} // namespace trosset
