/*
 * Converts a particle system and its renderer to and from a flat binary record. Each section has
 * one field template that lists its values in record order; running it with `Out` appends them to
 * a writer, and with `In` fills them from a reader. A macro turns the templates into pairs of
 * public overloads, one pair per module type. The whole-system functions handle the seed fields
 * first, then the modules, then the renderer, and log a failure instead of passing it on. The
 * record carries no names or tags, so the order of the calls is the format.
 */
#include "effects/particles/ParticleSystemSerializedMgr.h"

#include <exception>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

namespace YarvGame::Effects {

namespace {

using namespace engine;

// One description of each section serves both directions: `Out` writes a field from the module, `In` reads it
// into the module. A condition tests the module's field, which the reader has just set from the record.
struct Out {
    // Lets a section choose its branch at compile time where the two directions need different
    // code, as they do for counted lists.
    static constexpr bool kReading = false;
    ParticleSystemWriter& w;
    template <typename T>
    void operator()(const T& value) const {
        // The overload follows the field's declared type, so changing a field's type in a module
        // can change the bytes written for it.
        w.Write(value);
    }
};

struct In {
    static constexpr bool kReading = true;
    ParticleSystemReader& r;
    template <typename T>
    void operator()(T& value) const {
        // The overload follows the field's type, and with it the number of bytes consumed: one for
        // a bool, four for an int, float or enumeration, and a measured extent for curves and
        // gradients. Each value is stored in the module at once, so later conditions can test it.
        r.ReadInto(value);
    }
};

// The fewest bytes a burst and a min-max curve take in a record.
constexpr size_t kBurstMinimum = 43;
// A min-max curve has 20 fixed bytes and three present flags, 23 in all; a burst puts 20 bytes of
// its own ahead of one, 43. Both are lower bounds, since each curve that is present adds more, so
// they can reject an impossible count but do not prove that the elements fit.
constexpr size_t kMinMaxCurveMinimum = 23;

// Passes the module's switch through and returns it, so that callers can stop there. A disabled
// module therefore contributes only its flag, and on reading, its other fields keep the values
// they had before.
template <typename IO, typename M>
bool Enabled(IO io, M& m) {
    io(m.enabled);
    return m.enabled;
}

// The main module has no switch and is stored in full. The order follows no grouping: the rotation
// fields, for example, are spread over three places. Sorting the lines would change the format,
// and existing records would put their values into the wrong fields.
template <typename IO, typename M>
void MainFields(IO io, M& m) {
    io(m.duration);
    io(m.playOnAwake);
    io(m.startRotationYMultiplier);
    io(m.startRotationZ);
    io(m.startRotationZMultiplier);
    io(m.flipRotation);
    io(m.startColor);
    io(m.gravityModifier);
    io(m.gravityModifierMultiplier);
    io(m.simulationSpace);
    io(m.startRotationY);
    io(m.useUnscaledTime);
    io(m.scalingMode);
    io(m.maxParticles);
    io(m.emitterVelocityMode);
    io(m.stopAction);
    io(m.cullingMode);
    io(m.ringBufferMode);
    io(m.simulationSpeed);
    io(m.startRotationXMultiplier);
    io(m.startRotationX);
    io(m.startRotationMultiplier);
    io(m.loop);
    io(m.prewarm);
    io(m.startDelay);
    io(m.startDelayMultiplier);
    io(m.startLifetime);
    io(m.startLifetimeMultiplier);
    io(m.startSpeed);
    io(m.startSpeedMultiplier);
    io(m.startSize3D);
    io(m.startSize);
    io(m.startSizeMultiplier);
    io(m.startSizeX);
    io(m.startSizeXMultiplier);
    io(m.startSizeY);
    io(m.startSizeYMultiplier);
    io(m.startSizeZ);
    io(m.startSizeZMultiplier);
    io(m.startRotation3D);
    io(m.startRotation);
    io(m.ringBufferLoopRange);
}

template <typename IO, typename M>
void EmissionFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.rateOverTime);
    io(m.rateOverDistance);
    io(m.rateOverDistanceMultiplier);
    // Has to be `if constexpr`: `Out` has no `r` and `In` has no `w`, so a plain `if` would not
    // compile for either.
    if constexpr (IO::kReading) {
        // The count resizes the module's list first; then as many bursts as it holds are read in place.
        const int32_t count = io.r.ReadInt();
        // Runs before the list is resized, so an impossible count throws without allocating. With
        // 500 bytes left, 500 / 43 is 11: a count of 11 goes on and 12 throws.
        io.r.CheckCount(count, kBurstMinimum, "burst");
        m.SetBurstCount(count);
        for (Burst& burst : m.bursts) io.r.ReadInto(burst);
    } else {
        // The reader takes exactly as many bursts as this count says, so it must equal the number
        // the loop below writes.
        io.w.Write(m.burstCount());
        for (const Burst& burst : m.bursts) io.w.Write(burst);
    }
}

template <typename IO, typename M>
void ShapeFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.shapeType);
    io(m.angle);
    io(m.radius);
    io(m.radiusThickness);
    io(m.arc);
    io(m.arcMode);
    io(m.arcSpeed);
    io(m.radiusSpeed);
    io(m.donutRadius);
    io(m.textureClipThreshold);
    io(m.textureClipChannel);
    io(m.useMeshColors);
    io(m.useMeshMaterialIndex);
    // With the switch off the index takes no bytes, and a module being read keeps its old index.
    // The switch has to go first in both directions.
    if (m.useMeshMaterialIndex) io(m.meshMaterialIndex);
    io(m.length);
    io(m.position);
    io(m.rotation);
    io(m.scale);
    io(m.alignToDirection);
    io(m.randomDirectionAmount);
    io(m.sphericalDirectionAmount);
    io(m.randomPositionAmount);
}

// The axes run z, y, x here, with each group's multipliers ahead of its curves, whereas force over
// lifetime stores x, y, z with the curves first. `speedModifier` opens the section but its
// multiplier comes near the end. The order of one section can't be carried over to another.
template <typename IO, typename M>
void VelocityOverLifetimeFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.speedModifier);
    io(m.radialMultiplier);
    io(m.radial);
    io(m.orbitalOffsetZMultiplier);
    io(m.orbitalOffsetYMultiplier);
    io(m.orbitalOffsetXMultiplier);
    io(m.orbitalOffsetZ);
    io(m.orbitalOffsetY);
    io(m.orbitalOffsetX);
    io(m.orbitalZMultiplier);
    io(m.orbitalYMultiplier);
    io(m.orbitalXMultiplier);
    io(m.orbitalZ);
    io(m.orbitalY);
    io(m.orbitalX);
    io(m.zMultiplier);
    io(m.yMultiplier);
    io(m.xMultiplier);
    io(m.z);
    io(m.y);
    io(m.x);
    io(m.speedModifierMultiplier);
    io(m.space);
}

template <typename IO, typename M>
void LimitVelocityOverLifetimeFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.separateAxes);
    // Only one form of the limit is stored, and the flag tells the reader which. The fields of the
    // other form are neither written nor changed on reading. The multiplier precedes its curve per
    // axis but follows it in the single form.
    if (m.separateAxes) {
        io(m.limitXMultiplier);
        io(m.limitX);
        io(m.limitYMultiplier);
        io(m.limitY);
        io(m.limitZMultiplier);
        io(m.limitZ);
    } else {
        io(m.limit);
        io(m.limitMultiplier);
    }
    io(m.dampen);
    io(m.space);
    io(m.drag);
    io(m.dragMultiplier);
    io(m.multiplyDragByParticleSize);
    io(m.multiplyDragByParticleVelocity);
}

template <typename IO, typename M>
void InheritVelocityFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.mode);
    io(m.curve);
    io(m.curveMultiplier);
}

template <typename IO, typename M>
void LifetimeByEmitterSpeedFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.curve);
    io(m.curveMultiplier);
    io(m.range);
}

template <typename IO, typename M>
void ForceOverLifetimeFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.x);
    io(m.y);
    io(m.z);
    io(m.xMultiplier);
    io(m.yMultiplier);
    io(m.zMultiplier);
    io(m.space);
    io(m.randomized);
}

template <typename IO, typename M>
void ColorOverLifetimeFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.color);
}

template <typename IO, typename M>
void ColorBySpeedFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.color);
    io(m.range);
}

template <typename IO, typename M>
void SizeOverLifetimeFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.separateAxes);
    // Chooses between three axes and one size in the same way as the velocity limit: the unused
    // form is missing from the record, and reading leaves it as it was.
    if (m.separateAxes) {
        io(m.xMultiplier);
        io(m.x);
        io(m.yMultiplier);
        io(m.y);
        io(m.zMultiplier);
        io(m.z);
    } else {
        io(m.size);
        io(m.sizeMultiplier);
    }
}

// Stores the single size and all three axes whatever `separateAxes` says, unlike size over
// lifetime. The flag is plain data here and does not alter the length of the section.
template <typename IO, typename M>
void SizeBySpeedFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.separateAxes);
    io(m.range);
    io(m.size);
    io(m.sizeMultiplier);
    io(m.x);
    io(m.xMultiplier);
    io(m.y);
    io(m.yMultiplier);
    io(m.z);
    io(m.zMultiplier);
}

// The axes are stored even when `separateAxes` is off. Each multiplier goes before its curve here,
// and after it in rotation by speed.
template <typename IO, typename M>
void RotationOverLifetimeFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.separateAxes);
    io(m.xMultiplier);
    io(m.x);
    io(m.yMultiplier);
    io(m.y);
    io(m.zMultiplier);
    io(m.z);
}

template <typename IO, typename M>
void RotationBySpeedFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.separateAxes);
    io(m.range);
    io(m.x);
    io(m.xMultiplier);
    io(m.y);
    io(m.yMultiplier);
    io(m.z);
    io(m.zMultiplier);
}

template <typename IO, typename M>
void ExternalForcesFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.multiplier);
    io(m.multiplierCurve);
    io(m.influenceFilter);
    io(m.influenceMask);
}

// Neither `separateAxes` nor `remapEnabled` leaves anything out: strengths and remap curves are
// stored for every axis once the module is enabled. Making them conditional would shift all the
// values behind them.
template <typename IO, typename M>
void NoiseFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.separateAxes);
    io(m.strength);
    io(m.strengthMultiplier);
    io(m.strengthX);
    io(m.strengthXMultiplier);
    io(m.strengthY);
    io(m.strengthYMultiplier);
    io(m.strengthZ);
    io(m.strengthZMultiplier);
    io(m.frequency);
    io(m.scrollSpeed);
    io(m.scrollSpeedMultiplier);
    io(m.damping);
    io(m.octaveCount);
    io(m.octaveMultiplier);
    io(m.octaveScale);
    io(m.quality);
    io(m.remapEnabled);
    io(m.remap);
    io(m.remapMultiplier);
    io(m.remapX);
    io(m.remapXMultiplier);
    io(m.remapY);
    io(m.remapYMultiplier);
    io(m.remapZ);
    io(m.remapZMultiplier);
    io(m.positionAmount);
    io(m.rotationAmount);
    io(m.sizeAmount);
}

template <typename IO, typename M>
void CollisionFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.type);
    // These settings are stored for world collisions only. For another type the reader goes
    // straight from the type to `lifetimeLoss`, and the module's world settings stay as they were.
    // An enumeration read from a record keeps whatever number was stored, and one that matches no
    // known type also takes the short path.
    if (m.type == CollisionType::World) {
        io(m.mode);
        io(m.dampen);
        io(m.dampenMultiplier);
        io(m.bounce);
        io(m.bounceMultiplier);
        io(m.quality);
        io(m.collidesWith);
        io(m.maxCollisionShapes);
        io(m.enableDynamicColliders);
        io(m.colliderForce);
        io(m.multiplyColliderForceByCollisionAngle);
        io(m.multiplyColliderForceByParticleSize);
        io(m.multiplyColliderForceByParticleSpeed);
        io(m.voxelSize);
    }
    io(m.lifetimeLoss);
    io(m.lifetimeLossMultiplier);
    io(m.minKillSpeed);
    io(m.maxKillSpeed);
    io(m.radiusScale);
    io(m.sendCollisionMessages);
}

template <typename IO, typename M>
void TriggerFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.inside);
    io(m.outside);
    io(m.enter);
    io(m.exit);
    io(m.colliderQueryMode);
    io(m.radiusScale);
}

template <typename IO, typename M>
void SubEmittersFields(IO io, M& m) {
    // The switch is the whole section. The emitters themselves are not part of the record, so
    // reading changes nothing but this flag.
    Enabled(io, m);
}

template <typename IO, typename M>
void TextureSheetAnimationFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.mode);
    // In another mode the tile, animation and row settings are left out, and on reading they keep
    // their earlier values.
    if (m.mode == SheetAnimationMode::Grid) {
        io(m.numTilesX);
        io(m.numTilesY);
        io(m.animation);
        io(m.rowIndex);
        io(m.rowMode);
        io(m.rowIndex);  // stored twice; the second decides
    }
    io(m.timeMode);
    // Exactly one of three cases applies after the time mode: FPS stores `fps`, Lifetime stores
    // the frame curve and its multiplier, and any other value, even an unknown one, stores
    // `speedRange`. A new time mode would fall into that last case unless all three conditions
    // were revisited.
    if (m.timeMode == SheetTimeMode::FPS) io(m.fps);
    if (m.timeMode != SheetTimeMode::Lifetime && m.timeMode != SheetTimeMode::FPS) io(m.speedRange);
    if (m.timeMode == SheetTimeMode::Lifetime) {
        io(m.frameOverTime);
        io(m.frameOverTimeMultiplier);
    }
    io(m.startFrame);
    io(m.startFrameMultiplier);
    io(m.cycleCount);
    io(m.uvChannelMask);
}

template <typename IO, typename M>
void LightsFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.ratio);
    io(m.useRandomDistribution);
    io(m.useParticleColor);
    io(m.sizeAffectsRange);
    io(m.rangeMultiplier);
    io(m.range);
    io(m.intensityMultiplier);
    io(m.intensity);
    io(m.maxLights);
}

template <typename IO, typename M>
void TrailFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    io(m.mode);
    // Each mode stores only its own settings, and a value that is neither mode stores none of
    // them. The reader then continues at `textureMode` in every case.
    if (m.mode == TrailMode::PerParticle) {
        io(m.ratio);
        io(m.lifetime);
        io(m.lifetimeMultiplier);
        io(m.minVertexDistance);
        io(m.worldSpace);
        io(m.dieWithParticles);
    } else if (m.mode == TrailMode::Ribbon) {
        io(m.ribbonCount);
        io(m.splitSubEmitterRibbons);
        io(m.attachRibbonsToTransform);
    }
    io(m.textureMode);
    io(m.sizeAffectsWidth);
    io(m.sizeAffectsLifetime);
    io(m.inheritParticleColor);
    io(m.colorOverLifetime);
    io(m.widthOverTrail);
    io(m.colorOverTrail);
    io(m.widthOverTrailMultiplier);
    io(m.generateLightingData);
    io(m.shadowBias);
}

template <typename IO, typename M>
void CustomDataFields(IO io, M& m) {
    if (!Enabled(io, m)) return;
    // Both streams are stored, one after the other, each beginning with its mode. A mode that is
    // neither Vector nor Color adds nothing more, so such a stream is its mode alone.
    for (int32_t stream = 0; stream < 2; ++stream) {
        io(m.Stream(stream).mode);
        const CustomDataMode mode = m.GetMode(stream);
        if (mode == CustomDataMode::Vector) {
            // The components are set one by one; the stream's own component count is left as it is.
            if constexpr (IO::kReading) {
                const int32_t count = io.r.ReadInt();
                // Bounds the loop by the bytes left and turns a negative count into zero. Two
                // components holding plain constants take 46 bytes, so a count of 2 with only 40
                // left throws before a component is changed.
                const size_t n = io.r.CheckCount(count, kMinMaxCurveMinimum, "custom data component");
                for (size_t i = 0; i < n; ++i) io.r.ReadInto(m.VectorComponent(stream, static_cast<int32_t>(i)));
            } else {
                // The stream's own count decides how many components are written, and it goes
                // ahead of them because the reader has no other way to find their end.
                const int32_t count = m.GetVectorComponentCount(stream);
                io.w.Write(count);
                for (int32_t i = 0; i < count; ++i) io.w.Write(m.GetVector(stream, i));
            }
        } else if (mode == CustomDataMode::Color) {
            io(m.Stream(stream).color);
        }
    }
}

template <typename IO, typename R>
void RendererFields(IO io, R* renderer) {
    // Checked before the reference is formed, and before any field is written or read, so a null
    // renderer leaves the writer or reader where it was.
    if (!renderer) throw ArgumentNullException("the particle system has no renderer");
    R& m = *renderer;
    io(m.renderMode);
    io(m.lengthScale);
    io(m.normalDirection);
    io(m.sortMode);
    io(m.sortingFudge);
    io(m.minParticleSize);
    io(m.maxParticleSize);
    io(m.alignment);
    io(m.flip);
    io(m.allowRoll);
    io(m.pivot);
    io(m.maskInteraction);
    io(m.shadowCastingMode);
    io(m.shadowBias);
    io(m.lightProbeUsage);
    io(m.reflectionProbeUsage);
    io(m.enableGPUInstancing);
}

// The modules in record order, between the seed fields and the renderer.
template <typename IO, typename S>
void ModuleSections(IO io, S& s) {
    // This single list sets the section order for both directions, which keeps them matched.
    // Sections follow each other without markers or lengths: inserting, removing or moving one
    // makes existing records read out of step from that point on.
    MainFields(io, s.main);
    EmissionFields(io, s.emission);
    ShapeFields(io, s.shape);
    VelocityOverLifetimeFields(io, s.velocityOverLifetime);
    LimitVelocityOverLifetimeFields(io, s.limitVelocityOverLifetime);
    InheritVelocityFields(io, s.inheritVelocity);
    LifetimeByEmitterSpeedFields(io, s.lifetimeByEmitterSpeed);
    ForceOverLifetimeFields(io, s.forceOverLifetime);
    ColorOverLifetimeFields(io, s.colorOverLifetime);
    ColorBySpeedFields(io, s.colorBySpeed);
    SizeOverLifetimeFields(io, s.sizeOverLifetime);
    SizeBySpeedFields(io, s.sizeBySpeed);
    RotationOverLifetimeFields(io, s.rotationOverLifetime);
    RotationBySpeedFields(io, s.rotationBySpeed);
    ExternalForcesFields(io, s.externalForces);
    NoiseFields(io, s.noise);
    CollisionFields(io, s.collision);
    TriggerFields(io, s.trigger);
    SubEmittersFields(io, s.subEmitters);
    TextureSheetAnimationFields(io, s.textureSheetAnimation);
    LightsFields(io, s.lights);
    TrailFields(io, s.trails);
    // Last of the modules; the renderer's fields follow directly, so this section must end exactly
    // where they begin.
    CustomDataFields(io, s.customData);
}

}  // namespace

// Defines both directions for one module type from the same field template, so they can't drift
// apart. `Serialize` passes a const module and `Deserialize` a mutable one, which is why the
// templates deduce the module type `M` instead of naming it. Exceptions from these functions reach
// the caller.
#define YARV_PARTICLE_SECTION(Module, Fields)                                                                 \
    void ParticleSystemSerializedMgr::Serialize(const engine::Module& module, ParticleSystemWriter& writer) { \
        Fields(Out{writer}, module);                                                                          \
    }                                                                                                         \
    void ParticleSystemSerializedMgr::Deserialize(engine::Module& module, ParticleSystemReader& reader) {     \
        Fields(In{reader}, module);                                                                           \
    }

// The module type picks the overload, and the second argument must be the template written for
// that module. The order of these lines has no effect on the record; `ModuleSections` decides
// that.
YARV_PARTICLE_SECTION(MainModule, MainFields)
YARV_PARTICLE_SECTION(EmissionModule, EmissionFields)
YARV_PARTICLE_SECTION(ShapeModule, ShapeFields)
YARV_PARTICLE_SECTION(VelocityOverLifetimeModule, VelocityOverLifetimeFields)
YARV_PARTICLE_SECTION(LimitVelocityOverLifetimeModule, LimitVelocityOverLifetimeFields)
YARV_PARTICLE_SECTION(InheritVelocityModule, InheritVelocityFields)
YARV_PARTICLE_SECTION(LifetimeByEmitterSpeedModule, LifetimeByEmitterSpeedFields)
YARV_PARTICLE_SECTION(ForceOverLifetimeModule, ForceOverLifetimeFields)
YARV_PARTICLE_SECTION(ColorOverLifetimeModule, ColorOverLifetimeFields)
YARV_PARTICLE_SECTION(ColorBySpeedModule, ColorBySpeedFields)
YARV_PARTICLE_SECTION(SizeOverLifetimeModule, SizeOverLifetimeFields)
YARV_PARTICLE_SECTION(SizeBySpeedModule, SizeBySpeedFields)
YARV_PARTICLE_SECTION(RotationOverLifetimeModule, RotationOverLifetimeFields)
YARV_PARTICLE_SECTION(RotationBySpeedModule, RotationBySpeedFields)
YARV_PARTICLE_SECTION(ExternalForcesModule, ExternalForcesFields)
YARV_PARTICLE_SECTION(NoiseModule, NoiseFields)
YARV_PARTICLE_SECTION(CollisionModule, CollisionFields)
YARV_PARTICLE_SECTION(TriggerModule, TriggerFields)
YARV_PARTICLE_SECTION(SubEmittersModule, SubEmittersFields)
YARV_PARTICLE_SECTION(TextureSheetAnimationModule, TextureSheetAnimationFields)
YARV_PARTICLE_SECTION(LightsModule, LightsFields)
YARV_PARTICLE_SECTION(TrailModule, TrailFields)
YARV_PARTICLE_SECTION(CustomDataModule, CustomDataFields)

#undef YARV_PARTICLE_SECTION

void ParticleSystemSerializedMgr::Serialize(const engine::ParticleSystemRenderer* renderer,
                                            ParticleSystemWriter& writer) {
    // Unlike the whole-system functions, this overload lets the exception for a null renderer out
    // to its caller.
    RendererFields(Out{writer}, renderer);
}

void ParticleSystemSerializedMgr::Deserialize(engine::ParticleSystemRenderer* renderer, ParticleSystemReader& reader) {
    RendererFields(In{reader}, renderer);
}

ParticleSystemWriter ParticleSystemSerializedMgr::SerializeParticleSystem(
    const engine::ParticleSystem* system, const engine::ParticleSystemRenderer* renderer) {
    ParticleSystemWriter writer;
    try {
        // Thrown inside the try block on purpose of the flow below: a null system is logged like
        // any other failure, and the caller gets a writer to which nothing was added.
        if (!system) throw ArgumentNullException("no particle system");
        // The reader expects one byte for the flag and four for the seed ahead of the main module.
        // The seed is written even when the system picks its own, which keeps that offset fixed.
        writer.Write(system->useAutoRandomSeed).Write(system->randomSeed);
        ModuleSections(Out{writer}, *system);
        // A null renderer is noticed only here, when the seed fields and all modules are already
        // in the writer.
        Serialize(renderer, writer);
    } catch (const std::exception& e) {
        Log::Error("序列化粒子系统数据失败");
        Log::Exception(DescribeException(e));
    }
    // Reached after a failure too. The writer then holds whatever was written up to that point,
    // and the log entry is the only sign that the record is incomplete.
    return writer;
}

void ParticleSystemSerializedMgr::DeserializeParticleSystem(engine::ParticleSystem* system,
                                                            engine::ParticleSystemRenderer* renderer,
                                                            ParticleSystemReader* reader) {
    // Null arguments are logged and end the call before anything is read, so neither the system
    // nor the reader changes. A null renderer is not tested here; it surfaces after the modules.
    if (!system) {
        Log::Error("ParticleSystem is null");
        return;
    }
    if (!reader) {
        Log::Error("ParticleSystemReader is null");
        return;
    }
    try {
        system->useAutoRandomSeed = reader->ReadBool();
        // Always stored; it only counts for a system that does not pick its own seed.
        const uint32_t seed = reader->ReadUInt32();
        if (!system->useAutoRandomSeed) system->randomSeed = seed;
        // Works on the live system, field by field. If the record ends early, the sections already
        // read keep their new values and the rest keep their old ones; nothing is rolled back.
        ModuleSections(In{*reader}, *system);
        Deserialize(renderer, *reader);
    } catch (const std::exception& e) {
        // The exception stops here, so a caller sees a normal return. The reader's position stays
        // where reading stopped, which is not the start of the next record.
        Log::Error("反序列化粒子系统数据失败");
        Log::Exception(DescribeException(e));
    }
}

}  // namespace YarvGame::Effects
