#pragma once
// A Keldra board on a pseudo-terminal, for tests, benchmarks and the demo.
//
// It answers the board command set (framing and CRC checked) as a board of
// a chosen kind and PCB revision. Standard input takes control lines that
// change its state or inject faults (ControlCommands.h lists them); standard
// output reports the terminal path ("PTY <path>"), every received line
// ("RX <baud> <escaped bytes>"), a reply cut off by a new command
// ("ABANDONED <n> bytes"), when asked for a command that came less than
// 0.1 s after the end of the previous reply ("EARLY <ms> <escaped bytes>") and control
// acknowledgements ("OK" / "ERR <why>").
//
// This is the run loop that ties the parts: PtyLink (the terminal and the
// outgoing bytes), BoardAnswers over BoardState (what the board says) and
// ControlCommands (standard input).

#include "BoardAnswers.h"
#include "BoardState.h"
#include "ControlCommands.h"
#include "PtyLink.h"
#include "SimOptions.h"

#include <csignal>
#include <string>
#include <vector>

// Queues answer pieces on the link, hang-ups included.
void sendPieces(PtyLink& link, std::vector<BoardAnswers::Outgoing> pieces);

// Set from a signal handler: the simulator cleans up and returns.
extern volatile std::sig_atomic_t simulatorStopRequested;

class BoardSimulator {
public:
    explicit BoardSimulator(const SimOptions& options);
    int run();

private:
    void onBoardLine(const std::string& raw);
    void send(std::vector<BoardAnswers::Outgoing> pieces);

    bool quiet_;
    BoardState state_;
    BoardAnswers answers_;
    PtyLink link_;
    // Open only while the board is in its bootloader.
    PtyLink bootloader_;
    ControlCommands control_;
};
