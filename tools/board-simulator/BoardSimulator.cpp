#include "BoardSimulator.h"

#include "config/StrictNumbers.h"
#include "model/Crc16.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace {

std::string escapeBytes(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// C escapes: \n \r \t \\ \xNN; \p stays as a pause marker (byte 0x01 0x50).
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'p':
            out += "\x01P";
            break;
        case 'x':
            if (i + 2 < s.size()) {
                out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            }
            break;
        default:
            out += e;
        }
    }
    return out;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x)
        w.push_back(x);
    return w;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool parseInt(const std::string& s, int& out) {
    const auto v = StrictNumbers::toInt(s);
    if (v)
        out = *v;
    return v.has_value();
}

bool isReal(const std::string& s) { return StrictNumbers::toReal(s).has_value(); }

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += hex[b >> 4];
        s += hex[b & 0xF];
    }
    return s;
}

void putBE(std::vector<uint8_t>& v, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        v.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

} // namespace

volatile std::sig_atomic_t simulatorStopRequested = 0;

BoardSimulator::BoardSimulator(SimOptions options) : options_(std::move(options)) {
    startMs_ = nowMs();
    resetConfig();
}

BoardSimulator::~BoardSimulator() {
    closeTerminal();
    if (!options_.link.empty())
        ::unlink(options_.link.c_str());
}

int64_t BoardSimulator::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void BoardSimulator::print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void BoardSimulator::resetConfig() {
    entries_.clear();
    if (options_.kind == "PELORN") {
        SimEntry current;
        current.channel = 1;
        current.rawUnit = 6;
        current.powerSupply = 4;
        current.conversionUnit = 6;
        entries_.push_back(current);
        SimEntry pt100;
        pt100.channel = 2;
        pt100.rawUnit = 4;
        pt100.category = 14;
        pt100.conversionType = 2;
        pt100.conversionUnit = 7;
        entries_.push_back(pt100);
    } else if (options_.kind == "CARVET") {
        SimEntry freq;
        freq.channel = 1;
        freq.rawUnit = 22;
        freq.conversionUnit = 22;
        freq.extra = {"1650", "2700"};
        entries_.push_back(freq);
        SimEntry temp;
        temp.channel = 1;
        temp.rawUnit = 4;
        temp.conversionType = 3;
        temp.conversionUnit = 7;
        entries_.push_back(temp);
    }
}

void BoardSimulator::openTerminal() {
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
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!options_.link.empty()) {
        const std::string tmp = options_.link + ".new";
        ::unlink(tmp.c_str());
        if (::symlink(ptyPath_.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), options_.link.c_str()) != 0) {
            std::perror("symlink");
            std::exit(1);
        }
    }
}

void BoardSimulator::closeTerminal() {
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void BoardSimulator::announce() { print("PTY " + (options_.link.empty() ? ptyPath_ : options_.link)); }

int BoardSimulator::currentBaud() const {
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

int BoardSimulator::run() {
    openTerminal();
    announce();
    char buf[65536];
    while (!quit_ && !simulatorStopRequested) {
        const int64_t now = nowMs();
        int timeout = -1;
        bool wantWrite = false;
        int64_t writeBudget = -1; // bytes the wire speed allows now; -1: no limit
        if (!out_.empty()) {
            if (out_.front().dueMs <= now)
                wantWrite = true;
            else
                timeout = static_cast<int>(out_.front().dueMs - now);
        } else {
            throttleStartMs_ = -1;
        }
        if (wantWrite && options_.rateBytesPerSecond > 0 && !out_.front().hangup) {
            if (throttleStartMs_ < 0) {
                throttleStartMs_ = now;
                throttleSent_ = 0;
            }
            // Ten milliseconds' worth at once, as a UART's buffer would send.
            const int64_t rate = options_.rateBytesPerSecond;
            writeBudget = rate * (now - throttleStartMs_) / 1000 + std::max<int64_t>(1, rate / 100) - throttleSent_;
            if (writeBudget <= 0) {
                wantWrite = false;
                timeout = 2;
            }
        }
        // A due hang-up is done right away.
        if (wantWrite && out_.front().hangup) {
            out_.clear();
            closeTerminal();
            openTerminal();
            inBuf_.clear();
            announce();
            continue;
        }
        pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                         {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0)
                return 0; // our controller is gone
            ctlBuf_.append(buf, static_cast<size_t>(n));
            size_t nl;
            while ((nl = ctlBuf_.find('\n')) != std::string::npos) {
                std::string line = ctlBuf_.substr(0, nl);
                ctlBuf_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                handleControl(line);
            }
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                inBuf_.append(buf, static_cast<size_t>(n));
                size_t nl;
                while ((nl = inBuf_.find('\n')) != std::string::npos) {
                    std::string line = inBuf_.substr(0, nl + 1);
                    inBuf_.erase(0, nl + 1);
                    handleCommandLine(line);
                }
            }
        }
        if (wantWrite && (fds[0].revents & POLLOUT) && !out_.empty()) {
            Chunk& c = out_.front();
            size_t length = c.bytes.size() - c.sent;
            if (writeBudget >= 0)
                length = std::min(length, static_cast<size_t>(writeBudget));
            const ssize_t n = ::write(master_, c.bytes.data() + c.sent, length);
            if (n > 0) {
                c.sent += static_cast<size_t>(n);
                throttleSent_ += n;
            }
            if (c.sent >= c.bytes.size())
                out_.pop_front();
        }
    }
    return 0;
}

void BoardSimulator::handleCommandLine(const std::string& raw) {
    if (!options_.quiet)
        print("RX " + std::to_string(currentBaud()) + " " + escapeBytes(raw));
    // A new command ends a reply still streaming out (a cancelled dump).
    if (!out_.empty() && out_.front().sent > 0 && out_.front().sent < out_.front().bytes.size()) {
        print("ABANDONED " + std::to_string(out_.front().bytes.size() - out_.front().sent) + " bytes");
        out_.pop_front();
        throttleStartMs_ = -1;
    }
    std::string line = raw.substr(0, raw.size() - 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // "<text> <CRC>"
    std::string command;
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
        if (!startsWith(command, it->match))
            continue;
        if (it->skip > 0) {
            --it->skip;
            break;
        }
        Fault f = *it;
        if (it->times > 0 && --it->times == 0)
            faults_.erase(it);
        std::string normal = crcOk ? answer(command) : std::string("errorCode: 20\n");
        const size_t codePos = normal.find("errorCode: ");
        const std::string body = codePos == std::string::npos ? normal : normal.substr(0, codePos);
        if (f.mode == "silence")
            return;
        if (f.mode == "partial") {
            queueReply(command, body.substr(0, body.size() / 2 + 1));
        } else if (f.mode == "code") {
            queueReply(command, body + "errorCode: " + std::to_string(f.code) + "\n");
        } else if (f.mode == "crc") {
            queueReply(command, "errorCode: 20\n");
        } else if (f.mode == "utf8") {
            queueReply(command, body + "bad \xFF\xFE bytes\nerrorCode: 0\n");
        } else if (f.mode == "trailing") {
            queueReply(command, body + "errorCode: 0\nunexpected text\n");
        } else if (f.mode == "hangup") {
            queueReply(command, body.substr(0, body.size() / 2 + 1));
            out_.push_back(Chunk{{}, (out_.empty() ? nowMs() : out_.back().dueMs) + 20, true, 0});
        }
        return;
    }

    if (!crcOk) {
        queueReply(command, "errorCode: 20\n");
        return;
    }
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        if (startsWith(command, it->match)) {
            const std::string bytes = it->bytes;
            scripted_.erase(it);
            queueScripted(bytes);
            return;
        }
    }
    queueReply(command, answer(command));
}

void BoardSimulator::queueReply(const std::string& command, std::string reply) {
    int64_t due = nowMs() + replyDelayMs_;
    if (startsWith(command, "check wireless connection"))
        due += wirelessDelayMs_;
    if (command == "erase flash")
        due += 200;
    out_.push_back(Chunk{std::move(reply), due, false, 0});
}

void BoardSimulator::queueScripted(const std::string& bytes) {
    int64_t due = nowMs() + replyDelayMs_;
    size_t start = 0;
    while (true) {
        const size_t pause = bytes.find("\x01P", start);
        out_.push_back(Chunk{bytes.substr(start, pause == std::string::npos ? std::string::npos : pause - start),
                             due, false, 0});
        if (pause == std::string::npos)
            break;
        due += 50;
        start = pause + 2;
    }
}

std::string BoardSimulator::answer(const std::string& command) {
    const std::string ok = "errorCode: 0\n";
    if (command == "read debug")
        return readDebugReply() + ok;
    if (command == "read config sensors")
        return configReply() + ok;
    if (command == "get sending info")
        return sendingReply() + ok;
    if (command == "erase config sensors") {
        entries_.clear();
        return ok;
    }
    if (startsWith(command, "write config sensors: ")) {
        if (auto error = writeConfig(command.substr(22)))
            return *error + "errorCode: 18\n";
        return ok;
    }
    if (startsWith(command, "modify sending period: ")) {
        const auto w = words(command.substr(23));
        int h = 0, m = 0, s = 0;
        if (w.size() != 3 || !parseInt(w[0], h) || !parseInt(w[1], m) || !parseInt(w[2], s) || h < 0 || m < 0 ||
            m > 59 || h > (std::numeric_limits<int>::max() - m) / 60)
            return "errorCode: 18\n";
        options_.periodMinutes = h * 60 + m;
        return ok;
    }
    if (startsWith(command, "do one measure: ")) {
        int position = 0;
        if (!parseInt(command.substr(16), position) || position < 0 || static_cast<size_t>(position) >= entries_.size())
            return "errorCode: 19\n";
        return measureReply(position) + ok;
    }
    if (command == "check wireless connection init")
        return wirelessOk_ ? "Join request sent\nInit OK\n" + ok : "Join request sent\nJoin failed\n" + ok;
    if (command == "check wireless connection send")
        return wirelessOk_ ? "Uplink sent\n" + ok : std::string("Uplink failed\nerrorCode: 17\n");
    if (command == "read flash") {
        // Built now so that the dump itself streams out at once.
        dumpCache_ = dumpText();
        dumpArmed_ = true;
        return "Flash dump ready\n" + ok;
    }
    if (command.empty()) {
        if (dumpArmed_) {
            dumpArmed_ = false;
            std::string dump;
            dump.swap(dumpCache_);
            return dump + ok;
        }
        return "errorCode: 16\n";
    }
    if (command == "erase flash") {
        options_.dumpFrames = 0;
        customDump_.clear();
        return "Flash erased\n" + ok;
    }
    return "errorCode: 16\n";
}

std::string BoardSimulator::readDebugReply() const {
    return "PCB revision = " + options_.pcb + "\n" + "Software revision: " + options_.software + "\n" +
           "DevEUI: " + options_.devEui + "\n" + "External flash size: 8 MB\n" +
           "External flash occupied space: " + std::to_string(std::min<long>(100, options_.dumpFrames / 1000)) +
           " %\n" + "Wakeup period: " + std::to_string(options_.periodMinutes / 60) + "h " +
           std::to_string(options_.periodMinutes % 60) + "m 0s\n";
}

std::string BoardSimulator::configReply() const {
    std::string s;
    int number = 0;
    for (const SimEntry& e : entries_) {
        s += "configNumber = " + std::to_string(number++) + "\n";
        s += "channel = " + std::to_string(e.channel) + "\n";
        s += "type = " + std::to_string(e.type) + "\n";
        s += "rawUnit = " + std::to_string(e.rawUnit) + "\n";
        s += "category = " + std::to_string(e.category) + "\n";
        s += "powerSupply = " + std::to_string(e.powerSupply) + "\n";
        s += "conversionType = " + std::to_string(e.conversionType) + "\n";
        s += "conversionUnit = " + std::to_string(e.conversionUnit) + "\n";
        if (e.equation.size() == 4)
            s += "equation = " + e.equation[0] + "*x^3 + " + e.equation[1] + "*x^2 + " + e.equation[2] + "*x + " +
                 e.equation[3] + "\n";
        for (size_t i = 0; i < e.extra.size(); ++i)
            s += "parameter" + std::to_string(i + 1) + " = " + e.extra[i] + "\n";
    }
    return s;
}

std::string BoardSimulator::sendingReply() const {
    const std::string& mode = options_.sending;
    std::string s;
    if (mode == "lorawan" || mode == "both")
        s += "Sending mode: LoRaWAN\nDevEUI: " + options_.devEui +
             "\nAppEUI: 70B3D57ED0000000\nAppKEY: 2B7E151628AED2A6ABF7158809CF4F3C\nActivation Mode: OTAA\n";
    if (mode == "4g" || mode == "both")
        s += "Sending mode: 4G LTE\nServer IP: 192.0.2.10\nServer Port: 5683\n";
    return s;
}

std::string BoardSimulator::measureReply(int position) {
    const SimEntry& e = entries_[static_cast<size_t>(position)];
    if (measureOverflow_)
        return std::to_string(e.channel) + "," + std::to_string(e.category) + ",ovf," + std::to_string(e.rawUnit) +
               ",ovf," + std::to_string(e.conversionUnit) + "\n";
    const double t = static_cast<double>(nowMs() - startMs_) / 1000.0;
    double raw = 0;
    switch (e.rawUnit) {
    case 6:
        raw = 12.0 + 4.0 * std::sin(t / 3.0);
        break;
    case 22:
        raw = 2200.0 + 150.0 * std::sin(t / 5.0);
        break;
    case 4:
        raw = 109000.0 + 500.0 * std::sin(t / 7.0);
        break;
    default:
        raw = 1000.0 + 10.0 * std::sin(t);
    }
    double converted = raw;
    if (e.conversionType == 5 && e.equation.size() == 4) {
        // writeConfig took only coefficients that read as numbers.
        auto coefficient = [&](size_t i) { return StrictNumbers::toReal(e.equation[i]).value_or(0.0); };
        const double a = coefficient(0), b = coefficient(1), c = coefficient(2), d = coefficient(3);
        converted = ((a * raw + b) * raw + c) * raw + d;
    } else if (e.conversionType == 2 || e.conversionType == 3) {
        converted = (raw / 1000.0 - 100.0) / 0.385;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d,%d,%.4f,%d,%.4f,%d\n", e.channel, e.category, raw, e.rawUnit, converted,
                  e.conversionUnit);
    return buf;
}

std::string BoardSimulator::dumpText() const {
    std::string s;
    s.reserve(static_cast<size_t>(options_.dumpFrames) * 48 + 64);
    const uint32_t start = 1714564800; // 2024-05-01 12:00:00 UTC
    std::vector<uint8_t> payload;
    for (long i = 0; i < options_.dumpFrames; ++i) {
        payload.clear();
        if (options_.kind == "SUMBRA") {
            putBE(payload, 12345 + static_cast<uint32_t>(i % 100), 4);
            putBE(payload, 23456, 4);
            putBE(payload, 234550, 4);
            putBE(payload, static_cast<uint32_t>(i), 4);
            putBE(payload, 900000, 4);
        } else {
            payload.push_back(0);
            payload.push_back(14);
            putBE(payload, static_cast<uint32_t>(i), 4);
            payload.push_back(1);
            payload.push_back(7);
            putBE(payload, static_cast<uint32_t>(200 + i % 100), 2);
            payload.push_back(2);
            payload.push_back(6);
            putBE(payload, static_cast<uint32_t>(4000 + i % 16000), 2);
        }
        s += std::to_string(payload.size());
        s += ", ";
        s += std::to_string(start + static_cast<uint32_t>(i) * 600);
        s += ", ";
        s += hexBytes(payload);
        s += '\n';
    }
    for (const std::string& line : customDump_)
        s += line + "\n";
    return s;
}

std::optional<std::string> BoardSimulator::writeConfig(const std::string& args) {
    const auto w = words(args);
    if (w.size() < 8 || w[0] != "253")
        return std::string("Invalid configuration line\n");
    int v[7];
    for (int i = 0; i < 7; ++i)
        if (!parseInt(w[static_cast<size_t>(i) + 1], v[i]))
            return std::string("Invalid configuration field\n");
    SimEntry e;
    e.channel = v[0];
    e.type = v[1];
    e.rawUnit = v[2];
    e.category = v[3];
    e.powerSupply = v[4];
    e.conversionType = v[5];
    e.conversionUnit = v[6];
    size_t next = 8;
    if (e.conversionType == 5) {
        if (w.size() < 12)
            return std::string("Missing equation coefficients\n");
        e.equation.assign(w.begin() + 8, w.begin() + 12);
        next = 12;
    }
    e.extra.assign(w.begin() + static_cast<long>(next), w.end());
    // Like a board, take no coefficient that is not a number ("inf", "nan", "1,5").
    for (const auto* list : {&e.equation, &e.extra})
        for (const std::string& number : *list)
            if (!isReal(number))
                return std::string("Invalid configuration field\n");
    entries_.push_back(e);
    return std::nullopt;
}

void BoardSimulator::handleControl(const std::string& line) {
    const auto w = words(line);
    auto ack = [&] { print("OK"); };
    if (w.empty()) {
        ack();
        return;
    }
    const std::string& verb = w[0];
    if (verb == "fault" && w.size() >= 2) {
        if (w[1] == "none") {
            faults_.clear();
            ack();
            return;
        }
        Fault f;
        f.mode = w[1];
        size_t i = 2;
        if (f.mode == "code") {
            if (w.size() < 3 || !parseInt(w[2], f.code)) {
                print("ERR fault code needs a number");
                return;
            }
            i = 3;
        }
        for (; i < w.size(); ++i) {
            if (startsWith(w[i], "times=") && parseInt(w[i].substr(6), f.times))
                continue;
            if (startsWith(w[i], "skip=") && parseInt(w[i].substr(5), f.skip))
                continue;
            if (startsWith(w[i], "match=")) {
                // The match may hold spaces: it runs to the end of the line.
                const size_t at = line.find("match=");
                f.match = unescape(line.substr(at + 6));
                break;
            }
        }
        faults_.push_back(f);
        ack();
    } else if (verb == "reply" && w.size() >= 2) {
        // reply <match with \x20 for spaces> <escaped bytes>
        const size_t sp = line.find(' ', 6);
        ScriptedReply r;
        r.match = unescape(line.substr(6, sp == std::string::npos ? std::string::npos : sp - 6));
        r.bytes = sp == std::string::npos ? std::string() : unescape(line.substr(sp + 1));
        scripted_.push_back(r);
        ack();
    } else if (verb == "delay" && w.size() == 2) {
        if (!parseInt(w[1], replyDelayMs_)) {
            print("ERR delay needs a number of milliseconds");
            return;
        }
        ack();
    } else if (verb == "wireless" && w.size() >= 2) {
        wirelessOk_ = w[1] == "ok";
        if (w.size() >= 3 && !parseInt(w[2], wirelessDelayMs_)) {
            print("ERR wireless delay needs a number of milliseconds");
            return;
        }
        ack();
    } else if (verb == "kind" && w.size() == 2) {
        options_.kind = w[1];
        resetConfig();
        ack();
    } else if (verb == "pcb" && w.size() == 2) {
        options_.pcb = w[1];
        ack();
    } else if (verb == "deveui" && w.size() == 2) {
        options_.devEui = w[1];
        ack();
    } else if (verb == "software" && w.size() == 2) {
        options_.software = w[1];
        ack();
    } else if (verb == "period" && w.size() == 2) {
        if (!parseInt(w[1], options_.periodMinutes)) {
            print("ERR period needs a number of minutes");
            return;
        }
        ack();
    } else if (verb == "sending" && w.size() == 2) {
        options_.sending = w[1];
        ack();
    } else if (verb == "rate" && w.size() == 2) {
        const auto bytesPerSecond = StrictNumbers::toInt64(w[1]);
        if (!bytesPerSecond || *bytesPerSecond < 0) {
            print("ERR rate needs a number of bytes per second");
            return;
        }
        options_.rateBytesPerSecond = static_cast<long>(*bytesPerSecond);
        ack();
    } else if (verb == "dump-frames" && w.size() == 2) {
        const auto n = StrictNumbers::toInt64(w[1]);
        if (!n) {
            print("ERR dump-frames needs a number");
            return;
        }
        options_.dumpFrames = static_cast<long>(*n);
        ack();
    } else if (verb == "dump-line") {
        customDump_.push_back(unescape(line.size() > 10 ? line.substr(10) : std::string()));
        ack();
    } else if (verb == "dump-clear") {
        options_.dumpFrames = 0;
        customDump_.clear();
        ack();
    } else if (verb == "measure-overflow" && w.size() == 2) {
        measureOverflow_ = w[1] == "on";
        ack();
    } else if (verb == "config" && w.size() >= 2 && w[1] == "clear") {
        entries_.clear();
        ack();
    } else if (verb == "config" && w.size() >= 2 && w[1] == "reset") {
        resetConfig();
        ack();
    } else if (verb == "config" && w.size() >= 3 && w[1] == "add") {
        if (auto error = writeConfig(line.substr(line.find("add") + 4)))
            print("ERR " + *error);
        else
            ack();
    } else if (verb == "quit") {
        ack();
        quit_ = true;
    } else {
        print("ERR unknown control line: " + line);
    }
}
