/*
 * Checks a byte stream for UTF-8, keeping between calls only the number of continuation bytes
 * still owed and the range allowed for the next one. A lead byte sets both, and each accepted
 * continuation byte lowers the count.
 */
#include "text/Utf8Validator.h"

#include <cstring>

bool Utf8Validator::feed(const char* data, size_t size) {
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    const uint8_t* end = p + size;
    while (p < end) {
        if (need_ == 0) {
            // Plain ASCII, eight bytes at a time.
            while (end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, 8);
                // A top bit is set somewhere in the word, so the byte-wise code below takes over.
                if (word & 0x8080808080808080ULL)
                    break;
                p += 8;
            }
            if (p == end)
                break;
            const uint8_t b = *p++;
            if (b < 0x80)
                continue;
            lo_ = 0x80;
            hi_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
            } else if (b == 0xE0) {
                need_ = 2;
                // E0 80 80 would be an overlong U+0000.
                lo_ = 0xA0;
            } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
                need_ = 2;
            } else if (b == 0xED) {
                need_ = 2;
                // ED A0 would begin a surrogate.
                hi_ = 0x9F;
            } else if (b == 0xF0) {
                need_ = 3;
                lo_ = 0x90;
            } else if (b >= 0xF1 && b <= 0xF3) {
                need_ = 3;
            } else if (b == 0xF4) {
                need_ = 3;
                // F4 90 would exceed U+10FFFF.
                hi_ = 0x8F;
            } else {
                return false;
            }
        } else {
            const uint8_t b = *p++;
            if (b < lo_ || b > hi_)
                return false;
            // Only the second byte of a character can have a narrowed range.
            lo_ = 0x80;
            hi_ = 0xBF;
            --need_;
        }
    }
    return true;
}
