// board-simulator: a Keldra board on a pseudo-terminal. This file reads the
// command line and sets up the signals; BoardSimulator does the rest.
#include "BoardSimulator.h"

#include "text/StrictNumbers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void usage() {
    std::fputs("usage: board-simulator [--kind PELORN|CARVET|SUMBRA|DWERIN] [--pcb REV] [--link PATH]\n"
               "                       [--dev-eui HEX] [--software TEXT] [--period MINUTES]\n"
               "                       [--dump-frames N] [--sending lorawan|4g|both|none] [--quiet]\n"
               "                       [--rate BYTES_PER_SECOND] [--bootloader-link PATH]\n"
               "Prints \"PTY <path>\" once the terminal is ready; reads control lines on stdin.\n",
               stderr);
}
// A signal can land in the middle of any library call, so the handler only raises a flag and
// leaves printing and cleanup to normal code.
void onSignal(int) {
    simulatorStopRequested = 1;
}

// Unwraps a parsed option value. An empty optional ends the program with the usage text and status
// 2, so the option loop never goes on with a missing number.
template <class T> T number(const std::optional<T>& value) {
    if (!value) {
        usage();
        std::exit(2);
    }
    return *value;
}
} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves `i` past the value, so the loop does not read it as an option of its own. The next
        // word is taken whatever it looks like; with none left the program exits with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--kind")
            options.kind = next();
        else if (a == "--pcb")
            options.pcb = next();
        else if (a == "--link")
            options.link = next();
        else if (a == "--bootloader-link")
            options.bootloaderLink = next();
        else if (a == "--dev-eui")
            options.devEui = next();
        else if (a == "--software")
            options.software = next();
        else if (a == "--period")
            options.periodMinutes = number(StrictNumbers::toInt(next()));
        else if (a == "--dump-frames")
            options.dumpFrames = static_cast<long>(number(StrictNumbers::toInt64(next())));
        else if (a == "--sending")
            options.sending = next();
        else if (a == "--rate")
            options.rateBytesPerSecond = static_cast<long>(number(StrictNumbers::toInt64(next())));
        else if (a == "--quiet")
            options.quiet = true;
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    // With SIGPIPE ignored, writing to a pipe whose reader has gone fails with EPIPE instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Zero-initialised, so SA_RESTART is not set: a blocking read that a signal interrupts returns
    // EINTR rather than carrying on by itself.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    BoardSimulator simulator(options);
    return simulator.run();
}
