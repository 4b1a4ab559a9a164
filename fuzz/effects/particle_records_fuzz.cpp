// Arbitrary bytes as one particle system's record, applied to a fresh system and renderer, then to a system
// without a renderer, and the system that came out written again.
//
// Input: the whole input is the record's slice, held in a buffer of exactly its size so that a read past
// its end is the sanitizer's to see.
#include <cstdint>
#include <cstring>
#include <memory>

#include "effects/particles/ParticleSystemSerializedMgr.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"

using namespace YarvGame::Effects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::ClearSinks();
        return true;
    }();
    (void)quiet;
    auto slice = std::make_unique<uint8_t[]>(size);
    if (size) std::memcpy(slice.get(), data, size);

    engine::ParticleSystem system;
    engine::ParticleSystemRenderer renderer;
    ParticleSystemReader reader({slice.get(), size});
    ParticleSystemSerializedMgr::DeserializeParticleSystem(&system, &renderer, &reader);
    if (reader.position() > size) __builtin_trap();

    engine::ParticleSystem bare;
    ParticleSystemReader again({slice.get(), size});
    ParticleSystemSerializedMgr::DeserializeParticleSystem(&bare, nullptr, &again);

    ParticleSystemWriter written = ParticleSystemSerializedMgr::SerializeParticleSystem(&system, &renderer);
    if (written.GetAllBytes().size() < written.Length()) __builtin_trap();
    return 0;
}
