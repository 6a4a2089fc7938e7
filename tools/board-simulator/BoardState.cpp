/*
 * Holds the simulated board's settings and writes its replies as text, without the errorCode line
 * that BoardAnswers adds. The configuration entries are the centre: writeConfig() appends them,
 * configReply() lists them and measureReply() picks one by its position in the same vector. The
 * frame count feeds both the occupied percentage and the dump, so the frame sizes used by the two
 * must agree. Misreads distort the listing and leave the stored entries alone.
 */
#include "BoardState.h"

#include "SimSupport.h"
#include "text/StrictNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += hex[b >> 4];
        s += hex[b & 0xF];
    }
    return s;
}

// Appends the lowest width bytes, most significant first: 200 in two bytes gives 00 C8. Higher
// bits are dropped.
void putBE(std::vector<uint8_t>& v, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        v.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

bool isReal(const std::string& s) {
    return StrictNumbers::toReal(s).has_value();
}

} // namespace

// startMs is the time origin of the simulated measurements. resetConfig() reads kind, so it runs
// in the body, after the members are set.
BoardState::BoardState(const SimOptions& options)
    : kind(options.kind), pcb(options.pcb), devEui(options.devEui), software(options.software),
      periodMinutes(options.periodMinutes), dumpFrames(options.dumpFrames), sending(options.sending),
      startMs(Sim::nowMs()) {
    resetConfig();
}

// Puts back the entries of the board kind, replacing what was written since; a kind not named here
// starts with none. Other state, such as the period, is not touched.
void BoardState::resetConfig() {
    // channel, type, rawUnit, category, powerSupply, conversionType, conversionUnit, equation, extra
    if (kind == "PELORN")
        entries = {{1, 2, 6, 0, 4, 0, 6, {}, {}},   // current loop
                   {2, 2, 4, 14, 0, 2, 7, {}, {}}}; // PT100
    else if (kind == "CARVET")
        entries = {{1, 2, 22, 0, 0, 0, 22, {}, {"1650", "2700"}}, // frequency
                   {1, 2, 4, 0, 0, 3, 7, {}, {}}};                // temperature
    else
        entries.clear();
}

// Returns the error text, or nothing on success. The entry is built in a local and appended last,
// so a rejected line leaves the list as it was. Repeated lines append repeated entries.
std::optional<std::string> BoardState::writeConfig(const std::string& args) {
    const auto w = Sim::words(args);
    // Eight words are the minimum: the leading 253 and seven integers.
    if (w.size() < 8 || w[0] != "253")
        return std::string("Invalid configuration line\n");
    int v[7];
    for (int i = 0; i < 7; ++i)
        if (!Sim::parseInt(w[static_cast<size_t>(i) + 1], v[i]))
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
    // Conversion type 5 takes words 8 to 11 as coefficients, so extras start at word 12 and a line
    // of 11 words is refused. For other types the extras start at word 8.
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
    entries.push_back(e);
    return std::nullopt;
}

// Clears what dumpText() prints; the configuration entries and the sending period survive.
void BoardState::eraseFlash() {
    dumpFrames = 0;
    customDump.clear();
}

long BoardState::occupiedPercent() const {
    // A stored frame: a length byte, a 4-byte time, then the payload of dumpText().
    const long long frameBytes = 5 + (kind == "SUMBRA" ? 20 : 14);
    const long long flashBytes = 8LL * 1024 * 1024;
    const long long used = static_cast<long long>(dumpFrames) * frameBytes;
    // Rounds up so that a single frame already shows as 1 %: (1900 + 8388607) / 8388608 is 1,
    // while no frames give 0. The result is capped at 100 however many frames are set.
    return static_cast<long>(std::min<long long>(100, (used * 100 + flashBytes - 1) / flashBytes));
}

std::string BoardState::readDebugReply() const {
    return "PCB revision = " + pcb + "\n" + "Software revision: " + software + "\n" + "DevEUI: " + devEui +
           "\n" + "External flash size: 8 MB\n" +
           "External flash occupied space: " + std::to_string(occupiedPercent()) + " %\n" +
           "Wakeup period: " + std::to_string(periodMinutes / 60) + "h " +
           std::to_string(periodMinutes % 60) + "m 0s\n";
}

std::string BoardState::configReply() const {
    std::string s;
    int number = 0;
    for (const SimEntry& stored : entries) {
        // Works on a copy, so a misread changes what is listed while measureReply() keeps using
        // the stored values.
        SimEntry e = stored;
        for (const SimMisread& m : misreads) {
            // Positions count from 0, like configNumber. If two misreads name the same field of
            // one entry, the later one wins; a field name not in the table changes nothing.
            if (m.position != static_cast<size_t>(number))
                continue;
            for (auto [name, field] :
                 {std::pair{"channel", &e.channel}, std::pair{"type", &e.type},
                  std::pair{"rawUnit", &e.rawUnit}, std::pair{"category", &e.category},
                  std::pair{"powerSupply", &e.powerSupply}, std::pair{"conversionType", &e.conversionType},
                  std::pair{"conversionUnit", &e.conversionUnit}})
                if (m.field == name)
                    *field = m.value;
        }
        // The increment belongs after the misread loop, which compares against the current number.
        s += "configNumber = " + std::to_string(number++) + "\n";
        s += "channel = " + std::to_string(e.channel) + "\n";
        s += "type = " + std::to_string(e.type) + "\n";
        s += "rawUnit = " + std::to_string(e.rawUnit) + "\n";
        s += "category = " + std::to_string(e.category) + "\n";
        s += "powerSupply = " + std::to_string(e.powerSupply) + "\n";
        s += "conversionType = " + std::to_string(e.conversionType) + "\n";
        s += "conversionUnit = " + std::to_string(e.conversionUnit) + "\n";
        // Coefficients go out as the text that was received, so a written value reads back digit
        // for digit.
        if (e.equation.size() == 4)
            s += "equation = " + e.equation[0] + "*x^3 + " + e.equation[1] + "*x^2 + " + e.equation[2] +
                 "*x + " + e.equation[3] + "\n";
        for (size_t i = 0; i < e.extra.size(); ++i)
            s += "parameter" + std::to_string(i + 1) + " = " + e.extra[i] + "\n";
    }
    return s;
}

// With "both", the LoRaWAN block comes first and 4G second. A value that matches no mode gives
// empty text, and the reply is then the errorCode line alone.
std::string BoardState::sendingReply() const {
    std::string s;
    if (sending == "lorawan" || sending == "both")
        s += "Sending mode: LoRaWAN\nDevEUI: " + devEui +
             "\nAppEUI: 70B3D57ED0000000\nAppKEY: 2B96DC16D895EAC5D16AA9E46EF442DD\nActivation Mode: OTAA\n";
    if (sending == "4g" || sending == "both")
        s += "Sending mode: 4G LTE\nServer IP: 192.0.2.10\nServer Port: 5683\n";
    return s;
}

// The position must be a valid index; BoardAnswers::answer() checks it before calling.
std::string BoardState::measureReply(int position) const {
    const SimEntry& e = entries[static_cast<size_t>(position)];
    if (measureOverflow)
        return std::to_string(e.channel) + "," + std::to_string(e.category) + ",ovf," +
               std::to_string(e.rawUnit) + ",ovf," + std::to_string(e.conversionUnit) + "\n";
    // Seconds since start drive slow sine waves, so successive measurements differ but stay in a
    // known band: raw unit 6, for instance, moves between 8 and 16.
    const double t = static_cast<double>(Sim::nowMs() - startMs) / 1000.0;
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
        // Evaluates the cubic from the highest power down, in the order configReply() prints.
        // Coefficients 0, 0, 2, 1 with raw 12 give 2 * 12 + 1 = 25.
        converted = ((a * raw + b) * raw + c) * raw + d;
    } else if (e.conversionType == 2 || e.conversionType == 3) {
        // The linear PT100 formula, 100 ohms at zero and 0.385 ohms per degree, with raw in
        // milliohms: 109000 gives 9 / 0.385, about 23.4. Conversion types without a branch here
        // report the raw value unchanged.
        converted = (raw / 1000.0 - 100.0) / 0.385;
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d,%d,%.4f,%d,%.4f,%d\n", e.channel, e.category, raw, e.rawUnit,
                  converted, e.conversionUnit);
    return buf;
}

std::string BoardState::dumpText() const {
    std::string s;
    // An estimate to limit reallocation: a line with a 14-byte payload takes 45 characters; longer
    // ones let the string grow.
    s.reserve(static_cast<size_t>(dumpFrames) * 48 + 64);
    const uint32_t start = 1714564800; // 2024-05-01 12:00:00 UTC
    std::vector<uint8_t> payload;
    for (long i = 0; i < dumpFrames; ++i) {
        payload.clear();
        if (kind == "SUMBRA") {
            putBE(payload, 12345 + static_cast<uint32_t>(i % 100), 4);
            putBE(payload, 23456, 4);
            putBE(payload, 234550, 4);
            // The frame index is part of the payload, so a reader can tell a lost or repeated
            // frame.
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
            // The remainder keeps the value at 19999 or less, which fits two bytes.
            putBE(payload, static_cast<uint32_t>(4000 + i % 16000), 2);
        }
        s += std::to_string(payload.size());
        s += ", ";
        // Frames are 600 s apart. Frame 1 of the 14-byte layout reads "14, 1714565400,
        // 000E00000001010700C902060FA1".
        s += std::to_string(start + static_cast<uint32_t>(i) * 600);
        s += ", ";
        s += hexBytes(payload);
        s += '\n';
    }
    // Custom lines follow the generated frames word for word, so they need not have the frame
    // format.
    for (const std::string& line : customDump)
        s += line + "\n";
    return s;
}
