/*
 * Computes the checksum a byte at a time from a table filled at compile time, and appends it to a
 * command as text.
 */
#include "model/link/Crc16.h"

#include <array>

namespace {
constexpr std::array<uint16_t, 256> makeTable() {
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc =
                (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        // What is left of byte i after eight shifts: for i = 1, seven give 0x8000 and the eighth
        // carries out, leaving 0x1021.
        table[static_cast<size_t>(i)] = crc;
    }
    return table;
}
constexpr auto kTable = makeTable();
} // namespace

uint16_t crc16CcittFalse(const char* data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<uint8_t>(data[i]);
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF]);
    }
    return crc;
}

QByteArray frameCommand(const QByteArray& commandText) {
    static const char hex[] = "0123456789ABCDEF";
    const uint16_t crc = crc16CcittFalse(commandText);
    QByteArray line;
    line.reserve(commandText.size() + 5);
    line.append(commandText);
    line.append(' ');
    // Highest digit first with leading zeros kept, so the CRC takes four characters whatever its
    // value. The space before it is not part of the checksum.
    line.append(hex[(crc >> 12) & 0xF]);
    line.append(hex[(crc >> 8) & 0xF]);
    line.append(hex[(crc >> 4) & 0xF]);
    line.append(hex[crc & 0xF]);
    return line;
}
