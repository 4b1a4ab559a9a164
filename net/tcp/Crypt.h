#pragma once
// The stream cipher of the game connection: one RC4 keystream per direction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace YarvGame::Network {

class RC4 {
public:
    struct KEY {
        std::array<uint8_t, 256> state{};
        int32_t x = 0;
        int32_t y = 0;
    };

    RC4();
    // An empty key cannot key the cipher: returns false and leaves the state as it was.
    bool SetKey(std::span<const uint8_t> key);
    void Crypt(uint8_t* bytes, size_t offset, size_t size);
    void Crypt(std::span<uint8_t> bytes) { Crypt(bytes.data(), 0, bytes.size()); }

    const KEY& key() const { return key_; }

private:
    KEY key_;
};

class Crypt {
public:
    Crypt() = default;
    // Keys the send and the receive state alike; both keystreams restart.
    bool SetKey(std::span<const uint8_t> key);
    void Encrypt(std::span<uint8_t> bytes) { _rc4_enc.Crypt(bytes); }
    void Decrpty(std::span<uint8_t> bytes) { _rc4_dec.Crypt(bytes); }

    RC4& encoder() { return _rc4_enc; }
    RC4& decoder() { return _rc4_dec; }

private:
    RC4 _rc4_enc;
    RC4 _rc4_dec;
};

}  // namespace YarvGame::Network
