/*
 * Turns the bytes of standard input into changes to the simulated board. feed() gathers them into
 * lines; apply() splits a line into words, picks a branch by verb and word count, then sets a
 * field of the board's state, arms something in the BoardAnswers object or drives a terminal. Each
 * branch ends by reporting OK or ERR, so whoever writes the lines can wait for one to be handled
 * before sending the next. Quitting and reporting early are only flags here, which the caller has
 * to ask for.
 */
#include "ControlCommands.h"

#include "BoardAnswers.h"
#include "BoardSimulator.h"
#include "BoardState.h"
#include "PtyLink.h"
#include "SimSupport.h"
#include "text/StrictNumbers.h"

#include <algorithm>
#include <iterator>

using Sim::parseInt;
using Sim::report;
using Sim::startsWith;

void ControlCommands::feed(const char* data, size_t size) {
    // A read may end in the middle of a line, so the unfinished tail stays in pending_ for a later
    // call: "del" and then "ay 50\n" apply "delay 50" once.
    pending_.append(data, size);
    size_t nl;
    while ((nl = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        // The loop does not stop at "quit": lines that came behind it in the same bytes are still
        // applied.
        pending_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        apply(line);
    }
}

// The first branch that fits wins, so a narrow form has to stand above a wider one of the same
// verb. A verb whose word count no branch accepts ends in the last one, as an unknown line.
void ControlCommands::apply(const std::string& line) {
    const auto w = Sim::words(line);
    auto ack = [] { report("OK"); };
    if (w.empty()) {
        ack();
        return;
    }
    const std::string& verb = w[0];
    if (verb == "fault" && w.size() >= 2) {
        if (w[1] == "none") {
            answers_.clearFaults();
            ack();
            return;
        }
        // For example, "fault code 31 skip=2 match=read config" gives mode "code", code 31, skip 2
        // and match "read config", with times left at its default.
        BoardAnswers::Fault f;
        f.mode = w[1];
        size_t i = 2;
        if (f.mode == "code") {
            if (w.size() < 3 || !parseInt(w[2], f.code)) {
                report("ERR fault code needs a number");
                return;
            }
            i = 3;
        }
        // Options before match= may come in either order. A word that is no option, or whose
        // number does not parse, is passed over and the field keeps its value.
        for (; i < w.size(); ++i) {
            if (startsWith(w[i], "times=") && parseInt(w[i].substr(6), f.times))
                continue;
            if (startsWith(w[i], "skip=") && parseInt(w[i].substr(5), f.skip))
                continue;
            if (startsWith(w[i], "match=")) {
                // The words have lost the original spacing and would cut the text at its first
                // space, so it is taken from the line itself, six characters being the length of
                // "match=". It runs to the end, hence the break.
                const size_t at = line.find("match=");
                f.match = Sim::unescape(line.substr(at + 6));
                break;
            }
        }
        answers_.addFault(f);
        ack();
    } else if (verb == "reply" && w.size() >= 2) {
        // MATCH starts at 6, after "reply " with its single space, and ends at the next space. In
        // "reply go\x20on yes" that space is at 14, so MATCH is the 8 characters from 6 and BYTES
        // start at 15. Cutting comes before unescaping, or the \x20 would end MATCH early.
        const size_t sp = line.find(' ', 6);
        BoardAnswers::ScriptedReply r;
        r.match = Sim::unescape(line.substr(6, sp == std::string::npos ? std::string::npos : sp - 6));
        r.bytes = sp == std::string::npos ? std::string() : Sim::unescape(line.substr(sp + 1));
        answers_.addScriptedReply(r);
        ack();
    } else if (verb == "delay" && w.size() == 2) {
        int ms = 0;
        if (!parseInt(w[1], ms)) {
            report("ERR delay needs a number of milliseconds");
            return;
        }
        answers_.setReplyDelayMs(ms);
        ack();
    } else if (verb == "stream-on-new-command" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        link_.setKeepStreaming(w[1] == "on");
        ack();
    } else if (verb == "report-early" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        reportEarly_ = w[1] == "on";
        ack();
    } else if (verb == "stall" && w.size() >= 2) {
        int ms = 0;
        // Marks that no after= was given; a given one can't be mistaken for it, as negative
        // numbers are refused below.
        long after = -1;
        int skip = 0;
        std::string match;
        if (!parseInt(w[1], ms) || ms < 0) {
            report("ERR stall needs a number of milliseconds");
            return;
        }
        for (size_t i = 2; i < w.size(); ++i) {
            if (startsWith(w[i], "after=")) {
                const auto n = StrictNumbers::toInt64(w[i].substr(6));
                if (!n || *n < 0) {
                    report("ERR stall after= needs a number of bytes");
                    return;
                }
                after = static_cast<long>(*n);
            } else if (startsWith(w[i], "skip=") && parseInt(w[i].substr(5), skip)) {
                continue;
            } else if (startsWith(w[i], "match=")) {
                match = Sim::unescape(line.substr(line.find("match=") + 6));
                break;
            }
        }
        answers_.stallNextReply(ms, after, match, skip);
        ack();
    } else if (verb == "hold") {
        const size_t at = line.find("match=");
        answers_.hold(at == std::string::npos ? std::string() : Sim::unescape(line.substr(at + 6)));
        ack();
    } else if (verb == "release" && w.size() == 1) {
        sendPieces(link_, answers_.release());
        ack();
    } else if (verb == "wireless" && w.size() >= 3 && (w[1] == "join" || w[1] == "send")) {
        // The attempts are gathered in full before they are handed over, so a wrong word anywhere
        // leaves the earlier script in place. "wireless join ok fail" gives true, then false.
        std::deque<bool> outcomes;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] != "ok" && w[i] != "fail") {
                report("ERR wireless join|send takes ok or fail per attempt");
                return;
            }
            outcomes.push_back(w[i] == "ok");
        }
        answers_.scriptWireless(w[1] == "join", std::move(outcomes));
        ack();
    } else if (verb == "wireless" && w.size() >= 2) {
        answers_.setWirelessOk(w[1] == "ok");
        if (w.size() >= 3) {
            int ms = 0;
            if (!parseInt(w[2], ms)) {
                report("ERR wireless delay needs a number of milliseconds");
                return;
            }
            answers_.setWirelessDelayMs(ms);
        }
        ack();
    } else if (verb == "kind" && w.size() == 2) {
        // The kind has to be set first, because resetConfig() fills the configuration for the kind
        // it finds.
        state_.kind = w[1];
        state_.resetConfig();
        ack();
    } else if (verb == "pcb" && w.size() == 2) {
        state_.pcb = w[1];
        ack();
    } else if (verb == "deveui" && w.size() == 2) {
        state_.devEui = w[1];
        ack();
    } else if (verb == "software" && w.size() == 2) {
        state_.software = w[1];
        ack();
    } else if (verb == "period" && w.size() == 2) {
        // parseInt() writes straight into the state but leaves it alone on failure, so a refused
        // line keeps the old period.
        if (!parseInt(w[1], state_.periodMinutes)) {
            report("ERR period needs a number of minutes");
            return;
        }
        ack();
    } else if (verb == "sending" && w.size() == 2) {
        state_.sending = w[1];
        ack();
    } else if (verb == "rate" && w.size() == 2) {
        const auto bytesPerSecond = StrictNumbers::toInt64(w[1]);
        if (!bytesPerSecond || *bytesPerSecond < 0) {
            report("ERR rate needs a number of bytes per second");
            return;
        }
        link_.setRate(static_cast<long>(*bytesPerSecond));
        ack();
    } else if (verb == "dump-frames" && w.size() == 2) {
        const auto n = StrictNumbers::toInt64(w[1]);
        if (!n) {
            report("ERR dump-frames needs a number");
            return;
        }
        state_.dumpFrames = static_cast<long>(*n);
        ack();
    } else if (verb == "dump-line") {
        // Ten is the length of "dump-line " with its space. Cutting from the line keeps the spaces
        // inside TEXT, and a bare "dump-line" adds an empty line.
        state_.customDump.push_back(Sim::unescape(line.size() > 10 ? line.substr(10) : std::string()));
        ack();
    } else if (verb == "dump-clear") {
        state_.eraseFlash();
        ack();
    } else if (verb == "measure-overflow" && w.size() == 2) {
        state_.measureOverflow = w[1] == "on";
        ack();
    } else if (verb == "config" && w.size() >= 2 && w[1] == "clear") {
        state_.entries.clear();
        ack();
    } else if (verb == "config" && w.size() >= 2 && w[1] == "reset") {
        state_.resetConfig();
        ack();
    } else if (verb == "config" && w.size() == 3 && w[1] == "misread" && w[2] == "none") {
        state_.misreads.clear();
        ack();
    } else if (verb == "config" && w.size() == 5 && w[1] == "misread") {
        static const std::string fields[] = {"channel",     "type",           "rawUnit",       "category",
                                             "powerSupply", "conversionType", "conversionUnit"};
        SimMisread m;
        int position = 0;
        m.field = w[3];
        // Everything is checked before the push, so a refused line changes nothing. Field names
        // must match the list exactly, case included.
        if (!parseInt(w[2], position) || position < 0 || !parseInt(w[4], m.value) ||
            std::find(std::begin(fields), std::end(fields), m.field) == std::end(fields)) {
            report("ERR config misread needs POSITION FIELD VALUE");
            return;
        }
        m.position = static_cast<size_t>(position);
        state_.misreads.push_back(m);
        ack();
    } else if (verb == "config" && w.size() >= 3 && w[1] == "add") {
        // In "config add 253 1", "add" is found at 7, so the entry's text starts at 11, with
        // "253".
        if (auto error = state_.writeConfig(line.substr(line.find("add") + 4)))
            report("ERR " + *error);
        else
            ack();
    } else if (verb == "bootloader") {
        applyBootloader(w);
    } else if (verb == "quit") {
        ack();
        quit_ = true;
    } else {
        report("ERR unknown control line: " + line);
    }
}

// Swaps the board's terminal for the bootloader's and back. Asking for the state already in force
// touches no terminal and is answered as usual, so a script may repeat either line.
void ControlCommands::applyBootloader(const std::vector<std::string>& w) {
    if (!bootloader_.hasPath()) {
        report("ERR bootloader needs --bootloader-link PATH");
        return;
    }
    if (w.size() == 2 && w[1] == "enter") {
        if (!bootloader_.isOpen()) {
            // This also drops the replies still queued, so none of them comes out on the terminal
            // the board returns with.
            link_.shutDown();
            bootloader_.open();
        }
        report("BOOTLOADER " + bootloader_.path());
        report("OK");
    } else if ((w.size() == 2 || w.size() == 3) && w[1] == "leave") {
        // Stored before the board's terminal reopens, and even when the bootloader was not open.
        if (w.size() == 3)
            state_.software = w[2];
        if (bootloader_.isOpen()) {
            bootloader_.shutDown();
            link_.open();
        }
        report("PTY " + link_.path());
        report("OK");
    } else {
        report("ERR bootloader enter | bootloader leave [SOFTWARE]");
    }
}
