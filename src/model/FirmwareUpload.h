#pragma once
// Running the upload script: "UploadProgram.bat" on Windows (through
// cmd.exe), "UploadProgram.sh" elsewhere, with the bootloader's port and the
// image as its two arguments. Never through a command line a shell would
// read: on Windows every argument is quoted for cmd.exe and text that cmd.exe
// would expand inside quotes is refused.
//
// The script's output is read as it arrives: every line goes to the trace,
// the flash tool's percentages come out as progress, and the attempt counts
// only when a line says "Verify successful".

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace FirmwareUpload {

enum class Platform { Windows, Posix };
Platform currentPlatform();

// "UploadProgram.bat" or "UploadProgram.sh".
QString scriptName(Platform platform = currentPlatform());

struct Command {
    QString program;
    QStringList arguments;   // Posix: the script's arguments
    QString nativeArguments; // Windows: cmd.exe's whole command line after its name
};

// Throws std::invalid_argument for an argument cmd.exe cannot be given safely
// (a double quote, a percent sign, a control character).
Command command(Platform platform, const QString& script, const QString& port, const QString& image);

enum class Phase { Unknown, Writing, Verifying };

struct Progress {
    Phase phase = Phase::Unknown;
    int percent = 0;
    bool operator==(const Progress& o) const { return phase == o.phase && percent == o.percent; }
    bool operator!=(const Progress& o) const { return !(*this == o); }
};

// The flash tool's progress, line by line: "Write 1234 bytes to flash" and
// "Verify 1234 bytes of flash" start a phase, "[=====     ] 45% (120/266
// pages)" gives its percentage.
class ProgressReader {
public:
    std::optional<Progress> feed(const QString& line);

private:
    Phase phase_ = Phase::Unknown;
};

// Output bytes cut into lines at "\n" or "\r" (the tool redraws its progress
// bar with "\r"); a line longer than the cap is cut there.
class LineSplitter {
public:
    static constexpr int MAX_LINE = 4096;
    QStringList feed(const QByteArray& bytes);
    QStringList finish();

private:
    QByteArray pending_;
};

inline const QString VERIFY_SUCCESSFUL = QStringLiteral("Verify successful");

struct Outcome {
    enum Kind { Success, StartFailed, ExitFailed, NotVerified, TimedOut, Cancelled };
    Kind kind = StartFailed;
    QString description; // why, for the console
    bool succeeded() const { return kind == Success; }
};

struct Watchers {
    std::function<void(const QString& line)> line;          // standard output and error, as they come
    std::function<void(const Progress& progress)> progress; // each new percentage
    const std::atomic<bool>* cancel = nullptr;              // stops the script when set
};

// Runs the script on the calling thread until it ends, the time limit has
// passed (the script is then stopped) or cancel is set.
Outcome run(const Command& command, int timeLimitMs, const Watchers& watchers);

} // namespace FirmwareUpload
