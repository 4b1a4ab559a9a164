#pragma once
// The component effect templates carry in place of live particle systems. It holds the effect's blob as
// Base64 text, the blob's cache key and one record per particle system; playing takes an empty instance
// per record from the template pool, hangs it under the record's node, applies the record's byte range and
// object references, links the systems to each other and starts them. Releasing clears the instances and
// gives them back. The timeline's effect clips drive it through the clip start and end hooks.
//
// Every Play is paired with a Release: a Play on a built player releases the built set first, so no pooled
// instance is left behind. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "actor/particles/ParticleSystemData.h"
#include "engine/particles/ParticleSystem.h"
#include "timeline/player/TimelineMonoBase.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Effects {

class ParticleSystemPlayer : public YarvTimeline::TimelineMonoBase {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    ParticleSystemPlayer() = default;
    // A copy carries the template's settings, not what the original built or decoded.
    ParticleSystemPlayer(const ParticleSystemPlayer& other);
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;
    static void RegisterComponent(engine::ComponentRegistry& registry);

    void OnTimelinePlay(bool isPlay) override;
    void OnTimelineRelease() override;

    void Play();
    void Stop();
    void Release();

    // The decoded blob; none when there is no text or key (logged). Bad Base64 throws
    // engine::FormatException.
    Bytes GetAllBytes();
    // A copy of [startIndex, endIndex) of the blob; none (logged) without a blob or when the blob ends
    // before endIndex. A negative startIndex of a non-empty range throws engine::ArgumentOutOfRangeException.
    std::optional<std::vector<uint8_t>> GetBytes(int32_t startIndex, int32_t endIndex);

    void GenerateParticleSystem();
    void UpdateParticleSystemRenderer(engine::ParticleSystemRenderer* renderer, engine::ParticleSystem* system,
                                      const ParticleSystemData* data);
    void SetAfterPariticleSystemSettings(bool isSpecial);
    void SetSubEmittersModuleView(engine::ParticleSystem* system, const ParticleSystemData* data, bool isSpecial);
    static void SetExternalForcesModuleView(engine::ParticleSystem* system, const ParticleSystemData* data);
    static void SetCollisionModuleView(engine::ParticleSystem* system, const ParticleSystemData* data);
    static void SetTriggerModuleView(engine::ParticleSystem* system, const ParticleSystemData* data);
    // The system on the first child of `node`: where the build placed the node's instance.
    static engine::ParticleSystem* GetParticleSystemByNode(engine::Transform* node);

    static void ResetParticleSystem(engine::ParticleSystem* system, engine::ParticleSystemRenderer* renderer);
    static void ResetSubEmittersModule(engine::ParticleSystem* system);
    static void ResetExternalForcesModule(engine::ParticleSystem* system);
    static void ResetCollisionModule(engine::ParticleSystem* system);
    static void ResetTriggerModule(engine::ParticleSystem* system);
    static void ResetCustomData(engine::ParticleSystem* system);

    std::string particleData;
    std::string md5;
    std::vector<ParticleSystemData> particleSystemDatas;
    // False: the effect keeps particle systems of its own and the player builds nothing.
    bool isCanPlay = true;

    // What the last Play built, in build order.
    std::vector<engine::Handle<engine::ParticleSystem>> particleSystems;
    std::vector<engine::Handle<engine::ParticleSystemRenderer>> particleSystemRenderers;
    // Taken from the cache on the first build and kept until the player is destroyed.
    Bytes serializeBytes;

    static inline const std::vector<engine::Handle<engine::Material>> m_SharedMaterials;
    static inline const std::vector<engine::Handle<engine::Mesh>> m_Meshs;

    // Gives back the cache count, whether or not this player took one.
    void OnDestroy() override;

private:
    // The record a built system came from; none when the scripts replaced the records since.
    const ParticleSystemData* RecordOf(size_t built) const;
    // GetAllBytes without taking a reference to the blob: it lives as long as serializeBytes.
    const std::vector<uint8_t>* AllBytes();
    // GetBytes without the copy, for the build: the view lives as long as serializeBytes.
    std::optional<std::span<const uint8_t>> ViewBytes(int32_t startIndex, int32_t endIndex);

    // Parallel to particleSystems: the record index and the pooled instance of each built system (the
    // instance goes back even when its template lost a component).
    std::vector<size_t> builtRecords_;
    std::vector<engine::Handle<engine::SceneObject>> builtObjects_;
};

}  // namespace YarvGame::Effects
