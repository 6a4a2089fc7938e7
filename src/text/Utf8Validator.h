#pragma once
// Incremental UTF-8 check: a character split across two reads is fine,
// bytes that can never form UTF-8 (overlongs, surrogates, stray
// continuation bytes) are not.

#include <cstddef>
#include <cstdint>

class Utf8Validator {
public:
    // False as soon as the bytes seen so far cannot be UTF-8.
    bool feed(const char* data, size_t size);
    // True when no character is left half-received.
    bool complete() const { return need_ == 0; }
    void reset() {
        need_ = 0;
        lo_ = 0x80;
        hi_ = 0xBF;
    }

private:
    int need_ = 0;
    uint8_t lo_ = 0x80;
    uint8_t hi_ = 0xBF;
};
