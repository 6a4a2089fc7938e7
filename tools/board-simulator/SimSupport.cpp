/*
 * Helpers for the simulator's clock, its output lines, and the passage between raw bytes, escaped
 * text, words and numbers; they keep no state between calls.
 */
#include "SimSupport.h"

#include "text/StrictNumbers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Sim {

int64_t nowMs() {
    using namespace std::chrono;
    // The steady clock never jumps when the system time is changed, so differences between two
    // readings hold; a single reading is no date.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void report(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Into a pipe, stdout would otherwise hold lines back while the reader waits for them.
    std::fflush(stdout);
}

std::string escapeBytes(const std::string& bytes) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up print as two digits: 0xC3 gives \xC3.
    for (unsigned char c : bytes) {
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

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end stays as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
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
            out += pauseMarker;
            break;
        case 'x':
            // Needs two characters after the x; "\x41" gives "A".
            if (i + 2 < text.size()) {
                out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            }
            break;
        default:
            out += e;
        }
    }
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    std::string x;
    // Runs of blanks vanish here, so callers that need exact spacing cut from the line.
    while (in >> x)
        w.push_back(x);
    return w;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool parseInt(const std::string& text, int& out) {
    const auto v = StrictNumbers::toInt(text);
    // On failure out keeps its value, which callers use for defaults.
    if (v)
        out = *v;
    return v.has_value();
}

} // namespace Sim
