#pragma once
// A particle system's settings as one record of plain values, and back. The record has no header: the
// random-seed fields, then the modules in a fixed order, then the renderer. A module other than main writes
// its enabled flag first and nothing else while it is off. Object references (materials, meshes, planes and
// the like) are not part of it.
//
// Reading applies each value to the system before the next is read, so a record that fails part way keeps
// what came before the failure.

#include "effects/particles/ParticleSystemReader.h"
#include "effects/particles/ParticleSystemWriter.h"
#include "engine/particles/ParticleSystem.h"

namespace YarvGame::Effects {

class ParticleSystemSerializedMgr {
public:
    ParticleSystemSerializedMgr() = delete;

    // The record of the system and its renderer. An error on the way is logged and what was written so far
    // is returned.
    static ParticleSystemWriter SerializeParticleSystem(const engine::ParticleSystem* system,
                                                        const engine::ParticleSystemRenderer* renderer);
    // Applies one record. Never throws: a missing system or reader is logged and nothing is read; a record
    // that fails (too short, a bad count, no renderer when its section comes) is logged and left where it
    // failed.
    static void DeserializeParticleSystem(engine::ParticleSystem* system, engine::ParticleSystemRenderer* renderer,
                                          ParticleSystemReader* reader);

    static void Serialize(const engine::MainModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::EmissionModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::ShapeModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::VelocityOverLifetimeModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::LimitVelocityOverLifetimeModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::InheritVelocityModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::LifetimeByEmitterSpeedModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::ForceOverLifetimeModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::ColorOverLifetimeModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::ColorBySpeedModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::SizeOverLifetimeModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::SizeBySpeedModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::RotationOverLifetimeModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::RotationBySpeedModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::ExternalForcesModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::NoiseModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::CollisionModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::TriggerModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::SubEmittersModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::TextureSheetAnimationModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::LightsModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::TrailModule& module, ParticleSystemWriter& writer);
    static void Serialize(const engine::CustomDataModule& module, ParticleSystemWriter& writer);
    // Throws ArgumentNullException without a renderer.
    static void Serialize(const engine::ParticleSystemRenderer* renderer, ParticleSystemWriter& writer);

    static void Deserialize(engine::MainModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::EmissionModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::ShapeModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::VelocityOverLifetimeModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::LimitVelocityOverLifetimeModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::InheritVelocityModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::LifetimeByEmitterSpeedModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::ForceOverLifetimeModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::ColorOverLifetimeModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::ColorBySpeedModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::SizeOverLifetimeModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::SizeBySpeedModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::RotationOverLifetimeModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::RotationBySpeedModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::ExternalForcesModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::NoiseModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::CollisionModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::TriggerModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::SubEmittersModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::TextureSheetAnimationModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::LightsModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::TrailModule& module, ParticleSystemReader& reader);
    static void Deserialize(engine::CustomDataModule& module, ParticleSystemReader& reader);
    // Throws ArgumentNullException without a renderer, before reading.
    static void Deserialize(engine::ParticleSystemRenderer* renderer, ParticleSystemReader& reader);
};

}  // namespace YarvGame::Effects
