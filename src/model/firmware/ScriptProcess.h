#pragma once
// The platform side of running the upload script: started in a process group
// of its own (POSIX) or a job object of its own (Windows), its standard output
// and error going to files, so that
//  - the script can be stopped together with every program it started (the
//    flash tool may outlive the script and still hold the bootloader's port);
//  - it can be left running when Ostrell ends: nothing of it depends on a
//    pipe or a handle Ostrell would take down with it.
// Plain C++ and the platform's own calls, no Qt: the Windows side builds with
// a bare MinGW compiler too.

#include <string>
#include <vector>

class ScriptProcess {
public:
    struct Launch {
        // POSIX: the program and its arguments, UTF-8 (no shell reads them).
        std::string program;
        std::vector<std::string> arguments;
        // Windows: the whole command line CreateProcess gets, UTF-8.
        std::string commandLine;
        // Files the standard output and error are written to (created anew).
        std::string outputPath;
        std::string errorPath;
    };

    ScriptProcess() = default;
    // Never stops anything: a process not stopped before is left running.
    ~ScriptProcess();
    ScriptProcess(const ScriptProcess&) = delete;
    ScriptProcess& operator=(const ScriptProcess&) = delete;

    // False with a description when the program could not be started.
    bool start(const Launch& launch, std::string& error);
    // True once the script itself has ended; its status is then known.
    bool finished();
    // Exit status of a script that ended normally; crashed() when a signal
    // (or a forced end) ended it.
    int exitCode() const { return exitCode_; }
    bool crashed() const { return crashed_; }
    // Whether any process of the group (job) is still running, the script
    // or a program it started.
    bool groupRunning() const;
    // Asks every process of the group to end (SIGTERM). Windows has no
    // such request for console programs without a console of ours: there it
    // ends them as kill() does.
    void terminateGroup();
    // Ends every process of the group at once (SIGKILL, TerminateJobObject).
    void killGroup();
    // Forgets the processes without stopping them: they run on after Ostrell.
    void leave();
    long long pid() const { return pid_; }

private:
    long long pid_ = 0;
    int exitCode_ = -1;
    bool crashed_ = false;
    bool finished_ = false;
    bool left_ = false;
#ifdef _WIN32
    void* job_ = nullptr;
    void* process_ = nullptr;
#endif
};
