#pragma once
// The value types of a particle system's settings: curves and gradients that are a constant, one curve or
// gradient, or a random pick between two; bursts; and the integer enumerations the settings take. An
// enumeration keeps any value it is given, so that what an effect asset stores comes back unchanged.

#include <cstdint>
#include <optional>

#include "engine/common/Color.h"
#include "engine/maths/Curve.h"
#include "engine/maths/Gradient.h"

namespace engine {

enum class CurveMode : int32_t { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };
enum class MinMaxGradientMode : int32_t { Color = 0, Gradient = 1, TwoColors = 2, TwoGradients = 3, RandomColor = 4 };
enum class SimulationSpace : int32_t { Local = 0, World = 1, Custom = 2 };
enum class ScalingMode : int32_t { Hierarchy = 0, Local = 1, Shape = 2 };
enum class EmitterVelocityMode : int32_t { Transform = 0, Rigidbody = 1, Custom = 2 };
enum class ParticleSystemStopBehavior : int32_t { StopEmittingAndClear = 0, StopEmitting = 1 };
enum class StopAction : int32_t { None = 0, Disable = 1, Destroy = 2, Callback = 3 };
enum class ParticleCullingMode : int32_t { Automatic = 0, PauseAndCatchup = 1, Pause = 2, AlwaysSimulate = 3 };
enum class RingBufferMode : int32_t { Disabled = 0, PauseUntilReplaced = 1, LoopUntilReplaced = 2 };
enum class ShapeType : int32_t {
    Sphere = 0,
    SphereShell = 1,
    Hemisphere = 2,
    HemisphereShell = 3,
    Cone = 4,
    Box = 5,
    Mesh = 6,
    ConeShell = 7,
    ConeVolume = 8,
    ConeVolumeShell = 9,
    Circle = 10,
    CircleEdge = 11,
    SingleSidedEdge = 12,
    MeshRenderer = 13,
    SkinnedMeshRenderer = 14,
    BoxShell = 15,
    BoxEdge = 16,
    Donut = 17,
    Rectangle = 18,
    Sprite = 19,
    SpriteRenderer = 20,
};
enum class ArcMode : int32_t { Random = 0, Loop = 1, PingPong = 2, BurstSpread = 3 };
enum class TextureClipChannel : int32_t { Red = 0, Green = 1, Blue = 2, Alpha = 3 };
enum class InheritVelocityMode : int32_t { Initial = 0, Current = 1 };
enum class NoiseQuality : int32_t { Low = 0, Medium = 1, High = 2 };
enum class InfluenceFilter : int32_t { LayerMask = 0, List = 1, LayerMaskAndList = 2 };
enum class OverlapAction : int32_t { Ignore = 0, Kill = 1, Callback = 2 };
enum class ColliderQueryMode : int32_t { Disabled = 0, One = 1, All = 2 };
enum class CollisionType : int32_t { Planes = 0, World = 1 };
enum class CollisionMode : int32_t { Collision3D = 0, Collision2D = 1 };
enum class CollisionQuality : int32_t { High = 0, Medium = 1, Low = 2 };
enum class SheetAnimationMode : int32_t { Grid = 0, Sprites = 1 };
enum class SheetAnimationType : int32_t { WholeSheet = 0, SingleRow = 1 };
enum class SheetRowMode : int32_t { Custom = 0, Random = 1, MeshIndex = 2 };
enum class SheetTimeMode : int32_t { Lifetime = 0, Speed = 1, FPS = 2 };
enum class TrailMode : int32_t { PerParticle = 0, Ribbon = 1 };
enum class TrailTextureMode : int32_t { Stretch = 0, Tile = 1, DistributePerSegment = 2, RepeatPerSegment = 3 };
// The engine's vertex-stream ids; any other value is kept as it is.
enum class ParticleSystemVertexStream : int32_t {
    Position = 0,
    Normal = 1,
    Tangent = 2,
    Color = 3,
    UV = 4,
    UV2 = 5,
    UV3 = 6,
    UV4 = 7,
    AnimBlend = 8,
    AnimFrame = 9,
    Center = 10,
    VertexID = 11,
    SizeX = 12,
    Custom1X = 56,
    Custom1XYZW = 59,
    Custom2X = 60,
    Custom2XYZW = 63,
};
enum class CustomDataMode : int32_t { Disabled = 0, Vector = 1, Color = 2 };
enum class ParticleRenderMode : int32_t {
    Billboard = 0,
    Stretch = 1,
    HorizontalBillboard = 2,
    VerticalBillboard = 3,
    Mesh = 4,
    None = 5,
};
enum class ParticleSortMode : int32_t { None = 0, Distance = 1, OldestInFront = 2, YoungestInFront = 3, Depth = 4 };
enum class RenderAlignment : int32_t { View = 0, World = 1, Local = 2, Facing = 3, Velocity = 4 };
enum class MaskInteraction : int32_t { None = 0, VisibleInsideMask = 1, VisibleOutsideMask = 2 };
enum class ShadowCastingMode : int32_t { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };
enum class LightProbeUsage : int32_t { Off = 0, BlendProbes = 1, UseProxyVolume = 2, CustomProvided = 4 };
enum class ReflectionProbeUsage : int32_t { Off = 0, BlendProbes = 1, BlendProbesAndSkybox = 2, Simple = 3 };

// A value that is a constant, a curve scaled by a multiplier, or a random pick between two of either.
// The single constant is the upper one and the single curve the upper one: setting either sets both.
struct MinMaxCurve {
    MinMaxCurve() = default;
    explicit MinMaxCurve(float constant) : constantMax(constant) {}

    CurveMode mode = CurveMode::Constant;
    float constantMin = 0.0f;
    float constantMax = 0.0f;
    float curveMultiplier = 1.0f;
    // No curve is none, not an empty one.
    std::optional<AnimationCurve> curveMin;
    std::optional<AnimationCurve> curveMax;

    float constant() const { return constantMax; }
    void SetConstant(float value) { constantMax = value; }
    const std::optional<AnimationCurve>& curve() const { return curveMax; }
    void SetCurve(std::optional<AnimationCurve> value) { curveMax = std::move(value); }

    bool operator==(const MinMaxCurve&) const = default;
};

// The colour counterpart: a colour, a gradient, or a random pick between two of either. The single colour
// and gradient are the upper ones.
struct MinMaxGradient {
    MinMaxGradient() = default;
    explicit MinMaxGradient(Color color) : colorMax(color) {}

    MinMaxGradientMode mode = MinMaxGradientMode::Color;
    Color colorMin = Color(0.0f, 0.0f, 0.0f, 0.0f);
    Color colorMax = Color(1.0f);
    std::optional<Gradient> gradientMin;
    std::optional<Gradient> gradientMax;

    const Color& color() const { return colorMax; }
    void SetColor(Color value) { colorMax = value; }
    const std::optional<Gradient>& gradient() const { return gradientMax; }
    void SetGradient(std::optional<Gradient> value) { gradientMax = std::move(value); }

    bool operator==(const MinMaxGradient&) const = default;
};

// A burst of particles at a time of the system's cycle, repeated `cycleCount` times. Its counts are the
// constants of `count`; as 16-bit numbers they are truncated toward zero and wrap like the engine's.
struct Burst {
    float time = 0.0f;
    MinMaxCurve count = MinMaxCurve(30.0f);
    int32_t cycleCount = 1;
    float repeatInterval = 0.01f;
    float probability = 1.0f;

    int16_t minCount() const { return ToCount(count.constantMin); }
    int16_t maxCount() const { return ToCount(count.constantMax); }
    void SetMinCount(int16_t value) { count.constantMin = value; }
    void SetMaxCount(int16_t value) { count.constantMax = value; }

    bool operator==(const Burst&) const = default;

private:
    static int16_t ToCount(float value);
};

}  // namespace engine
