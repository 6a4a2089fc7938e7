// The identity's wake-up period is arithmetic on numbers from the board:
// whatever the digits, the read gives hours * 60 + minutes exactly, or fails
// when that does not fit an int (or a digit run does not fit 64 bits).
// Checked against a reference computed in 128 bits, both on the value alone
// and inside a whole "read debug" reply.
#include "model/link/BoardReplyParser.h"
#include "model/link/SerialErrors.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Nothing for a run longer than any 64-bit value.
std::optional<__int128> runValue(std::string_view run) {
    while (run.size() > 1 && run.front() == '0')
        run.remove_prefix(1);
    if (run.size() > 19)
        return std::nullopt;
    __int128 v = 0;
    for (char c : run)
        v = v * 10 + (c - '0');
    if (v > INT64_MAX)
        return std::nullopt;
    return v;
}

std::optional<int> expectedMinutes(std::string_view value) {
    std::vector<std::string_view> runs;
    for (size_t i = 0; i < value.size();) {
        if (!isDigit(value[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < value.size() && isDigit(value[end]))
            ++end;
        runs.push_back(value.substr(i, end - i));
        i = end;
    }
    if (runs.size() != 3)
        return std::nullopt;
    __int128 numbers[3];
    for (size_t i = 0; i < 3; ++i) {
        const auto n = runValue(runs[i]);
        if (!n)
            return std::nullopt;
        numbers[i] = *n;
    }
    const __int128 minutes = numbers[0] * 60 + numbers[1];
    if (minutes > INT_MAX)
        return std::nullopt;
    return static_cast<int>(minutes);
}

std::optional<int> parsedMinutes(std::string_view value) {
    try {
        return BoardReply::wakeupPeriodMinutes(value);
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

std::optional<int> minutesFromReply(std::string_view value) {
    QByteArray reply("PCB revision = 3.7\nSoftware revision: 2.0\nDevEUI: 0011223344556677\n"
                     "External flash size: 8 MB\nExternal flash occupied space: 0 %\nWakeup period: ");
    reply.append(value.data(), static_cast<int>(value.size()));
    reply.append("\n");
    try {
        return BoardReply::parseReadDebug(reply).RtcTime;
    } catch (const ProtocolError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::optional<int> expected = expectedMinutes(value);
    require(parsedMinutes(value) == expected);
    // Inside a reply the value must stay one line with one separator.
    if (value.find_first_of("\n:=") == std::string_view::npos)
        require(minutesFromReply(value) == expected);
    return 0;
}
