/*
 * Turns one received line into reply pieces with due times, in layers. answerLine() checks the
 * frame, then tries faults, the CRC rejection, scripted replies and finally answer(), which reads
 * or changes BoardState. onLine() then applies a pending stall and a hold to the result. Fault
 * counts, scripted replies, wireless outcomes and the prepared dump are used up as lines arrive,
 * so the order of lines matters.
 */
#include "BoardAnswers.h"

#include "SimSupport.h"
#include "model/link/Crc16.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>

// The swap empties the store, so a second call returns nothing. Every piece gets the same due
// time: gaps such as a scripted pause collapse, and the order in the vector is what remains.
std::vector<BoardAnswers::Outgoing> BoardAnswers::release() {
    holding_ = false;
    std::vector<Outgoing> out;
    out.swap(held_);
    const int64_t now = Sim::nowMs();
    for (Outgoing& piece : out)
        piece.dueMs = now;
    return out;
}

std::vector<BoardAnswers::Outgoing> BoardAnswers::onLine(const std::string& raw) {
    std::vector<Outgoing> out = answerLine(raw);
    std::string command = raw.substr(0, raw.size() - 1);
    // Cuts off the space and four CRC digits without checking them, as the text serves just for
    // prefix matching. With a carriage return, "read debug 1A2B\r" becomes "read debug " with its
    // space, which still starts the same way.
    if (command.size() >= 5)
        command.resize(command.size() - 5);
    // The skip counter stands last so that short-circuiting counts down matching replies alone.
    // With a skip of 1 the first match passes and the second stalls; a silenced reply or a leading
    // hang-up uses up nothing.
    if (stallMs_ > 0 && !out.empty() && !out.front().hangup && Sim::startsWith(command, stallMatch_) &&
        stallSkip_-- <= 0) {
        Outgoing& piece = out.front();
        piece.stallMs = stallMs_;
        // A stall point beyond the reply is clamped to its length. A negative one means the
        // middle: 10 bytes pause after 5.
        piece.stallAfter = stallAfter_ >= 0 ? std::min(static_cast<size_t>(stallAfter_), piece.bytes.size())
                                            : piece.bytes.size() / 2;
        stallMs_ = 0;
    }
    // The command has already been carried out here, so a hold delays the reply and not its effect
    // on the board. A stall set just above travels with the held piece.
    if (holding_ && Sim::startsWith(command, holdMatch_)) {
        held_.insert(held_.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
        out.clear();
    }
    return out;
}

std::vector<BoardAnswers::Outgoing> BoardAnswers::answerLine(const std::string& raw) {
    std::vector<Outgoing> out;
    std::string line = raw.substr(0, raw.size() - 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // "<text> <CRC>"
    std::string command;
    // A line too short or without the space leaves the command empty and this false, so it ends in
    // code 20 unless a fault takes it. The CRC is compared as text, which makes lower-case digits
    // a mismatch.
    bool crcOk = false;
    if (line.size() >= 5 && line[line.size() - 5] == ' ') {
        command = line.substr(0, line.size() - 5);
        const std::string crcText = line.substr(line.size() - 4);
        char expected[5];
        std::snprintf(expected, sizeof expected, "%04X", crc16CcittFalse(command.data(), command.size()));
        crcOk = crcText == expected;
    }

    // Faults apply to the commands they match, after `skip` of them.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!Sim::startsWith(command, it->match))
            continue;
        // A skipped match ends the search: later faults do not get this line, and it is answered
        // normally.
        if (it->skip > 0) {
            --it->skip;
            break;
        }
        // Copied because the erase below destroys the element. With times 2, the first use leaves
        // 1 and the second removes the fault; -1 fails the test and stays.
        Fault f = *it;
        if (it->times > 0 && --it->times == 0)
            faults_.erase(it);
        // The command runs whatever the mode, so a silenced "erase flash" still erases and the
        // tester sees a lost reply, not a lost command.
        std::string normal = crcOk ? answer(command) : std::string("errorCode: 20\n");
        const size_t codePos = normal.find("errorCode: ");
        const std::string body = codePos == std::string::npos ? normal : normal.substr(0, codePos);
        if (f.mode == "silence")
            return out;
        if (f.mode == "partial") {
            // Half the body plus one byte, with no errorCode line: "Flash erased\n" has 13 bytes
            // and is cut to 7, "Flash e".
            queueReply(out, command, body.substr(0, body.size() / 2 + 1));
        } else if (f.mode == "code") {
            queueReply(out, command, body + "errorCode: " + std::to_string(f.code) + "\n");
        } else if (f.mode == "crc") {
            queueReply(out, command, "errorCode: 20\n");
        } else if (f.mode == "utf8") {
            queueReply(out, command, body + "bad \xFF\xFE bytes\nerrorCode: 0\n");
        } else if (f.mode == "trailing") {
            queueReply(out, command, body + "errorCode: 0\nunexpected text\n");
        } else if (f.mode == "hangup") {
            queueReply(out, command, body.substr(0, body.size() / 2 + 1));
            // The hang-up follows 20 ms after the cut reply. out.back() exists because
            // queueReply() has just added a piece.
            out.push_back(Outgoing{{}, out.back().dueMs + 20, true});
        }
        return out;
    }

    if (!crcOk) {
        queueReply(out, command, "errorCode: 20\n");
        return out;
    }
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        if (Sim::startsWith(command, it->match)) {
            // Copied before the erase. A scripted reply replaces answer(), so the board's state
            // stays untouched.
            const std::string bytes = it->bytes;
            scripted_.erase(it);
            queueScripted(out, bytes);
            return out;
        }
    }
    queueReply(out, command, answer(command));
    return out;
}

// Delays add up: with a reply delay of 50 ms and the default wireless delay, a join answers after
// 350 ms.
void BoardAnswers::queueReply(std::vector<Outgoing>& out, const std::string& command,
                              std::string reply) const {
    int64_t due = Sim::nowMs() + replyDelayMs_;
    if (Sim::startsWith(command, "check wireless connection"))
        due += wirelessDelayMs_;
    if (command == "erase flash")
        due += 200;
    out.push_back(Outgoing{std::move(reply), due, false});
}

void BoardAnswers::queueScripted(std::vector<Outgoing>& out, const std::string& bytes) const {
    int64_t due = Sim::nowMs() + replyDelayMs_;
    size_t start = 0;
    while (true) {
        const size_t pause = bytes.find(Sim::pauseMarker, start);
        out.push_back(Outgoing{
            bytes.substr(start, pause == std::string::npos ? std::string::npos : pause - start), due, false});
        if (pause == std::string::npos)
            break;
        // "A", marker, "B" gives A at the base delay and B 50 ms later. The wireless and erase
        // delays are not added to scripted bytes.
        due += 50;
        start = pause + Sim::pauseMarker.size();
    }
}

// Called with commands whose CRC matched. Fixed commands are compared whole and those with
// arguments by prefix; the substr offsets below equal the prefix lengths, so a changed prefix
// needs a changed offset.
std::string BoardAnswers::answer(const std::string& command) {
    const std::string ok = "errorCode: 0\n";
    if (command == "read debug")
        return state_.readDebugReply() + ok;
    if (command == "read config sensors")
        return state_.configReply() + ok;
    if (command == "get sending info")
        return state_.sendingReply() + ok;
    if (command == "erase config sensors") {
        state_.entries.clear();
        return ok;
    }
    if (Sim::startsWith(command, "write config sensors: ")) {
        if (auto error = state_.writeConfig(command.substr(22)))
            return *error + "errorCode: 18\n";
        return ok;
    }
    if (Sim::startsWith(command, "modify sending period: ")) {
        const auto w = Sim::words(command.substr(23));
        int h = 0, m = 0, s = 0;
        // The hour limit keeps h * 60 + m within int. "1 30 0" passes and stores 90 minutes.
        if (w.size() != 3 || !Sim::parseInt(w[0], h) || !Sim::parseInt(w[1], m) || !Sim::parseInt(w[2], s) ||
            h < 0 || m < 0 || m > 59 || h > (std::numeric_limits<int>::max() - m) / 60)
            return "errorCode: 18\n";
        state_.periodMinutes = h * 60 + m;
        return ok;
    }
    if (Sim::startsWith(command, "do one measure: ")) {
        int position = 0;
        // measureReply() indexes the entries without a check of its own, so this range test must
        // come first. Positions count from 0.
        if (!Sim::parseInt(command.substr(16), position) || position < 0 ||
            static_cast<size_t>(position) >= state_.entries.size())
            return "errorCode: 19\n";
        return state_.measureReply(position) + ok;
    }
    if (command == "check wireless connection init" || command == "check wireless connection send") {
        const bool join = command == "check wireless connection init";
        // A reference, so that pop_front() consumes the outcome from the member itself.
        std::deque<bool>& script = join ? joinScript_ : sendScript_;
        bool success = wirelessOk_;
        if (!script.empty()) {
            success = script.front();
            script.pop_front();
        }
        // A failed join still ends with code 0 and is told by its text alone, whereas a failed
        // uplink returns code 17.
        if (join)
            return success ? "Join request sent\nInit OK\n" + ok : "Join request sent\nJoin failed\n" + ok;
        return success ? "Uplink sent\n" + ok : std::string("Uplink failed\nerrorCode: 17\n");
    }
    if (command == "read flash") {
        // Built now so that the dump itself streams out at once.
        dumpCache_ = state_.dumpText();
        // A flag of its own is needed because a board with no frames has an empty dump, which is
        // still a valid answer.
        dumpArmed_ = true;
        return "Flash dump ready\n" + ok;
    }
    if (command.empty()) {
        // The empty command asks for the dump "read flash" prepared.
        if (dumpArmed_) {
            // One request, one dump: a second empty command gets code 16 until "read flash" runs
            // again.
            dumpArmed_ = false;
            std::string dump;
            dump.swap(dumpCache_);
            return dump + ok;
        }
        return "errorCode: 16\n";
    }
    if (command == "erase flash") {
        state_.eraseFlash();
        return "Flash erased\n" + ok;
    }
    return "errorCode: 16\n";
}
