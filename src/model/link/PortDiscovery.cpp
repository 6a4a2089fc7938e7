/*
 * Lists serial ports with a hardware text and picks out those whose text carries a known USB
 * identity. The machine's own ports and those described in an environment variable take the same
 * form, so matching treats them alike. Matching sorts the ports by name first, so its result does
 * not depend on the order the system lists them in.
 */
#include "model/link/PortDiscovery.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

// Walks both names together, comparing digit runs as numbers and anything else character by
// character, case included.
bool naturalLess(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int si = i, sj = j;
            while (si < a.size() && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < b.size() && b[sj] == QLatin1Char('0'))
                ++sj;
            int ei = si, ej = sj;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Without leading zeros the longer run is the larger number: 9 against 10 is settled
            // by 1 < 2 digits. Nothing is converted, so a run of any length cannot overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int cmp = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (cmp != 0)
                return cmp < 0;
            // Equal values: fewer leading zeros first, then go on.
            if (si - i != sj - j)
                return si - i < sj - j;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name has run out: the one with less left comes first, so "COM" sorts before "COM1", and
    // equal names give false as a sort requires.
    return a.size() - i < b.size() - j;
}

QList<PortEntry> matchPorts(QList<SerialPortDescription> ports, const UsbIdentityTable& table) {
    std::stable_sort(ports.begin(), ports.end(),
                     [](const SerialPortDescription& x, const SerialPortDescription& y) {
                         return naturalLess(x.name, y.name);
                     });
    QList<PortEntry> found;
    for (const auto& port : ports) {
        for (const auto& [key, identity] : table) {
            // The search goes on after a match, so a port fitting two table entries is listed
            // under both.
            if (port.hardwareId.contains(identity, Qt::CaseInsensitive))
                found.append(PortEntry{port.name, key});
        }
    }
    return found;
}

QList<SerialPortDescription> parseVirtualPorts(const QString& spec) {
    QList<SerialPortDescription> ports;
    for (const QString& item : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Split at the last '=', so the path may contain one itself. An item with no '=' (-1) or
        // nothing before it (0) is skipped.
        const int eq = item.lastIndexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString path = item.left(eq).trimmed();
        const QString identity = item.mid(eq + 1).trimmed().toUpper();
        if (path.isEmpty() || identity.isEmpty())
            continue;
        // "/dev/pts/4=239a:800c" becomes the name "/dev/pts/4" with the text "VID:PID=239A:800C".
        ports.append({path, QStringLiteral("VID:PID=") + identity});
    }
    return ports;
}

QList<SerialPortDescription> systemSerialPorts() {
    QList<SerialPortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString hardwareId;
        // A port lacking either number is still listed, with an empty hardware text. Both numbers
        // are padded to four digits, since matching compares text: 0x5A is written 005A.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            hardwareId = QStringLiteral("USB VID:PID=%1:%2")
                             .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                             .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                             .toUpper();
        }
        ports.append({info.portName(), hardwareId});
    }
    for (const SerialPortDescription& port : parseVirtualPorts(qEnvironmentVariable("OSTRELL_VIRTUAL_PORTS")))
        if (QFileInfo::exists(port.name))
            ports.append(port);
    return ports;
}
