#pragma once
// Running the upload script: "UploadProgram.bat" on Windows (through
// cmd.exe), "UploadProgram.sh" elsewhere, with the bootloader's port and the
// image as its two arguments. Never through a command line a shell would
// read: on Windows every argument is quoted for cmd.exe and text that cmd.exe
// would expand inside quotes is refused. The script runs in a process group
// of its own (a job object on Windows), so that it is stopped together with
// the flash tool it starts.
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

// Windows: the command line the script is started with, cmd.exe's quoted
// path first.
QString windowsCommandLine(const Command& command);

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

// Everything the page takes from the script's output, as a pure reader: the
// lines to trace, the progress to show, and whether the standard output said
// "Verify successful". The phrase is looked for in the byte stream itself,
// the last bytes of each piece kept over to the next, so a chunk boundary or
// the cut of an overlong line does not hide it.
class OutputReader {
public:
    struct Read {
        QStringList lines;        // in arrival order, output and error alike
        QList<Progress> progress; // each change of percentage or phase
    };
    Read feedOutput(const QByteArray& bytes);
    Read feedError(const QByteArray& bytes);
    // What is left without a line end once the script has ended.
    Read finish();
    bool verified() const { return verified_; }

private:
    void takeOutputLines(const QStringList& lines, Read& read);

    LineSplitter out_;
    LineSplitter err_;
    ProgressReader progress_;
    std::optional<Progress> shown_;
    QByteArray tail_; // the last bytes of the output, phrase length less one
    bool verified_ = false;
};

struct Outcome {
    enum Kind { Success, StartFailed, ExitFailed, NotVerified, TimedOut, TooMuchOutput, LeftRunning };
    Kind kind = StartFailed;
    QString description; // why, for the console
    bool succeeded() const { return kind == Success; }
};

struct Watchers {
    std::function<void(const QString& line)> line;          // standard output and error, as they come
    std::function<void(const Progress& progress)> progress; // each new percentage
    // When set, run() returns at its next look and leaves the script and the
    // programs it started running: the program is closing, and a flash write
    // cut midway is worse for the board than one left to finish.
    const std::atomic<bool>* leave = nullptr;
};

// After the time limit the script's whole process group (job object on
// Windows) is asked to end, then ended by force after this grace.
constexpr int STOP_GRACE_MS = 3000;
// More output than this and the script is stopped as a runaway.
constexpr qint64 OUTPUT_LIMIT_BYTES = 64LL * 1024 * 1024;

// Runs the script on the calling thread until it ends, the time limit has
// passed (the script and every program it started are then stopped) or
// leave is set (they are then left running; the description says where
// their output goes on). A script that ends while programs it started still
// run has them stopped too: the outcome is known, and a flash tool left
// holding the bootloader's port would spoil the next try.
Outcome run(const Command& command, int timeLimitMs, const Watchers& watchers);

} // namespace FirmwareUpload
