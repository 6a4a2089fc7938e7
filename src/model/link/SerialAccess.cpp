/*
 * Writes the udev rule text from the identity tables, and adds advice to an open failure that
 * comes from missing access rights. The rule grants access ahead of time; the advice is for a user
 * whose machine lacks it. Whether to give it is decided by asking the system about the device
 * file, not from the refusal alone.
 */
#include "model/link/SerialAccess.h"

#include "config/configFileUi.h"

#include <QFile>
#include <QStringList>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace SerialAccess {

QString udevRuleText() {
    QStringList lines{
        QStringLiteral(
            "# Keldra data-logger boards and their USB bootloader: written by ostrell-cli udev-rule."),
        QStringLiteral("# The user logged in at the seat may open their serial ports (Ostrell, ostrell-cli)"),
        QStringLiteral("# and their USB devices (the firmware flash tool), without joining dialout."),
    };
    // Each identity yields a comment line with its name and two rules, one for the serial port and
    // one for the USB device.
    for (const UsbIdentityTable* table : {&KDR_BOARD_VID_PID(), &KDR_BOOTLOADER_VID_PID()}) {
        for (const auto& [name, identity] : *table) {
            // "239A:800C" is cut into "239a" and "800c": udev matches text by case, and the kernel
            // gives these attributes in lower case.
            const QString vendor = identity.section(QLatin1Char(':'), 0, 0).toLower();
            const QString product = identity.section(QLatin1Char(':'), 1, 1).toLower();
            lines.append(QStringLiteral("# ") + name);
            // ATTRS also looks at parent devices, which a tty needs because the ids sit on the USB
            // device above it. The usb rule below matches that device itself, hence ATTR.
            lines.append(
                QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                               "TAG+=\"uaccess\"")
                    .arg(vendor, product));
            lines.append(
                QStringLiteral("SUBSYSTEM==\"usb\", ATTR{idVendor}==\"%1\", ATTR{idProduct}==\"%2\", "
                               "TAG+=\"uaccess\"")
                    .arg(vendor, product));
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString permissionHint() {
    return QStringLiteral("This user may not open the port: install Ostrell's udev rule (the Debian package "
                          "does; otherwise: sudo ostrell-cli udev-rule %1) or join the dialout group "
                          "(sudo usermod -aG dialout $USER), then unplug the board and log in again.")
        .arg(UDEV_RULE_PATH);
}

QString openFailureText(const QString& platformText, const QString& portPath, bool permissionRefused) {
    // Stays false on platforms other than Linux, where the platform's text is returned unchanged.
    bool refused = false;
#ifdef Q_OS_LINUX
    // A port held by another program is refused too; only a port this user
    // may not open gets the hint.
    const QByteArray path = QFile::encodeName(
        portPath.startsWith(QLatin1Char('/')) ? portPath : QStringLiteral("/dev/") + portPath);
    // The hint needs all three: the open was refused for permission, the device file exists, and
    // this user lacks read or write access to it. A bare name such as ttyACM0 is checked as
    // /dev/ttyACM0.
    refused = permissionRefused && !path.isEmpty() && ::access(path.constData(), F_OK) == 0 &&
              ::access(path.constData(), R_OK | W_OK) != 0;
#else
    Q_UNUSED(portPath)
    Q_UNUSED(permissionRefused)
#endif
    return refused ? platformText + QLatin1Char('\n') + permissionHint() : platformText;
}

} // namespace SerialAccess
