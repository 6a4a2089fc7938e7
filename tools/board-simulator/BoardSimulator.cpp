#include "BoardSimulator.h"

#include "SimSupport.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

volatile std::sig_atomic_t simulatorStopRequested = 0;

BoardSimulator::BoardSimulator(const SimOptions& options)
    : quiet_(options.quiet), state_(options), answers_(state_), link_(options.link),
      bootloader_(options.bootloaderLink), control_(state_, answers_, link_, bootloader_) {
    link_.setRate(options.rateBytesPerSecond);
}

int BoardSimulator::run() {
    link_.open();
    Sim::report("PTY " + link_.path());
    char buf[65536];
    while (!control_.quitRequested() && !simulatorStopRequested) {
        PtyLink::Wait wait;
        if (link_.prepare(Sim::nowMs(), wait)) {
            Sim::report("PTY " + link_.path());
            continue;
        }
        // A closed terminal has fd -1, which poll passes over.
        pollfd fds[3] = {
            {link_.fd(), wait.events, 0}, {STDIN_FILENO, POLLIN, 0}, {bootloader_.fd(), POLLIN, 0}};
        if (::poll(fds, 3, wait.timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0)
                return 0; // our controller is gone
            control_.feed(buf, static_cast<size_t>(n));
        }
        if (fds[0].revents & POLLIN)
            for (const std::string& line : link_.readLines())
                onBoardLine(line);
        if (fds[0].revents & POLLOUT)
            link_.writeDue();
        if (fds[2].revents & POLLIN)
            bootloader_.discardInput();
    }
    return 0;
}

void BoardSimulator::onBoardLine(const std::string& raw) {
    if (!quiet_)
        Sim::report("RX " + std::to_string(link_.currentBaud()) + " " + Sim::escapeBytes(raw));
    // A real board needs 0.1 s between the end of a reply and the next
    // command; a command that comes sooner is told, so a test can assert none.
    const int64_t sinceReply = Sim::nowMs() - link_.lastReplyEndMs();
    if (control_.reportEarly() && link_.idle() && link_.lastReplyEndMs() >= 0 && sinceReply < 100)
        Sim::report("EARLY " + std::to_string(sinceReply) + " " + Sim::escapeBytes(raw));
    // A new command ends a reply still streaming out (a cancelled dump),
    // unless the board is told to keep streaming.
    if (const auto left = link_.abandonStreaming())
        Sim::report("ABANDONED " + std::to_string(*left) + " bytes");
    send(answers_.onLine(raw));
}

void BoardSimulator::send(std::vector<BoardAnswers::Outgoing> pieces) {
    sendPieces(link_, std::move(pieces));
}

void sendPieces(PtyLink& link, std::vector<BoardAnswers::Outgoing> pieces) {
    for (BoardAnswers::Outgoing& piece : pieces) {
        if (piece.hangup)
            link.hangUp(piece.dueMs);
        else
            link.send(std::move(piece.bytes), piece.dueMs, piece.stallAfter, piece.stallMs);
    }
}
