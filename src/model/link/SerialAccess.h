#pragma once
// Access to the boards' serial ports on Linux: the udev rule that opens them
// to the user at the seat, and what to do when an open is refused.

#include <QString>

namespace SerialAccess {

// Where the Debian package puts the rule.
inline const QString UDEV_RULE_PATH = QStringLiteral("/usr/lib/udev/rules.d/70-ostrell.rules");

// The rule for every board and bootloader identity of the catalogue: their
// serial ports and USB devices go to the logged-in user (TAG+="uaccess").
// The file number stays below 73, where udev applies that tag.
QString udevRuleText();

// The one line added to an open refused for want of access rights, saying
// what to do about it.
QString permissionHint();

// The failure text of an open that failed: the platform's text, plus the
// hint on a line of its own when the port exists but this user may not read
// and write it.
QString openFailureText(const QString& platformText, const QString& portPath, bool permissionRefused);

// A port that fails under an exchange: how a technician is told.
inline const char* const LINK_FAILED_TEXT = "the board was unplugged or its USB link failed";

} // namespace SerialAccess
