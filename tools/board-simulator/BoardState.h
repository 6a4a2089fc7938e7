#pragma once
// What the simulated board is and holds: its kind, PCB revision and identity,
// its channel configuration (kept across write and erase, as on a board), its
// sending settings and period, what a measure reads and what its flash holds.
// The reply bodies that show this state are written here too.

#include "SimOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// A field that "read config sensors" shows other than the board was given,
// as a board that does not keep what it took.
struct SimMisread {
    size_t position = 0;
    std::string field; // channel, type, rawUnit, category, powerSupply, conversionType, conversionUnit
    int value = 0;
};

struct BoardState {
    explicit BoardState(const SimOptions& options);

    // The configuration a board of this kind leaves the factory with.
    void resetConfig();
    // Appends one entry from "253 channel type rawUnit category powerSupply
    // conversionType conversionUnit [a b c d] [extra...]"; on a bad line,
    // the board's message (with its line feed) and nothing changes.
    std::optional<std::string> writeConfig(const std::string& args);
    void eraseFlash();

    // Reply bodies, without the closing "errorCode" line.
    std::string readDebugReply() const;
    std::string configReply() const;
    std::string sendingReply() const;
    // `position` indexes entries.
    std::string measureReply(int position) const;
    std::string dumpText() const;
    // The share of its 8 MB flash the frames of dumpText() take, rounded up.
    long occupiedPercent() const;

    std::string kind;
    std::string pcb;
    std::string devEui;
    std::string software;
    int periodMinutes = 0;
    long dumpFrames = 0;
    std::string sending;
    std::vector<SimEntry> entries;
    std::vector<std::string> customDump; // lines a dump gives after its frames
    bool measureOverflow = false;
    std::vector<SimMisread> misreads;
    int64_t startMs = 0; // measures move with the time since then
};
