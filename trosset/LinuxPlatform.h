// The uploader on Linux: USB serial ports from sysfs, fork/execv for the flash tool.
#pragma once

#include "Platform.h"

#include <filesystem>

namespace trosset {

// USB serial ports under `sysRoot` (normally /sys), in natural name order, each
// with a Windows-style hardware identifier ("USB\VID_239A&PID_800A&REV_0100") so
// the same identity table serves both systems, and `devRoot`/<name> as port.
std::vector<SerialDevice> listUsbSerialPorts(const std::filesystem::path& sysRoot,
                                             const std::string& devRoot);

class LinuxPlatform : public Platform {
public:
    LinuxPlatform(std::filesystem::path sysRoot = "/sys", std::string devRoot = "/dev");

    std::vector<SerialDevice> serialDevices() override;
    FolderResult programFolder() override;
    ListingResult listFolder(const std::string& folder) override;
    bool isRegularFile(const std::string& path) override;
    char pathSeparator() const override { return '/'; }
    std::string flashToolName() const override { return "bossac"; }
    ProcessResult runAndWait(const std::vector<std::string>& arguments,
                             const std::string& commandLine) override;
    void sleepMilliseconds(unsigned milliseconds) override;
    void pause() override;
    int readChar() override;
    void print(std::string_view text) override;
    void printError(std::string_view text) override;

private:
    std::filesystem::path sysRoot_;
    std::string devRoot_;
};

} // namespace trosset
