#pragma once
// The decoded blobs of baked effects, one per key, shared by every player with that key and counted by
// reference: a blob's text is decoded once while its entry lives. The key is the template's; it is
// compared, never worked out from the text. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace YarvGame::Effects {

struct PSSerData {
    int32_t refCount = 0;
    // Shared with the players that took the entry, so that dropping the entry leaves them their bytes.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
};

class ParticleSystemDataSerMgr {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    // The entry's bytes with one more count, decoding `particleData` only when the key has no entry. An
    // empty key or text is logged and gives none; text that is not Base64 throws engine::FormatException.
    static Bytes GetParticleSystemData(const std::string& key, const std::string& particleData);
    // One count back; the entry goes at 0. An unknown key does nothing.
    static void Remove(const std::string& key);
    static void Clear();

    static inline std::unordered_map<std::string, PSSerData> effectDict;
};

}  // namespace YarvGame::Effects
