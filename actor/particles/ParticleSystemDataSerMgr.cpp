/*
 * Decodes base64 particle data once per key and shares the bytes through a reference-counted
 * table. Each successful fetch adds one use, which one Remove gives back. The bytes are held by
 * shared pointer, so a caller's copy outlives its table entry.
 */
#include "actor/particles/ParticleSystemDataSerMgr.h"

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/zip/ZipHelper.h"

namespace YarvGame::Effects {

ParticleSystemDataSerMgr::Bytes ParticleSystemDataSerMgr::GetParticleSystemData(const std::string& key,
                                                                                const std::string& particleData) {
    if (key.empty()) {
        engine::Log::Error("key is null ");
        return nullptr;
    }
    if (particleData.empty()) {
        engine::Log::Error("particleData is null ");
        return nullptr;
    }
    // A hit ignores particleData, so a key must stand for one content.
    if (auto it = effectDict.find(key); it != effectDict.end()) {
        ++it->second.refCount;
        return it->second.bytes;
    }
    auto bytes = std::make_shared<const std::vector<uint8_t>>(Zip::Base64Decode(particleData));
    effectDict.emplace(key, PSSerData{1, bytes});
    return bytes;
}

void ParticleSystemDataSerMgr::Remove(const std::string& key) {
    auto it = effectDict.find(key);
    if (it == effectDict.end()) return;
    // Two fetches count 2; the first Remove leaves 1, the second erases the entry.
    if (--it->second.refCount <= 0) effectDict.erase(it);
}

void ParticleSystemDataSerMgr::Clear() {
    engine::Log::Info("清空粒子系统缓存的二进制数据");
    // Drops entries whatever their counts.
    effectDict.clear();
}

YARV_LUA_PUBLISH(ParticleSystemDataSerMgr) {
    engine::LuaClass<ParticleSystemDataSerMgr>("ParticleSystemDataSerMgr")
        .Static("Remove", &ParticleSystemDataSerMgr::Remove)
        .Static("Clear", &ParticleSystemDataSerMgr::Clear);
}

}  // namespace YarvGame::Effects
