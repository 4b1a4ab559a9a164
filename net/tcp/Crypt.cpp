/*
 * Implements RC4 with a state that persists between calls. Because each byte moves the keystream
 * on, both ends must process the same bytes in the same order after SetKey().
 */
#include "net/tcp/Crypt.h"

#include <utility>

namespace YarvGame::Network {

RC4::RC4() {
    for (int i = 0; i < 256; ++i) key_.state[i] = static_cast<uint8_t>(i);
}

bool RC4::SetKey(std::span<const uint8_t> key) {
    if (key.empty()) return false;
    auto& s = key_.state;
    for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    key_.x = 0;
    key_.y = 0;
    unsigned j = 0;
    for (size_t i = 0; i < 256; ++i) {
        // The key repeats over the 256 rounds: with a 16-byte key, round 17 uses key[1].
        j = (j + key[i % key.size()] + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    return true;
}

void RC4::Crypt(uint8_t* bytes, size_t offset, size_t size) {
    auto& s = key_.state;
    unsigned x = static_cast<unsigned>(key_.x) & 0xFF;
    unsigned y = static_cast<unsigned>(key_.y) & 0xFF;
    uint8_t* p = bytes + offset;
    for (size_t i = 0; i < size; ++i) {
        x = (x + 1) & 0xFF;
        y = (y + s[x]) & 0xFF;
        std::swap(s[x], s[y]);
        // XOR undoes itself, so the same routine enciphers and deciphers.
        p[i] ^= s[(s[x] + s[y]) & 0xFF];
    }
    // Saved so that the next call continues the keystream: 4 bytes and then 6 give the same result
    // as 10 at once.
    key_.x = static_cast<int32_t>(x);
    key_.y = static_cast<int32_t>(y);
}

bool Crypt::SetKey(std::span<const uint8_t> key) {
    if (key.empty()) return false;
    _rc4_enc.SetKey(key);
    _rc4_dec.SetKey(key);
    return true;
}

}  // namespace YarvGame::Network
