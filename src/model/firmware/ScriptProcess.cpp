/*
 * Starts one program with its standard output and error going to files, then lets the caller watch
 * it and stop it together with the programs it started. The Windows half holds a job and a process
 * handle, the POSIX half only the pid, which is also the process group's id. After start() the
 * caller polls finished(), which fetches the exit status, and groupRunning(), which looks at the
 * whole group; neither waits. After leave() the stopping calls no longer reach the processes.
 */
#include "model/firmware/ScriptProcess.h"

#ifdef _WIN32

#include <windows.h>

namespace {
// The first call only measures, the second converts. The byte count is passed, so no terminating
// zero is counted. Empty text returns early because the API treats a length of zero as an error.
std::wstring wide(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

std::string lastError(const char* what) {
    return std::string(what) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

// The TRUE makes the handle inheritable, without which the script could not use it. The share
// flags let the file be read elsewhere while the script still writes to it.
HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

ScriptProcess::~ScriptProcess() {
    // The job has no kill-on-close limit: closing the handles stops nothing.
    if (process_)
        CloseHandle(process_);
    if (job_)
        CloseHandle(job_);
}

bool ScriptProcess::start(const Launch& launch, std::string& error) {
    // Input from NUL gives end of file at once, so a script that asks for input does not hang.
    HANDLE in = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritableFile(wide(launch.outputPath), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritableFile(wide(launch.errorPath), GENERIC_WRITE, CREATE_ALWAYS);
    auto closeFiles = [&] {
        for (HANDLE h : {in, out, err})
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
    };
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        error = lastError("opening the output files");
        closeFiles();
        return false;
    }
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (!job_) {
        error = lastError("CreateJobObject");
        closeFiles();
        return false;
    }
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line's buffer, so it gets a writable copy.
    std::wstring line = wide(launch.commandLine);
    // Suspended until it is in the job, so that nothing it starts escapes it.
    const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP,
                                        nullptr, nullptr, &si, &pi);
    // A script that started has inherited its own copies, so ours are closed in either case.
    closeFiles();
    if (!started) {
        error = lastError("CreateProcess");
        return false;
    }
    // On failure the process is ended while still suspended, before it has run any of its code.
    if (!AssignProcessToJobObject(job_, pi.hProcess)) {
        error = lastError("AssignProcessToJobObject");
        TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return false;
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    return true;
}

bool ScriptProcess::finished() {
    if (finished_ || !process_)
        return finished_;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
        return false;
    // The unsigned code is kept as an int: 0xC0000005 becomes -1073741819.
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    exitCode_ = static_cast<int>(code);
    finished_ = true;
    return true;
}

// Can stay true after finished(), when a program the script started outlives it.
bool ScriptProcess::groupRunning() const {
    if (!job_ || left_)
        return false;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr))
        return false;
    return info.ActiveProcesses > 0;
}

void ScriptProcess::terminateGroup() {
    killGroup();
}

void ScriptProcess::killGroup() {
    if (job_ && !left_) {
        // 1 can also be an ordinary exit code, so crashed_ records the forced end.
        TerminateJobObject(job_, 1);
        crashed_ = true;
    }
}

void ScriptProcess::leave() {
    left_ = true;
    if (process_)
        CloseHandle(process_);
    if (job_)
        CloseHandle(job_);
    // Cleared so that the destructor does not close the handles a second time.
    process_ = nullptr;
    job_ = nullptr;
}

#else

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// The spawn's own pieces, released whatever happens.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};
} // namespace

ScriptProcess::~ScriptProcess() = default;

bool ScriptProcess::start(const Launch& launch, std::string& error) {
    SpawnSetup setup;
    const int mode = O_WRONLY | O_CREAT | O_TRUNC;
    // These opens happen in the child: a failure may come back as posix_spawn's error or as exit
    // status 127.
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, launch.outputPath.c_str(), mode, 0600);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, launch.errorPath.c_str(), mode, 0600);
    // A group of its own (its id is the script's pid), the usual signal
    // dispositions whatever this program set for itself, nothing blocked.
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal this program ignores would otherwise stay ignored in the script after exec.
    for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The pointers lead into launch's strings, which outlive the call; the null ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(launch.program.c_str()));
    for (const std::string& a : launch.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, launch.program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    // The error is the return value, not errno. pid_ stays 0, which keeps the other methods from
    // signalling anything.
    if (rc != 0) {
        error = launch.program + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    return true;
}

bool ScriptProcess::finished() {
    if (finished_ || pid_ <= 0 || left_)
        return finished_;
    int status = 0;
    const pid_t r = waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR))
        return false;
    // The child is reaped or gone by now, so later calls must return before waitpid.
    finished_ = true;
    if (r < 0) {
        // Reaped elsewhere: its status is lost.
        crashed_ = true;
    } else if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
    } else {
        crashed_ = true;
    }
    return true;
}

bool ScriptProcess::groupRunning() const {
    if (pid_ <= 0 || left_)
        return false;
    // Signal 0 only tests whether the group exists, and EPERM means that it does. The ended script
    // still counts until finished() has reaped it, so poll that first.
    return kill(-static_cast<pid_t>(pid_), 0) == 0 || errno == EPERM;
}

void ScriptProcess::terminateGroup() {
    // Never with pid 0: that would be this program's own group.
    if (pid_ > 0 && !left_)
        kill(-static_cast<pid_t>(pid_), SIGTERM);
}

void ScriptProcess::killGroup() {
    if (pid_ > 0 && !left_)
        kill(-static_cast<pid_t>(pid_), SIGKILL);
}

void ScriptProcess::leave() {
    left_ = true;
}

#endif
