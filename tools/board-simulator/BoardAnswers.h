#pragma once
// How the simulated board answers each line it receives: the framing and CRC
// check, the board command set over BoardState, and on top what the control
// lines asked for: injected faults, one-shot scripted replies and delays.
// Answers come back as timed pieces for the link to send.

#include "BoardState.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class BoardAnswers {
public:
    struct Outgoing {
        std::string bytes;
        int64_t dueMs = 0;
        bool hangup = false;   // the terminal hangs up at dueMs instead
        size_t stallAfter = 0; // with stallMs: a pause once this many bytes are out
        int stallMs = 0;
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
        std::string bytes; // Sim::pauseMarker marks a 50 ms pause
    };

    explicit BoardAnswers(BoardState& state) : state_(state) {}

    // One received line, line feed included.
    std::vector<Outgoing> onLine(const std::string& raw);

    void addFault(Fault fault) { faults_.push_back(std::move(fault)); }
    void clearFaults() { faults_.clear(); }
    void addScriptedReply(ScriptedReply reply) { scripted_.push_back(std::move(reply)); }
    void setReplyDelayMs(int ms) { replyDelayMs_ = ms; }
    void setWirelessOk(bool ok) { wirelessOk_ = ok; }
    void setWirelessDelayMs(int ms) { wirelessDelayMs_ = ms; }
    // Outcomes of the next join ("check wireless connection init") or test
    // uplink ("... send") attempts, in order; after them, setWirelessOk rules.
    void scriptWireless(bool join, std::deque<bool> outcomes) {
        (join ? joinScript_ : sendScript_) = std::move(outcomes);
    }
    // The next reply to a command starting with match pauses ms once `after`
    // of its bytes are out (-1: half of it).
    void stallNextReply(int ms, long after, std::string match, int skip = 0) {
        stallMs_ = ms;
        stallSkip_ = skip;
        stallAfter_ = after;
        stallMatch_ = std::move(match);
    }
    // Replies to commands starting with match are kept back until release().
    void hold(std::string match) {
        holding_ = true;
        holdMatch_ = std::move(match);
    }
    // What was kept back, due at once; later replies leave normally.
    std::vector<Outgoing> release();

private:
    std::vector<Outgoing> answerLine(const std::string& raw);
    std::string answer(const std::string& command);
    void queueReply(std::vector<Outgoing>& out, const std::string& command, std::string reply) const;
    void queueScripted(std::vector<Outgoing>& out, const std::string& bytes) const;

    BoardState& state_;
    std::vector<Fault> faults_;
    std::vector<ScriptedReply> scripted_;
    int replyDelayMs_ = 0;
    int wirelessDelayMs_ = 300;
    bool wirelessOk_ = true;
    std::deque<bool> joinScript_;
    std::deque<bool> sendScript_;
    bool dumpArmed_ = false;
    std::string dumpCache_;
    int stallMs_ = 0;
    long stallAfter_ = -1;
    int stallSkip_ = 0;
    std::string stallMatch_;
    bool holding_ = false;
    std::string holdMatch_;
    std::vector<Outgoing> held_;
};
