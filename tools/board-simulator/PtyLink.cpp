/*
 * Plays out a queue of chunks, front first, on a non-blocking pseudo-terminal. In each turn of the
 * loop prepare() decides whether the front chunk may go and how many of its bytes, and leaves that
 * in wantWrite_ and writeBudget_; writeDue() acts on both, so it has to follow a prepare() of the
 * same turn. Due times must come from the clock of Sim::nowMs(), because writeDue() sets the end
 * of a stall by it.
 */
#include "PtyLink.h"

#include "SimSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyLink::PtyLink(std::string linkPath) : linkPath_(std::move(linkPath)) {}

PtyLink::~PtyLink() {
    close();
    if (!linkPath_.empty())
        ::unlink(linkPath_.c_str());
}

void PtyLink::open() {
    // O_NOCTTY keeps the terminal from becoming the simulator's own controlling one.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        std::perror("posix_openpt");
        std::exit(1);
    }
    const char* name = ::ptsname(master_);
    ptyPath_ = name ? name : "";
    // Holding the terminal side open keeps reads on our side from failing
    // while no client has it open.
    slave_ = ::open(ptyPath_.c_str(), O_RDWR | O_NOCTTY);
    // Raw mode, or the terminal would echo replies back as if they were commands and translate
    // line ends.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!linkPath_.empty()) {
        // Renamed into place so that a client never finds the link missing.
        const std::string tmp = linkPath_ + ".new";
        ::unlink(tmp.c_str());
        // symlink() refuses a name that exists, which is why a leftover ".new" is removed first;
        // rename() then replaces the old link in one step.
        if (::symlink(ptyPath_.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), linkPath_.c_str()) != 0) {
            std::perror("symlink");
            std::exit(1);
        }
    }
}

void PtyLink::close() {
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    // Makes isOpen() false and a second close() harmless, as when the destructor runs after
    // shutDown().
    master_ = slave_ = -1;
}

void PtyLink::shutDown() {
    close();
    out_.clear();
    inBuf_.clear();
    throttleStartMs_ = -1;
    if (!linkPath_.empty())
        ::unlink(linkPath_.c_str());
}

void PtyLink::discardInput() {
    char buf[4096];
    while (master_ >= 0 && ::read(master_, buf, sizeof buf) > 0) {
    }
}

std::string PtyLink::path() const {
    return linkPath_.empty() ? ptyPath_ : linkPath_;
}

int PtyLink::currentBaud() const {
    // Both sides share one set of terminal settings, so the speed a client sets can be read from
    // slave_. The B constants are codes that need not equal the speed, hence the switch.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0)
        return 0;
    switch (::cfgetospeed(&tio)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    case B1000000:
        return 1000000;
    default:
        return 0;
    }
}

void PtyLink::send(std::string bytes, int64_t dueMs, size_t stallAfter, int stallMs) {
    out_.push_back(Chunk{std::move(bytes), dueMs, false, 0, stallAfter, stallMs});
}

// Queued like a reply, so the replies ahead of it go out first.
void PtyLink::hangUp(int64_t dueMs) {
    out_.push_back(Chunk{{}, dueMs, true, 0, 0, 0});
}

// Only the front chunk can be partly out; those behind it stay queued. With 400 of 1000 bytes
// sent, it returns 600.
std::optional<size_t> PtyLink::abandonStreaming() {
    if (keepStreaming_ || out_.empty() || out_.front().sent == 0 ||
        out_.front().sent >= out_.front().bytes.size())
        return std::nullopt;
    const size_t left = out_.front().bytes.size() - out_.front().sent;
    out_.pop_front();
    throttleStartMs_ = -1;
    return left;
}

bool PtyLink::prepare(int64_t nowMs, Wait& wait) {
    wait.timeoutMs = -1;
    wantWrite_ = false;
    writeBudget_ = -1;
    if (!out_.empty()) {
        if (out_.front().dueMs <= nowMs)
            wantWrite_ = true;
        else
            wait.timeoutMs = static_cast<int>(out_.front().dueMs - nowMs);
    } else {
        throttleStartMs_ = -1;
    }
    if (wantWrite_ && rateBytesPerSecond_ > 0 && !out_.front().hangup) {
        if (throttleStartMs_ < 0) {
            throttleStartMs_ = nowMs;
            throttleSent_ = 0;
        }
        // Ten milliseconds' worth at once, as a UART's buffer would send.
        const int64_t rate = rateBytesPerSecond_;
        // What the elapsed time allows, plus the burst, less what is out. At 1000 bytes per
        // second, 50 ms in and with 55 sent: 50 + 10 - 55 = 5. The minimum of 1 lets rates under
        // 100 send their first byte.
        writeBudget_ =
            rate * (nowMs - throttleStartMs_) / 1000 + std::max<int64_t>(1, rate / 100) - throttleSent_;
        if (writeBudget_ <= 0) {
            // Waiting for POLLOUT here would return at once and spin, so a short timeout is used
            // instead.
            wantWrite_ = false;
            wait.timeoutMs = 2;
        }
    }
    // A due hang-up is done right away.
    if (wantWrite_ && out_.front().hangup) {
        // Whatever was queued behind the hang-up is lost with it, and so is a half-received line,
        // which would otherwise join the first one on the new terminal.
        out_.clear();
        close();
        open();
        inBuf_.clear();
        return true;
    }
    wait.events = static_cast<short>(POLLIN | (wantWrite_ ? POLLOUT : 0));
    return false;
}

std::vector<std::string> PtyLink::readLines() {
    std::vector<std::string> lines;
    char buf[65536];
    // Takes up to 64 KB a call; the rest waits for the next poll. A line without its line feed
    // stays in inBuf_.
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0)
        return lines;
    inBuf_.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = inBuf_.find('\n')) != std::string::npos) {
        lines.push_back(inBuf_.substr(0, nl + 1));
        inBuf_.erase(0, nl + 1);
    }
    return lines;
}

void PtyLink::writeDue() {
    if (!wantWrite_ || out_.empty())
        return;
    Chunk& c = out_.front();
    size_t length = c.bytes.size() - c.sent;
    if (writeBudget_ >= 0)
        length = std::min(length, static_cast<size_t>(writeBudget_));
    // Stops exactly at the stall point: with stallAfter 100 and 80 sent, at most 20 go now. The
    // inner min keeps the unsigned subtraction from wrapping.
    if (c.stallMs > 0)
        length = std::min(length, c.stallAfter - std::min(c.stallAfter, c.sent));
    const ssize_t n = length > 0 ? ::write(master_, c.bytes.data() + c.sent, length) : 0;
    // A write that fails counts nothing, so the same bytes are tried again next turn.
    if (n > 0) {
        c.sent += static_cast<size_t>(n);
        throttleSent_ += n;
    }
    const int64_t now = Sim::nowMs();
    if (c.stallMs > 0 && c.sent >= c.stallAfter) {
        // The rest leaves later; the wire speed starts over after the pause.
        c.dueMs = now + c.stallMs;
        c.stallMs = 0;
        throttleStartMs_ = -1;
    }
    if (c.sent >= c.bytes.size()) {
        out_.pop_front();
        lastReplyEndMs_ = now;
    }
}
