/*
 * Holds an effect's configuration as plain value structs, together with a record of what was asked
 * of the system. ParticleSystem owns one of each module by value, so settings are read and written
 * directly on its fields. Play, Stop, Clear and Simulate touch the private flags, counters, time
 * and call list, not the modules. A curve and the multiplier named after it are two separate
 * stored values: writing one does not change the other, so code that wants them to agree must set
 * both.
 */
#pragma once
// Particle systems as values: every setting of every module and of the renderer, stored as it is set (no
// clamping, no simulation), so that an effect asset's settings come back as they went in. The system is
// played, stopped and cleared as a flag; nothing moves. What a module refers to by object (materials,
// meshes, sprites, planes, colliders, force fields, sub-emitters, the light template) is kept by handle.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleTypes.h"
#include "engine/render/Renderer.h"

namespace engine {

// The settings of the system as a whole, and the one module without an enabled flag. Related
// fields are not declared side by side, so set them by name; a positional initialiser would be
// easy to get wrong.
struct MainModule {
    float duration = 5.0f;
    // Stored only: setting it does not start the system, which reports playing after a call to
    // Play.
    bool playOnAwake = true;
    float startRotationYMultiplier = 0.0f;
    MinMaxCurve startRotationZ;
    float startRotationZMultiplier = 0.0f;
    float flipRotation = 0.0f;
    MinMaxGradient startColor;
    MinMaxCurve gravityModifier;
    float gravityModifierMultiplier = 0.0f;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    MinMaxCurve startRotationY;
    bool useUnscaledTime = false;
    ScalingMode scalingMode = ScalingMode::Local;
    // A stored limit. No list of particles is sized from it.
    int32_t maxParticles = 1000;
    EmitterVelocityMode emitterVelocityMode = EmitterVelocityMode::Rigidbody;
    StopAction stopAction = StopAction::None;
    ParticleCullingMode cullingMode = ParticleCullingMode::Automatic;
    RingBufferMode ringBufferMode = RingBufferMode::Disabled;
    float simulationSpeed = 1.0f;
    float startRotationXMultiplier = 0.0f;
    MinMaxCurve startRotationX;
    float startRotationMultiplier = 0.0f;
    bool loop = true;
    bool prewarm = false;
    MinMaxCurve startDelay;
    float startDelayMultiplier = 0.0f;
    // The lifetime, speed and size curves start at the same number as their multipliers (5, 5 and
    // 1), so a new module is consistent until one of a pair is changed.
    MinMaxCurve startLifetime = MinMaxCurve(5.0f);
    float startLifetimeMultiplier = 5.0f;
    MinMaxCurve startSpeed = MinMaxCurve(5.0f);
    float startSpeedMultiplier = 5.0f;
    // Switching this on does not copy startSize into the three axis curves; they hold their own
    // values throughout.
    bool startSize3D = false;
    MinMaxCurve startSize = MinMaxCurve(1.0f);
    float startSizeMultiplier = 1.0f;
    MinMaxCurve startSizeX = MinMaxCurve(1.0f);
    float startSizeXMultiplier = 1.0f;
    MinMaxCurve startSizeY = MinMaxCurve(1.0f);
    float startSizeYMultiplier = 1.0f;
    MinMaxCurve startSizeZ = MinMaxCurve(1.0f);
    float startSizeZMultiplier = 1.0f;
    // As with size, the single rotation and the three axis rotations are kept next to each other,
    // whichever the flag selects.
    bool startRotation3D = false;
    MinMaxCurve startRotation;
    // Two ends in one vector, x then y. Their order is not checked.
    glm::vec2 ringBufferLoopRange{0.0f, 1.0f};

    // Compares the floats exactly, without the tolerance of Approximately, and a NaN in any float
    // makes a module unequal even to its own copy.
    bool operator==(const MainModule&) const = default;
};

// When particles are emitted: by time, by distance and in bursts. This module and the shape module
// start enabled; the other modules with such a flag start disabled.
struct EmissionModule {
    bool enabled = true;
    MinMaxCurve rateOverTime = MinMaxCurve(10.0f);
    // Starts as a default curve with multiplier 0, unlike the rate over time, which starts at 10
    // and has no multiplier field.
    MinMaxCurve rateOverDistance;
    float rateOverDistanceMultiplier = 0.0f;
    // Open to direct changes as well; the methods below add range checks and 32-bit indices.
    std::vector<Burst> bursts;

    // Signed, so that it compares with the int32_t indices without a conversion.
    int32_t burstCount() const { return static_cast<int32_t>(bursts.size()); }
    // New bursts are default ones; a negative count is refused (ArgumentOutOfRangeException).
    void SetBurstCount(int32_t count);
    // An index outside 0 to burstCount() - 1 throws ArgumentOutOfRangeException. The reference
    // points into the list, so it must not be kept across SetBurstCount or another change of size.
    const Burst& GetBurst(int32_t index) const;
    // Replaces an existing burst and never appends: after SetBurstCount(2) the indices 0 and 1
    // work and 2 throws.
    void SetBurst(int32_t index, const Burst& burst);

    bool operator==(const EmissionModule&) const = default;
};

// Where particles start and which way they head. Fields for different shapes exist side by side,
// so changing shapeType loses none of the others' settings.
struct ShapeModule {
    bool enabled = true;
    ShapeType shapeType = ShapeType::Cone;
    float angle = 25.0f;
    float radius = 1.0f;
    float radiusThickness = 1.0f;
    float arc = 360.0f;
    ArcMode arcMode = ArcMode::Random;
    MinMaxCurve arcSpeed;
    MinMaxCurve radiusSpeed;
    float donutRadius = 0.2f;
    float textureClipThreshold = 0.0f;
    TextureClipChannel textureClipChannel = TextureClipChannel::Alpha;
    bool useMeshColors = true;
    bool useMeshMaterialIndex = false;
    // Kept even while useMeshMaterialIndex is off, and not checked against the number of materials
    // of the mesh.
    int32_t meshMaterialIndex = 0;
    float length = 5.0f;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
    bool alignToDirection = false;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    float randomPositionAmount = 0.0f;
    // The emitting mesh, mesh renderer or sprite, for the shapes that take one.
    Handle<Mesh> mesh;
    // The three sources are independent: setting one does not clear the others, and shapeType is
    // not changed to match.
    Handle<Renderer> meshRenderer;
    Handle<Sprite> sprite;
    // The texture whose colours tint the emitted particles.
    Handle<Texture> texture;

    bool operator==(const ShapeModule&) const = default;
};

// Velocity added during a particle's life. The additive parts have multipliers of 0, while the
// speed modifier, a factor, starts at 1, so the defaults change nothing in either case.
struct VelocityOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve speedModifier = MinMaxCurve(1.0f);
    float radialMultiplier = 0.0f;
    MinMaxCurve radial;
    float orbitalOffsetZMultiplier = 0.0f;
    float orbitalOffsetYMultiplier = 0.0f;
    float orbitalOffsetXMultiplier = 0.0f;
    MinMaxCurve orbitalOffsetZ;
    MinMaxCurve orbitalOffsetY;
    MinMaxCurve orbitalOffsetX;
    float orbitalZMultiplier = 0.0f;
    float orbitalYMultiplier = 0.0f;
    float orbitalXMultiplier = 0.0f;
    MinMaxCurve orbitalZ;
    MinMaxCurve orbitalY;
    MinMaxCurve orbitalX;
    float zMultiplier = 0.0f;
    float yMultiplier = 0.0f;
    float xMultiplier = 0.0f;
    MinMaxCurve z;
    MinMaxCurve y;
    MinMaxCurve x;
    // Belongs to speedModifier at the top of the struct, and like it starts at the neutral factor.
    float speedModifierMultiplier = 1.0f;
    SimulationSpace space = SimulationSpace::Local;

    bool operator==(const VelocityOverLifetimeModule&) const = default;
};

// Caps on particle speed, with drag. Both the single limit and the limits for separate axes are
// stored.
struct LimitVelocityOverLifetimeModule {
    bool enabled = false;
    // Tells which of the two sets of limits is meant. Neither set is derived from the other when
    // it changes.
    bool separateAxes = false;
    float limitXMultiplier = 1.0f;
    MinMaxCurve limitX = MinMaxCurve(1.0f);
    float limitYMultiplier = 1.0f;
    MinMaxCurve limitY = MinMaxCurve(1.0f);
    float limitZMultiplier = 1.0f;
    MinMaxCurve limitZ = MinMaxCurve(1.0f);
    MinMaxCurve limit = MinMaxCurve(1.0f);
    float limitMultiplier = 1.0f;
    // A plain number here, whereas the field of the same name in CollisionModule is a curve with a
    // multiplier.
    float dampen = 0.0f;
    SimulationSpace space = SimulationSpace::Local;
    MinMaxCurve drag;
    float dragMultiplier = 0.0f;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;

    bool operator==(const LimitVelocityOverLifetimeModule&) const = default;
};

// How much of the emitter's own velocity is passed on. The multiplier starts at 0, so enabling the
// module is not enough by itself.
struct InheritVelocityModule {
    bool enabled = false;
    InheritVelocityMode mode = InheritVelocityMode::Initial;
    MinMaxCurve curve;
    float curveMultiplier = 0.0f;

    bool operator==(const InheritVelocityModule&) const = default;
};

// Scales lifetime by how fast the emitter moves. As a factor it starts at 1.
struct LifetimeByEmitterSpeedModule {
    bool enabled = false;
    MinMaxCurve curve = MinMaxCurve(1.0f);
    float curveMultiplier = 1.0f;
    // The emitter speeds that the curve is spread over, lowest in x and highest in y.
    glm::vec2 range{0.0f, 1.0f};

    bool operator==(const LifetimeByEmitterSpeedModule&) const = default;
};

// Three curves, each with its own multiplier starting at 0, and the space they are expressed in.
struct ForceOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    float xMultiplier = 0.0f;
    float yMultiplier = 0.0f;
    float zMultiplier = 0.0f;
    SimulationSpace space = SimulationSpace::Local;
    bool randomized = false;

    bool operator==(const ForceOverLifetimeModule&) const = default;
};

// Just a gradient: there is no multiplier to keep in step with it.
struct ColorOverLifetimeModule {
    bool enabled = false;
    MinMaxGradient color;

    bool operator==(const ColorOverLifetimeModule&) const = default;
};

// The same gradient idea driven by speed, hence the extra range of speeds.
struct ColorBySpeedModule {
    bool enabled = false;
    MinMaxGradient color;
    glm::vec2 range{0.0f, 1.0f};

    bool operator==(const ColorBySpeedModule&) const = default;
};

// Size factors, starting at 1 so that enabling the module leaves sizes alone. The overall size
// pair and the three axis pairs are held together.
struct SizeOverLifetimeModule {
    bool enabled = false;
    bool separateAxes = false;
    float xMultiplier = 1.0f;
    MinMaxCurve x = MinMaxCurve(1.0f);
    float yMultiplier = 1.0f;
    MinMaxCurve y = MinMaxCurve(1.0f);
    float zMultiplier = 1.0f;
    MinMaxCurve z = MinMaxCurve(1.0f);
    MinMaxCurve size = MinMaxCurve(1.0f);
    float sizeMultiplier = 1.0f;

    bool operator==(const SizeOverLifetimeModule&) const = default;
};

// The counterpart of SizeOverLifetimeModule with speed as the input; its fields are declared in
// another order, so the two cannot be filled by the same positional list.
struct SizeBySpeedModule {
    bool enabled = false;
    bool separateAxes = false;
    glm::vec2 range{0.0f, 1.0f};
    MinMaxCurve size = MinMaxCurve(1.0f);
    float sizeMultiplier = 1.0f;
    MinMaxCurve x = MinMaxCurve(1.0f);
    float xMultiplier = 1.0f;
    MinMaxCurve y = MinMaxCurve(1.0f);
    float yMultiplier = 1.0f;
    MinMaxCurve z = MinMaxCurve(1.0f);
    float zMultiplier = 1.0f;

    bool operator==(const SizeBySpeedModule&) const = default;
};

// Rotation is added rather than multiplied, so its multipliers start at 0 where those of the size
// modules start at 1. There is no separate overall pair as there is for size.
struct RotationOverLifetimeModule {
    bool enabled = false;
    bool separateAxes = false;
    float xMultiplier = 0.0f;
    MinMaxCurve x;
    float yMultiplier = 0.0f;
    MinMaxCurve y;
    float zMultiplier = 0.0f;
    MinMaxCurve z;

    bool operator==(const RotationOverLifetimeModule&) const = default;
};

// Adds a speed range to the fields of RotationOverLifetimeModule.
struct RotationBySpeedModule {
    bool enabled = false;
    bool separateAxes = false;
    glm::vec2 range{0.0f, 1.0f};
    MinMaxCurve x;
    float xMultiplier = 0.0f;
    MinMaxCurve y;
    float yMultiplier = 0.0f;
    MinMaxCurve z;
    float zMultiplier = 0.0f;

    bool operator==(const RotationBySpeedModule&) const = default;
};

// Which force fields act on the particles and how strongly. The filter chooses between the mask
// and the list, and both are kept whichever is chosen.
struct ExternalForcesModule {
    bool enabled = false;
    float multiplier = 1.0f;
    // A curve beside the plain multiplier above. They are two settings, and setting one leaves the
    // other as it was.
    MinMaxCurve multiplierCurve = MinMaxCurve(1.0f);
    InfluenceFilter influenceFilter = InfluenceFilter::LayerMask;
    // All 32 bits set, so no layer is left out by default.
    int32_t influenceMask = -1;
    // The force fields of the list filter.
    std::vector<Handle<Component>> influences;

    bool operator==(const ExternalForcesModule&) const = default;
};

// Turbulence settings. Strength and remap each come as one overall pair and three axis pairs, with
// separateAxes telling which are meant.
struct NoiseModule {
    bool enabled = false;
    bool separateAxes = false;
    MinMaxCurve strength = MinMaxCurve(1.0f);
    float strengthMultiplier = 1.0f;
    MinMaxCurve strengthX = MinMaxCurve(1.0f);
    float strengthXMultiplier = 1.0f;
    MinMaxCurve strengthY = MinMaxCurve(1.0f);
    float strengthYMultiplier = 1.0f;
    MinMaxCurve strengthZ = MinMaxCurve(1.0f);
    float strengthZMultiplier = 1.0f;
    float frequency = 0.5f;
    MinMaxCurve scrollSpeed;
    float scrollSpeedMultiplier = 0.0f;
    bool damping = true;
    int32_t octaveCount = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    NoiseQuality quality = NoiseQuality::High;
    bool remapEnabled = false;
    // The remap curves are default ones although their multipliers start at 1, so the starting
    // value of a curve cannot be read off its multiplier here.
    MinMaxCurve remap;
    float remapMultiplier = 1.0f;
    MinMaxCurve remapX;
    float remapXMultiplier = 1.0f;
    MinMaxCurve remapY;
    float remapYMultiplier = 1.0f;
    MinMaxCurve remapZ;
    float remapZMultiplier = 1.0f;
    // The three amounts have no multiplier fields. Position starts at 1, while rotation and size
    // start as default curves.
    MinMaxCurve positionAmount = MinMaxCurve(1.0f);
    MinMaxCurve rotationAmount;
    MinMaxCurve sizeAmount;

    bool operator==(const NoiseModule&) const = default;
};

// Collision settings for both the planes type and the world type in one struct. Fields that matter
// to one type keep their values while the other is selected.
struct CollisionModule {
    bool enabled = false;
    CollisionType type = CollisionType::Planes;
    CollisionMode mode = CollisionMode::Collision3D;
    MinMaxCurve dampen;
    float dampenMultiplier = 0.0f;
    MinMaxCurve bounce = MinMaxCurve(1.0f);
    float bounceMultiplier = 1.0f;
    CollisionQuality quality = CollisionQuality::High;
    int32_t collidesWith = -1;
    int32_t maxCollisionShapes = 256;
    bool enableDynamicColliders = true;
    float colliderForce = 0.0f;
    bool multiplyColliderForceByCollisionAngle = true;
    bool multiplyColliderForceByParticleSize = false;
    bool multiplyColliderForceByParticleSpeed = false;
    float voxelSize = 0.5f;
    MinMaxCurve lifetimeLoss;
    float lifetimeLossMultiplier = 0.0f;
    // The lower and upper kill speeds are independent fields; nothing here keeps the minimum below
    // the maximum.
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    bool sendCollisionMessages = false;
    // The planes of the planes type.
    std::vector<Handle<Transform>> planes;

    bool operator==(const CollisionModule&) const = default;
};

// What happens to particles relative to a set of colliders. The four actions start as Ignore and
// the collider list starts empty, so enabling the module asks for nothing until those are set.
struct TriggerModule {
    bool enabled = false;
    OverlapAction inside = OverlapAction::Ignore;
    OverlapAction outside = OverlapAction::Ignore;
    OverlapAction enter = OverlapAction::Ignore;
    OverlapAction exit = OverlapAction::Ignore;
    ColliderQueryMode colliderQueryMode = ColliderQueryMode::Disabled;
    float radiusScale = 1.0f;
    std::vector<Handle<Component>> colliders;

    bool operator==(const TriggerModule&) const = default;
};

// A system that another emits on an event of its particles; the numbers are the engine's enumerations.
struct SubEmitter {
    // A particle system (the module is part of its owner's class, which is not complete here).
    Handle<Component> system;
    // Plain integers rather than enum types, so a value without a name here is kept unchanged.
    int32_t type = 0;
    int32_t properties = 0;
    float emitProbability = 1.0f;

    bool operator==(const SubEmitter&) const = default;
};

// The list may hold repeated or empty entries, and its order counts when two modules are compared.
struct SubEmittersModule {
    bool enabled = false;
    std::vector<SubEmitter> subEmitters;

    bool operator==(const SubEmittersModule&) const = default;
};

// Frames of an animated texture, taken from a grid or from a list of sprites according to mode.
struct TextureSheetAnimationModule {
    bool enabled = false;
    SheetAnimationMode mode = SheetAnimationMode::Grid;
    // The default 1 by 1 grid is the whole texture as a single tile; 4 by 2 would divide it into
    // 8.
    int32_t numTilesX = 1;
    int32_t numTilesY = 1;
    SheetAnimationType animation = SheetAnimationType::WholeSheet;
    // Goes with the Custom row mode, which is the default, and is not checked against numTilesY.
    int32_t rowIndex = 0;
    SheetRowMode rowMode = SheetRowMode::Custom;
    SheetTimeMode timeMode = SheetTimeMode::Lifetime;
    float fps = 30.0f;
    glm::vec2 speedRange{0.0f, 1.0f};
    MinMaxCurve frameOverTime;
    // Starts at 1 beside a default curve, whereas startFrameMultiplier starts at 0.
    float frameOverTimeMultiplier = 1.0f;
    MinMaxCurve startFrame;
    float startFrameMultiplier = 0.0f;
    int32_t cycleCount = 1;
    int32_t uvChannelMask = -1;
    // The frames of the sprites mode.
    std::vector<Handle<Sprite>> sprites;

    bool operator==(const TextureSheetAnimationModule&) const = default;
};

// Lights attached to particles. The ratio starts at 0, so after enabling the module it still has
// to be raised, unlike the trail module, whose ratio starts at 1.
struct LightsModule {
    bool enabled = false;
    float ratio = 0.0f;
    bool useRandomDistribution = true;
    bool useParticleColor = true;
    bool sizeAffectsRange = true;
    float rangeMultiplier = 1.0f;
    MinMaxCurve range = MinMaxCurve(1.0f);
    float intensityMultiplier = 1.0f;
    MinMaxCurve intensity = MinMaxCurve(1.0f);
    // An upper bound on the lights of the system, stored apart from ratio and not adjusted when
    // ratio or maxParticles changes.
    int32_t maxLights = 20;
    // The light copied for each lit particle.
    Handle<Component> light;

    bool operator==(const LightsModule&) const = default;
};

// Trails behind particles or ribbons between them, chosen by mode. The settings of both kinds are
// kept together, so switching mode back restores the earlier look.
struct TrailModule {
    bool enabled = false;
    TrailMode mode = TrailMode::PerParticle;
    float ratio = 1.0f;
    MinMaxCurve lifetime = MinMaxCurve(1.0f);
    float lifetimeMultiplier = 1.0f;
    float minVertexDistance = 0.2f;
    bool worldSpace = false;
    bool dieWithParticles = true;
    int32_t ribbonCount = 1;
    bool splitSubEmitterRibbons = false;
    bool attachRibbonsToTransform = false;
    TrailTextureMode textureMode = TrailTextureMode::Stretch;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    // Two gradients with different inputs: this one follows the particle's life, and
    // colorOverTrail the position along the trail.
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail = MinMaxCurve(1.0f);
    MinMaxGradient colorOverTrail;
    float widthOverTrailMultiplier = 1.0f;
    bool generateLightingData = false;
    float shadowBias = 0.5f;

    bool operator==(const TrailModule&) const = default;
};

// One of the two custom data streams.
struct CustomDataStream {
    // Sizes the array below and is also the bound that VectorComponent checks against, so the two
    // cannot drift apart.
    static constexpr int32_t kMaxComponents = 4;

    CustomDataMode mode = CustomDataMode::Disabled;
    // Does not resize the array: with a count of 2, component 3 can still be read and written, and
    // keeps its value if the count is raised again.
    int32_t vectorComponentCount = kMaxComponents;
    std::array<MinMaxCurve, kMaxComponents> vector;
    MinMaxGradient color;

    bool operator==(const CustomDataStream&) const = default;
};

// Two streams, each either a vector of curves or a colour. The accessors go through Stream or
// VectorComponent, where the index checks live, so a new accessor should do the same.
struct CustomDataModule {
    bool enabled = false;
    std::array<CustomDataStream, 2> streams;

    // Streams are 0 and 1 and components 0 to 3; another index is refused (ArgumentOutOfRangeException).
    void SetMode(int32_t stream, CustomDataMode mode) { Stream(stream).mode = mode; }
    CustomDataMode GetMode(int32_t stream) const { return Stream(stream).mode; }
    // The stream index is checked, the count is stored as given.
    void SetVectorComponentCount(int32_t stream, int32_t count) { Stream(stream).vectorComponentCount = count; }
    int32_t GetVectorComponentCount(int32_t stream) const { return Stream(stream).vectorComponentCount; }
    void SetVector(int32_t stream, int32_t component, const MinMaxCurve& curve) {
        VectorComponent(stream, component) = curve;
    }
    const MinMaxCurve& GetVector(int32_t stream, int32_t component) const {
        // The cast lets one bounds check serve both constant and changing access. VectorComponent
        // itself modifies nothing, and the result is handed out as const.
        return const_cast<CustomDataModule*>(this)->VectorComponent(stream, component);
    }
    void SetColor(int32_t stream, const MinMaxGradient& gradient) { Stream(stream).color = gradient; }
    const MinMaxGradient& GetColor(int32_t stream) const { return Stream(stream).color; }

    CustomDataStream& Stream(int32_t stream);
    // Shares the check of the version above in the same way.
    const CustomDataStream& Stream(int32_t stream) const { return const_cast<CustomDataModule*>(this)->Stream(stream); }
    MinMaxCurve& VectorComponent(int32_t stream, int32_t component);

    bool operator==(const CustomDataModule&) const = default;
};

// The component that ties the modules to a playback record. Its settings are public and free to
// change at any time; its state is private and changes through the four playback calls, each of
// which can reach the systems below its object as well.
class ParticleSystem : public Component {
public:
    bool useAutoRandomSeed = true;
    // Setting a seed does not switch off useAutoRandomSeed. Code that wants a fixed seed sets
    // both, as ParticleControlPlayable::Create does.
    uint32_t randomSeed = 0;

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    VelocityOverLifetimeModule velocityOverLifetime;
    LimitVelocityOverLifetimeModule limitVelocityOverLifetime;
    InheritVelocityModule inheritVelocity;
    LifetimeByEmitterSpeedModule lifetimeByEmitterSpeed;
    ForceOverLifetimeModule forceOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    ColorBySpeedModule colorBySpeed;
    SizeOverLifetimeModule sizeOverLifetime;
    SizeBySpeedModule sizeBySpeed;
    RotationOverLifetimeModule rotationOverLifetime;
    RotationBySpeedModule rotationBySpeed;
    ExternalForcesModule externalForces;
    NoiseModule noise;
    CollisionModule collision;
    TriggerModule trigger;
    SubEmittersModule subEmitters;
    TextureSheetAnimationModule textureSheetAnimation;
    LightsModule lights;
    TrailModule trails;
    CustomDataModule customData;

    // `withChildren`: the particle systems below this one's object too, inactive ones included.
    void Play(bool withChildren = true);
    // Stops emitting; with StopEmittingAndClear the live particles go too, with StopEmitting they finish
    // their lives (recorded, as nothing lives here).
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior stopBehavior = ParticleSystemStopBehavior::StopEmittingAndClear);
    // Nothing is simulated, so there are no particles to remove; the call is counted.
    void Clear(bool withChildren = true);
    // Moves the system's time on by `t` seconds (from 0 with `restart`), pausing it there; recorded.
    void Simulate(float t, bool withChildren = true, bool restart = true, bool fixedTimeStep = true);
    // Playing and paused are never both true: Play clears paused, Simulate sets it and clears
    // playing, and Stop clears both. Simulate leaves emitting as it was, so a system can be
    // emitting while not playing.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isPaused() const { return paused_; }
    // Counted per system, so a Play with children raises the count of each system it reaches. The
    // counts only go up.
    int playCount() const { return playCount_; }
    int clearCount() const { return clearCount_; }
    int stopCount() const { return stopCount_; }
    // Before the first Stop this is StopEmittingAndClear, the same as after a default one;
    // stopCount tells the two apart.
    ParticleSystemStopBehavior lastStopBehavior() const { return lastStopBehavior_; }
    // The system's own time: what Simulate moved it to.
    float time() const { return time_; }
    // One call to Simulate as it was made: the step, not the time reached.
    struct SimulateCall {
        float t = 0;
        bool withChildren = true;
        bool restart = true;
        bool fixedTimeStep = true;
    };
    // Grows with each call and is not emptied by Clear, Stop or a restart. The reference sees
    // later calls, but the next Simulate may move the elements.
    const std::vector<SimulateCall>& simulateCalls() const { return simulateCalls_; }

    // Copies this class's settings and also its flags, counters, time and recorded calls, so a
    // clone of a playing system reports that it is playing.
    std::unique_ptr<Component> Clone() const override;

private:
    // Defined in the source file, so it can be used only by methods that are defined there too.
    template <typename F>
    void ForEach(bool withChildren, F&& f);

    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
    int playCount_ = 0;
    int clearCount_ = 0;
    int stopCount_ = 0;
    ParticleSystemStopBehavior lastStopBehavior_ = ParticleSystemStopBehavior::StopEmittingAndClear;
    // Changed by Simulate alone; Play, Stop and Clear leave it where it was.
    float time_ = 0;
    std::vector<SimulateCall> simulateCalls_;
};

// How a particle system's particles are drawn; its materials (the trail's apart) are the renderer's.
class ParticleSystemRenderer : public Renderer {
public:
    ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
    float lengthScale = 2.0f;
    float normalDirection = 1.0f;
    ParticleSortMode sortMode = ParticleSortMode::None;
    float sortingFudge = 0.0f;
    // The two size limits are separate values, and the smaller is not forced to stay below the
    // larger.
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    RenderAlignment alignment = RenderAlignment::View;
    glm::vec3 flip{0.0f};
    bool allowRoll = true;
    glm::vec3 pivot{0.0f};
    MaskInteraction maskInteraction = MaskInteraction::None;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    float shadowBias = 0.0f;
    LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
    ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::BlendProbes;
    bool enableGPUInstancing = true;
    // The meshes of the mesh render mode.
    std::vector<Handle<Mesh>> meshes;
    // Set apart from the shared materials, so changing those does not affect the trail.
    Handle<Material> trailMaterial;

    // The vertex streams the renderer feeds its shader, in order; kept as given.
    void SetActiveVertexStreams(const std::vector<ParticleSystemVertexStream>& streams) {
        // Replaces the whole list. Repeated streams and an empty list are kept too.
        activeVertexStreams_ = streams;
    }
    void GetActiveVertexStreams(std::vector<ParticleSystemVertexStream>& streams) const {
        // Overwrites what the caller's list held; activeVertexStreams gives the same list without
        // a copy.
        streams = activeVertexStreams_;
    }
    const std::vector<ParticleSystemVertexStream>& activeVertexStreams() const { return activeVertexStreams_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<ParticleSystemRenderer>(*this); }

private:
    // The starting layout, in this order, until SetActiveVertexStreams replaces it.
    std::vector<ParticleSystemVertexStream> activeVertexStreams_{
        ParticleSystemVertexStream::Position, ParticleSystemVertexStream::Normal, ParticleSystemVertexStream::Color,
        ParticleSystemVertexStream::UV};
};

}  // namespace engine
