#include "engine/particles/ParticleSystem.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"

namespace engine {

int16_t Burst::ToCount(float value) {
    if (std::isnan(value)) return 0;
    // Truncated to a 32-bit number first (saturating, where a plain cast would be undefined), then to its
    // low 16 bits.
    constexpr float kLimit = 2147483648.0f;
    // The limits are compared as floats before the cast: 2147483648 is exact in a float, while the
    // largest int32_t is not.
    const int32_t whole = value >= kLimit    ? std::numeric_limits<int32_t>::max()
                          : value <= -kLimit ? std::numeric_limits<int32_t>::min()
                                             : static_cast<int32_t>(value);
    // Counts beyond 16 bits wrap: 65537 becomes 1 and 40000 becomes -25536.
    return static_cast<int16_t>(whole);
}

// Shrinking drops bursts from the end; growing keeps the existing ones.
void EmissionModule::SetBurstCount(int32_t count) {
    if (count < 0) throw ArgumentOutOfRangeException("burst count " + std::to_string(count) + " is negative");
    bursts.resize(static_cast<size_t>(count));
}

const Burst& EmissionModule::GetBurst(int32_t index) const {
    if (index < 0 || index >= burstCount())
        throw ArgumentOutOfRangeException("burst " + std::to_string(index) + " of " + std::to_string(burstCount()));
    return bursts[static_cast<size_t>(index)];
}

// GetBurst does the range check. The cast is allowed because this method is not const, so the list
// it writes to is not either.
void EmissionModule::SetBurst(int32_t index, const Burst& burst) { const_cast<Burst&>(GetBurst(index)) = burst; }

CustomDataStream& CustomDataModule::Stream(int32_t stream) {
    if (stream < 0 || stream >= static_cast<int32_t>(streams.size()))
        throw ArgumentOutOfRangeException("custom data stream " + std::to_string(stream));
    return streams[static_cast<size_t>(stream)];
}

MinMaxCurve& CustomDataModule::VectorComponent(int32_t stream, int32_t component) {
    // The stream is checked first, so a bad stream is reported even if the component is bad too.
    CustomDataStream& s = Stream(stream);
    if (component < 0 || component >= CustomDataStream::kMaxComponents)
        throw ArgumentOutOfRangeException("custom data component " + std::to_string(component) + " of stream " +
                                          std::to_string(stream));
    return s.vector[static_cast<size_t>(component)];
}

template <typename F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    SceneObject* owner = withChildren ? sceneObject() : nullptr;
    if (!owner) {
        f(*this);
        return;
    }
    // Most systems are leaves, the only systems they reach their own: found without the walk and the list.
    if (owner->transform()->childCount() == 0) {
        for (size_t i = 1; i < owner->componentCount(); ++i) {  // 0 is the transform
            Component* c = owner->GetComponentAt(i);
            if (c == this)
                f(*this);
            else if (auto* system = detail::ComponentAs<ParticleSystem>(c))
                f(*system);
        }
        return;
    }
    // Gathered into a list kept between calls: pooled effects play and stop their systems every time they
    // are used, and that should not cost an allocation each. The actions only set flags, so no call nests.
    static thread_local std::vector<ParticleSystem*> systems;
    owner->GetComponentsInChildren(systems, true);
    for (ParticleSystem* system : systems) f(*system);
    systems.clear();
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) {
        s.playing_ = true;
        s.emitting_ = true;
        s.paused_ = false;
        ++s.playCount_;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior) {
    ForEach(withChildren, [stopBehavior](ParticleSystem& s) {
        s.playing_ = false;
        s.emitting_ = false;
        s.paused_ = false;
        ++s.stopCount_;
        // Only the latest behaviour is kept, while the counter tells how many stops there were.
        s.lastStopBehavior_ = stopBehavior;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) { ++s.clearCount_; });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep) {
    ForEach(withChildren, [&](ParticleSystem& s) {
        // Simulate(2) followed by Simulate(0.5) without restart leaves the time at 2.5; with
        // restart it would be 0.5.
        s.time_ = restart ? t : s.time_ + t;
        s.paused_ = true;
        s.playing_ = false;
        // Recorded on each system reached, with the arguments as they were passed to the first
        // one.
        s.simulateCalls_.push_back({t, withChildren, restart, fixedTimeStep});
    });
}

std::unique_ptr<Component> ParticleSystem::Clone() const { return std::make_unique<ParticleSystem>(*this); }

}  // namespace engine

#include "engine/script/LuaClass.h"

// Scripts get the renderer with what its base publishes; no constructor or method is added here.
YARV_LUA_PUBLISH(engine_ParticleSystemRenderer) {
    engine::LuaClass<engine::ParticleSystemRenderer>("ParticleSystemRenderer").Base<engine::Renderer>();
}
