#pragma once
// A Keldra board on a pseudo-terminal, for tests, benchmarks and the demo.
//
// It answers the board command set (framing and CRC checked) as a board of
// a chosen kind and PCB revision. Standard input takes control lines that
// change its state or inject faults; standard output reports the terminal
// path ("PTY <path>"), every received line ("RX <baud> <escaped bytes>") and
// control acknowledgements ("OK" / "ERR <why>").

#include <csignal>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// Set from a signal handler: the simulator cleans up and returns.
extern volatile std::sig_atomic_t simulatorStopRequested;

struct SimOptions {
    std::string kind = "PELORN";
    std::string pcb = "3.7";
    std::string link;        // keep a symlink to the terminal at this path
    std::string devEui = "0011223344556677";
    std::string software = "v1.2-5-ab12cd";
    int periodMinutes = 20;
    long dumpFrames = 3;
    std::string sending = "lorawan"; // lorawan, 4g, both, none
    bool quiet = false;              // no RX lines (long benchmark runs)
    long rateBytesPerSecond = 0;     // wire speed of the replies; 0: as fast as the terminal takes them
};

struct SimEntry {
    int channel = 1;
    int type = 2;
    int rawUnit = 1;
    int category = 0;
    int powerSupply = 0;
    int conversionType = 0;
    int conversionUnit = 1;
    std::vector<std::string> equation; // a b c d as text, when conversionType is 5
    std::vector<std::string> extra;
};

class BoardSimulator {
public:
    explicit BoardSimulator(SimOptions options);
    ~BoardSimulator();
    int run();

private:
    struct Chunk {
        std::string bytes;
        int64_t dueMs = 0;
        bool hangup = false;
        size_t sent = 0; // bytes already written (a dump is many megabytes)
    };
    struct Fault {
        std::string mode; // silence, partial, code, crc, utf8, trailing, hangup
        int code = 0;
        int times = -1; // -1: for ever
        int skip = 0;
        std::string match;
    };
    struct ScriptedReply {
        std::string match;
        std::string bytes; // \p marks a 50 ms pause
    };

    void openTerminal();
    void closeTerminal();
    void announce();
    void handleCommandLine(const std::string& raw);
    void handleControl(const std::string& line);
    std::string answer(const std::string& command);
    void queueReply(const std::string& command, std::string reply);
    void queueScripted(const std::string& bytes);
    std::string readDebugReply() const;
    std::string configReply() const;
    std::string sendingReply() const;
    std::string measureReply(int position);
    std::string dumpText() const;
    std::optional<std::string> writeConfig(const std::string& args);
    void resetConfig();
    int currentBaud() const;
    static int64_t nowMs();
    void print(const std::string& line);

    SimOptions options_;
    int master_ = -1;
    int slave_ = -1;
    std::string ptyPath_;
    std::string inBuf_;
    std::string ctlBuf_;
    std::deque<Chunk> out_;
    std::vector<SimEntry> entries_;
    std::vector<Fault> faults_;
    std::vector<ScriptedReply> scripted_;
    std::vector<std::string> customDump_;
    int replyDelayMs_ = 0;
    int64_t throttleStartMs_ = -1; // start of the current throttled stream
    int64_t throttleSent_ = 0;
    int wirelessDelayMs_ = 300;
    bool wirelessOk_ = true;
    bool measureOverflow_ = false;
    bool dumpArmed_ = false;
    std::string dumpCache_;
    int64_t startMs_ = 0;
    bool quit_ = false;
};
