#pragma once
// The board's end of the wire: a pseudo-terminal, an optional symlink that
// always names the current terminal, and the queue of reply bytes, each
// written out once due and at the wire speed asked for. A queued hang-up
// closes the terminal and opens a new one, as a board that resets.
//
// The run loop polls fd() with what prepare() asks for, then hands the
// terminal's readiness to readLines() and writeDue().

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class PtyLink {
public:
    struct Wait {
        short events = 0;
        int timeoutMs = -1;
    };

    explicit PtyLink(std::string linkPath);
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // Exits the program when no terminal can be had: there is nothing to simulate on.
    void open();
    // The terminal closes and its path goes away, as a port whose device
    // has left the bus; open() brings a new one.
    void shutDown();
    bool isOpen() const { return master_ >= 0; }
    bool hasPath() const { return !linkPath_.empty(); }
    // Reads and drops what arrived (a terminal nobody answers on).
    void discardInput();
    // The path a client opens: the symlink when there is one.
    std::string path() const;
    int fd() const { return master_; }
    // The speed the client set on its side; 0 when it is not a standard one.
    int currentBaud() const;

    // 0: as fast as the terminal takes the bytes.
    void setRate(long bytesPerSecond) { rateBytesPerSecond_ = bytesPerSecond; }
    // stallAfter/stallMs: the reply stops for stallMs once stallAfter of its
    // bytes are out (0 ms: no stall).
    void send(std::string bytes, int64_t dueMs, size_t stallAfter = 0, int stallMs = 0);
    void hangUp(int64_t dueMs);
    // A board that does not know about cancelling finishes every reply it
    // started, whatever arrives meanwhile.
    void setKeepStreaming(bool keep) { keepStreaming_ = keep; }
    // Drops the reply being written if part of it is out already; returns
    // how many of its bytes were never sent. Nothing is dropped while
    // keepStreaming is set.
    std::optional<size_t> abandonStreaming();
    // No reply queued or going out.
    bool idle() const { return out_.empty(); }
    // When the last byte of the last reply went out; -1 before any.
    int64_t lastReplyEndMs() const { return lastReplyEndMs_; }

    // Before each poll. Returns true when it has just done a due hang-up:
    // the terminal is a new one and the loop starts over.
    bool prepare(int64_t nowMs, Wait& wait);
    // After a poll that found the terminal readable: the whole lines
    // received, each with its line feed.
    std::vector<std::string> readLines();
    // After a poll that found the terminal writable.
    void writeDue();

private:
    struct Chunk {
        std::string bytes;
        int64_t dueMs = 0;
        bool hangup = false;
        size_t sent = 0; // bytes already written (a dump is many megabytes)
        size_t stallAfter = 0;
        int stallMs = 0; // cleared once the stall has begun
    };

    void close();

    std::string linkPath_;
    int master_ = -1;
    int slave_ = -1;
    std::string ptyPath_;
    std::string inBuf_;
    std::deque<Chunk> out_;
    long rateBytesPerSecond_ = 0;
    int64_t throttleStartMs_ = -1; // start of the current throttled stream
    int64_t throttleSent_ = 0;
    bool wantWrite_ = false;
    int64_t writeBudget_ = -1; // bytes the wire speed allows now; -1: no limit
    bool keepStreaming_ = false;
    int64_t lastReplyEndMs_ = -1;
};
