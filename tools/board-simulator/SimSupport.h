#pragma once
// Small helpers the simulator's parts share: the clock, the report lines on
// standard output, C escapes both ways and the words of a control line.

#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

// Marks a 50 ms pause inside a scripted reply ("\p" in a control line).
inline const std::string pauseMarker = "\x01P";

int64_t nowMs();

// One line on standard output, flushed at once: the controlling process waits
// on it.
void report(const std::string& line);

// Bytes as one printable line: \\ \n \r \t, and \xNN for other control bytes
// and for anything beyond ASCII.
std::string escapeBytes(const std::string& bytes);
// C escapes: \n \r \t \\ \xNN; \p becomes pauseMarker.
std::string unescape(const std::string& text);

std::vector<std::string> words(const std::string& text);
bool startsWith(const std::string& text, const std::string& prefix);
// Strict decimal integer; `out` is left as it was when the text is not one.
bool parseInt(const std::string& text, int& out);

} // namespace Sim
