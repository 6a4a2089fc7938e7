#pragma once
// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final XOR)
// carried by every command line.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

uint16_t crc16CcittFalse(const char* data, size_t size);
inline uint16_t crc16CcittFalse(const QByteArray& data) {
    return crc16CcittFalse(data.constData(), static_cast<size_t>(data.size()));
}

// The command line as sent, without the line feed: text, a space, the CRC in
// four upper-case hexadecimal digits.
QByteArray frameCommand(const QByteArray& commandText);
