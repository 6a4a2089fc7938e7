#pragma once
// The control language on the simulator's standard input: one line each,
// answered on standard output by "OK" or "ERR <why>". This is the one list of
// them.
//
// Faults, on the commands whose text starts with TEXT (all when there is no
// match=), after N of them were answered normally (skip=N), M times (times=M,
// for ever without it):
//   fault silence|partial|crc|utf8|trailing|hangup [times=M] [skip=N] [match=TEXT]
//   fault code CODE [times=M] [skip=N] [match=TEXT]
//   fault none                   clears every fault
//     silence   no reply at all
//     partial   the first half of the reply, without its code line
//     code      the reply with "errorCode: CODE"
//     crc       "errorCode: 20", as for a line whose CRC is wrong
//     utf8      the reply with a line that is not UTF-8
//     trailing  text after the code line
//     hangup    half the reply, then the terminal hangs up; a new one opens
//               (a new "PTY" line, the --link path follows it)
//   match= runs to the end of the line and takes C escapes, so it may hold spaces.
//
// Replies and timing:
//   reply MATCH BYTES            the next command starting with MATCH gets BYTES
//                                instead, once; MATCH writes spaces as \x20;
//                                both take C escapes (\n \r \t \\ \xNN) and \p
//                                is a 50 ms pause in BYTES
//   delay MS                     every reply leaves MS later
//   rate BYTES_PER_SECOND        wire speed of the replies (0: no limit)
//   stall MS [after=BYTES] [skip=N] [match=TEXT]
//                                the next reply (to a command starting with
//                                TEXT, after N such replies given whole) stops
//                                for MS once BYTES of it are out (half of it
//                                without after=), then goes on
//   hold [match=TEXT]            replies (to commands starting with TEXT) are
//                                kept back until "release"
//   release                      sends what was kept back at once; replies
//                                leave normally again
//
// Uncooperative boards:
//   stream-on-new-command on|off a reply already going out is finished
//                                whatever arrives meanwhile, as a board that
//                                does not know about cancelling (off at start:
//                                a new command cuts it short, "ABANDONED")
//   report-early on|off          a command that arrives less than 0.1 s after
//                                the end of the previous reply (a real board
//                                needs that pause) is told on standard output
//                                as "EARLY <ms> <escaped line>" (off at start)
//
//   wireless ok|fail [MS]        the wireless check succeeds or fails; its
//                                replies leave MS later (300 at start)
//   wireless join|send ok|fail ...   the next join (init) or test uplink (send)
//                                attempts succeed or fail in this order, one
//                                word per attempt; later ones follow
//                                "wireless ok|fail" again
//
// The board:
//   kind PELORN|CARVET|SUMBRA|DWERIN   also resets the configuration to the kind's
//   pcb REV | deveui HEX | software TEXT | period MINUTES
//   sending lorawan|4g|both|none
//   config clear | config reset | config add LINE   (LINE as in "write config sensors: ")
//   config misread POSITION FIELD VALUE   "read config sensors" shows FIELD (channel, type,
//                                rawUnit, category, powerSupply, conversionType or
//                                conversionUnit) of the entry at POSITION (from 0) as
//                                VALUE, whatever was written: a board that does not keep it
//   config misread none          every entry reads as written again
//   measure-overflow on|off      measures read "ovf"
//   dump-frames N                the flash holds N generated frames
//   dump-line TEXT               one more line after them (C escapes)
//   dump-clear                   the flash holds nothing
//
// The bootloader (started with --bootloader-link PATH):
//   bootloader enter             the board's terminal and its --link go away
//                                and a bootloader terminal appears at PATH
//                                ("BOOTLOADER <path>"), as after a double
//                                press on the reset button
//   bootloader leave [SOFTWARE]  the bootloader's terminal goes away and the
//                                board is back on a new one ("PTY <path>"),
//                                with SOFTWARE as its revision when given
//
//   quit                         ends the simulator
//
// An empty line is acknowledged and does nothing.

#include <cstddef>
#include <string>
#include <vector>

struct BoardState;
class BoardAnswers;
class PtyLink;

class ControlCommands {
public:
    ControlCommands(BoardState& state, BoardAnswers& answers, PtyLink& link, PtyLink& bootloader)
        : state_(state), answers_(answers), link_(link), bootloader_(bootloader) {}

    // Bytes read from standard input; every whole line among them is applied.
    void feed(const char* data, size_t size);
    void apply(const std::string& line);
    bool quitRequested() const { return quit_; }
    bool reportEarly() const { return reportEarly_; }

private:
    void applyBootloader(const std::vector<std::string>& words);

    BoardState& state_;
    BoardAnswers& answers_;
    PtyLink& link_;
    PtyLink& bootloader_;
    std::string pending_;
    bool quit_ = false;
    bool reportEarly_ = false;
};
