// A Windows program, built with MinGW for the upload tests under wine: runs
// one command line through the upload's own Windows process code (a job
// object, output to files), exactly as the program would start the script.
//   scriptRun.exe COMMAND_LINE_FILE OUTPUT_FILE ERROR_FILE TIME_LIMIT_MS
// The command line file holds the UTF-8 line. Exit status: the script's;
// 124 when the time limit ended its job; 125 when it could not start.
#include "model/firmware/ScriptProcess.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: scriptRun COMMAND_LINE_FILE OUTPUT_FILE ERROR_FILE TIME_LIMIT_MS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    ScriptProcess::Launch launch;
    launch.commandLine.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    launch.outputPath = argv[2];
    launch.errorPath = argv[3];
    const long limit = std::strtol(argv[4], nullptr, 10);
    ScriptProcess process;
    std::string error;
    if (!process.start(launch, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 125;
    }
    const DWORD startedAt = GetTickCount();
    while (!process.finished()) {
        if (static_cast<long>(GetTickCount() - startedAt) > limit) {
            process.killGroup();
            while (!process.finished())
                Sleep(10);
            return 124;
        }
        Sleep(20);
    }
    return process.exitCode();
}
