/*
 * Sets the fields of a particle system and its renderer to seeded pseudo-random values, module by
 * module, and turns a written system into what a reader is expected to give back. The draws come
 * from one engine in the order of the statements, so the same seed and Branches give the same
 * values in one build, and a draw added, dropped or moved changes every value after it. Branches
 * decides which optional parts are filled. A round-trip check would call Fill, write the system,
 * pass it through ExpectedAfterRead and compare it with the one read.
 */
#include "tests/effects/particles/GeneratedSystem.h"

namespace particletest {

using namespace engine;

// Writes into objects the caller owns. A field that a branch skips keeps the value it came with,
// so compare against a system that started in the same state. The numbers are not plausible
// settings: F() lies between -100 and 100 and I() between -1000 and 1000, so sizes, counts and
// durations can be negative. They suit copying and comparing, not simulating.
void Generator::Fill(ParticleSystem& s, ParticleSystemRenderer& r) {
    s.useAutoRandomSeed = b_.autoSeed;
    // Drawn even when autoSeed is set, so that flag does not shift the values that follow.
    s.randomSeed = static_cast<uint32_t>(rng_());

    MainModule& m = s.main;
    m.duration = F();
    // A curve and its multiplier come from separate draws, so a reader that mixes up the two
    // fields shows up as a difference.
    m.playOnAwake = B();
    m.startRotationYMultiplier = F();
    m.startRotationZ = MMC();
    m.startRotationZMultiplier = F();
    m.flipRotation = F();
    m.startColor = MMG();
    m.gravityModifier = MMC();
    m.gravityModifierMultiplier = F();
    // The argument is the number of values, not the highest one: 3 gives 0, 1 or 2. An enumerator
    // added at the end is not covered until this count grows.
    m.simulationSpace = Enum<SimulationSpace>(3);
    m.startRotationY = MMC();
    m.useUnscaledTime = B();
    m.scalingMode = Enum<ScalingMode>(3);
    m.maxParticles = I();
    m.emitterVelocityMode = Enum<EmitterVelocityMode>(3);
    m.stopAction = Enum<StopAction>(4);
    m.cullingMode = Enum<ParticleCullingMode>(4);
    m.ringBufferMode = Enum<RingBufferMode>(3);
    m.simulationSpeed = F();
    m.startRotationXMultiplier = F();
    m.startRotationX = MMC();
    m.startRotationMultiplier = F();
    m.loop = B();
    m.prewarm = B();
    m.startDelay = MMC();
    m.startDelayMultiplier = F();
    m.startLifetime = MMC();
    m.startLifetimeMultiplier = F();
    m.startSpeed = MMC();
    m.startSpeedMultiplier = F();
    m.startSize3D = B();
    m.startSize = MMC();
    m.startSizeMultiplier = F();
    m.startSizeX = MMC();
    m.startSizeXMultiplier = F();
    m.startSizeY = MMC();
    m.startSizeYMultiplier = F();
    m.startSizeZ = MMC();
    m.startSizeZMultiplier = F();
    m.startRotation3D = B();
    m.startRotation = MMC();
    m.ringBufferLoopRange = V2();

    EmissionModule& e = s.emission;
    // Fixed to true here and in the other modules instead of drawn, so no seed gives a system with
    // a module switched off.
    e.enabled = true;
    e.rateOverTime = MMC();
    e.rateOverDistance = MMC();
    e.rateOverDistanceMultiplier = F();
    // Must come before the loop, which walks the bursts this call makes. With a count of 0 the
    // loop draws nothing and the shape values follow at once.
    e.SetBurstCount(b_.bursts);
    for (Burst& burst : e.bursts) {
        burst.time = F();
        burst.cycleCount = I();
        burst.repeatInterval = F();
        burst.probability = F();
        // Fractions too: the 16-bit counts are written, but the curve read after them decides.
        burst.count = MMC();
    }

    ShapeModule& sh = s.shape;
    sh.enabled = true;
    sh.shapeType = Enum<ShapeType>(21);
    sh.angle = F();
    sh.radius = F();
    sh.radiusThickness = F();
    sh.arc = F();
    sh.arcMode = Enum<ArcMode>(4);
    sh.arcSpeed = MMC();
    sh.radiusSpeed = MMC();
    sh.donutRadius = F();
    sh.textureClipThreshold = F();
    sh.textureClipChannel = Enum<TextureClipChannel>(4);
    sh.useMeshColors = B();
    sh.useMeshMaterialIndex = b_.meshMaterialIndex;
    // The index is drawn just when the flag is on. With the flag off it keeps its earlier value
    // and the generator stands at a different point, so two Branches that differ here also differ
    // in the fields below for the same seed.
    if (sh.useMeshMaterialIndex) sh.meshMaterialIndex = I();
    sh.length = F();
    sh.position = V3();
    sh.rotation = V3();
    sh.scale = V3();
    sh.alignToDirection = B();
    sh.randomDirectionAmount = F();
    sh.sphericalDirectionAmount = F();
    sh.randomPositionAmount = F();

    VelocityOverLifetimeModule& v = s.velocityOverLifetime;
    v.enabled = true;
    v.speedModifier = MMC();
    v.radialMultiplier = F();
    v.radial = MMC();
    v.orbitalOffsetZMultiplier = F();
    v.orbitalOffsetYMultiplier = F();
    v.orbitalOffsetXMultiplier = F();
    v.orbitalOffsetZ = MMC();
    v.orbitalOffsetY = MMC();
    v.orbitalOffsetX = MMC();
    v.orbitalZMultiplier = F();
    v.orbitalYMultiplier = F();
    v.orbitalXMultiplier = F();
    v.orbitalZ = MMC();
    v.orbitalY = MMC();
    v.orbitalX = MMC();
    v.zMultiplier = F();
    v.yMultiplier = F();
    v.xMultiplier = F();
    v.z = MMC();
    v.y = MMC();
    v.x = MMC();
    v.speedModifierMultiplier = F();
    v.space = Enum<SimulationSpace>(3);

    LimitVelocityOverLifetimeModule& l = s.limitVelocityOverLifetime;
    l.enabled = true;
    l.separateAxes = b_.limitSeparateAxes;
    // The two forms exclude each other: either three axis curves with their multipliers are drawn,
    // or the single limit with its own. The unused form stays as it was in the system passed in.
    if (l.separateAxes) {
        l.limitXMultiplier = F();
        l.limitX = MMC();
        l.limitYMultiplier = F();
        l.limitY = MMC();
        l.limitZMultiplier = F();
        l.limitZ = MMC();
    } else {
        l.limit = MMC();
        l.limitMultiplier = F();
    }
    l.dampen = F();
    l.space = Enum<SimulationSpace>(3);
    l.drag = MMC();
    l.dragMultiplier = F();
    l.multiplyDragByParticleSize = B();
    l.multiplyDragByParticleVelocity = B();

    // The braces fill members by position, so this list has to follow the order in which the
    // struct takes them. Braced lists are evaluated left to right, which keeps the draws in a
    // fixed order.
    s.inheritVelocity = {true, Enum<InheritVelocityMode>(2), MMC(), F()};
    s.lifetimeByEmitterSpeed.enabled = true;
    s.lifetimeByEmitterSpeed.curve = MMC();
    s.lifetimeByEmitterSpeed.curveMultiplier = F();
    s.lifetimeByEmitterSpeed.range = V2();

    ForceOverLifetimeModule& f = s.forceOverLifetime;
    f.enabled = true;
    f.x = MMC();
    f.y = MMC();
    f.z = MMC();
    f.xMultiplier = F();
    f.yMultiplier = F();
    f.zMultiplier = F();
    f.space = Enum<SimulationSpace>(3);
    f.randomized = B();

    s.colorOverLifetime = {true, MMG()};
    s.colorBySpeed = {true, MMG(), V2()};

    SizeOverLifetimeModule& so = s.sizeOverLifetime;
    so.enabled = true;
    // Chosen by the caller, like the limit module's flag, and again just one of the two forms is
    // filled.
    so.separateAxes = b_.sizeSeparateAxes;
    if (so.separateAxes) {
        so.xMultiplier = F();
        so.x = MMC();
        so.yMultiplier = F();
        so.y = MMC();
        so.zMultiplier = F();
        so.z = MMC();
    } else {
        so.size = MMC();
        so.sizeMultiplier = F();
    }

    SizeBySpeedModule& sb = s.sizeBySpeed;
    sb.enabled = true;
    // Unlike in the size module above, this flag is drawn and picks no branch: the single size and
    // the three axes are filled whatever it says.
    sb.separateAxes = B();
    sb.range = V2();
    sb.size = MMC();
    sb.sizeMultiplier = F();
    sb.x = MMC();
    sb.xMultiplier = F();
    sb.y = MMC();
    sb.yMultiplier = F();
    sb.z = MMC();
    sb.zMultiplier = F();

    // The two rotation modules list their values differently: here each multiplier comes before
    // its curve, while the next line has a range first and then each curve before its multiplier.
    s.rotationOverLifetime = {true, B(), F(), MMC(), F(), MMC(), F(), MMC()};
    s.rotationBySpeed = {true, B(), V2(), MMC(), F(), MMC(), F(), MMC(), F()};

    ExternalForcesModule& x = s.externalForces;
    x.enabled = true;
    x.multiplier = F();
    x.multiplierCurve = MMC();
    x.influenceFilter = Enum<InfluenceFilter>(3);
    x.influenceMask = I();

    NoiseModule& n = s.noise;
    n.enabled = true;
    // Drawn too, with the single strength and remap filled alongside the axis values in either
    // case.
    n.separateAxes = B();
    n.strength = MMC();
    n.strengthMultiplier = F();
    n.strengthX = MMC();
    n.strengthXMultiplier = F();
    n.strengthY = MMC();
    n.strengthYMultiplier = F();
    n.strengthZ = MMC();
    n.strengthZMultiplier = F();
    n.frequency = F();
    n.scrollSpeed = MMC();
    n.scrollSpeedMultiplier = F();
    n.damping = B();
    n.octaveCount = I();
    n.octaveMultiplier = F();
    n.octaveScale = F();
    n.quality = Enum<NoiseQuality>(3);
    n.remapEnabled = B();
    n.remap = MMC();
    n.remapMultiplier = F();
    n.remapX = MMC();
    n.remapXMultiplier = F();
    n.remapY = MMC();
    n.remapYMultiplier = F();
    n.remapZ = MMC();
    n.remapZMultiplier = F();
    n.positionAmount = MMC();
    n.rotationAmount = MMC();
    n.sizeAmount = MMC();

    CollisionModule& c = s.collision;
    c.enabled = true;
    c.type = static_cast<CollisionType>(b_.collisionType);
    // The World type gets these extra fields; for another type they keep their old values. The
    // fields after the block are drawn for both. Collision planes are references to other objects
    // and get no generated value.
    if (c.type == CollisionType::World) {
        c.mode = Enum<CollisionMode>(2);
        c.dampen = MMC();
        c.dampenMultiplier = F();
        c.bounce = MMC();
        c.bounceMultiplier = F();
        c.quality = Enum<CollisionQuality>(3);
        c.collidesWith = I();
        c.maxCollisionShapes = I();
        c.enableDynamicColliders = B();
        c.colliderForce = F();
        c.multiplyColliderForceByCollisionAngle = B();
        c.multiplyColliderForceByParticleSize = B();
        c.multiplyColliderForceByParticleSpeed = B();
        c.voxelSize = F();
    }
    c.lifetimeLoss = MMC();
    c.lifetimeLossMultiplier = F();
    c.minKillSpeed = F();
    c.maxKillSpeed = F();
    c.radiusScale = F();
    c.sendCollisionMessages = B();

    TriggerModule& t = s.trigger;
    t.enabled = true;
    t.inside = Enum<OverlapAction>(3);
    t.outside = Enum<OverlapAction>(3);
    t.enter = Enum<OverlapAction>(3);
    t.exit = Enum<OverlapAction>(3);
    t.colliderQueryMode = Enum<ColliderQueryMode>(3);
    t.radiusScale = F();

    // Just the switch is set: sub-emitter entries point at other systems, and none are made here.
    s.subEmitters.enabled = true;

    TextureSheetAnimationModule& a = s.textureSheetAnimation;
    a.enabled = true;
    a.mode = static_cast<SheetAnimationMode>(b_.sheetMode);
    if (a.mode == SheetAnimationMode::Grid) {
        a.numTilesX = I();
        a.numTilesY = I();
        a.animation = Enum<SheetAnimationType>(2);
        a.rowIndex = I();
        a.rowMode = Enum<SheetRowMode>(3);
    }
    a.timeMode = static_cast<SheetTimeMode>(b_.sheetTimeMode);
    // One time mode holds at a time, so at most one of these three conditions applies, and a mode
    // outside them draws nothing.
    if (a.timeMode == SheetTimeMode::FPS) a.fps = F();
    if (a.timeMode == SheetTimeMode::Speed) a.speedRange = V2();
    if (a.timeMode == SheetTimeMode::Lifetime) {
        a.frameOverTime = MMC();
        a.frameOverTimeMultiplier = F();
    }
    a.startFrame = MMC();
    a.startFrameMultiplier = F();
    a.cycleCount = I();
    a.uvChannelMask = I();

    LightsModule& li = s.lights;
    li.enabled = true;
    li.ratio = F();
    li.useRandomDistribution = B();
    li.useParticleColor = B();
    li.sizeAffectsRange = B();
    li.rangeMultiplier = F();
    li.range = MMC();
    li.intensityMultiplier = F();
    li.intensity = MMC();
    li.maxLights = I();

    TrailModule& tr = s.trails;
    tr.enabled = true;
    tr.mode = static_cast<TrailMode>(b_.trailMode);
    // Each mode has its own fields, and the settings after the two blocks are shared. A mode that
    // is neither one gets the shared settings alone.
    if (tr.mode == TrailMode::PerParticle) {
        tr.ratio = F();
        tr.lifetime = MMC();
        tr.lifetimeMultiplier = F();
        tr.minVertexDistance = F();
        tr.worldSpace = B();
        tr.dieWithParticles = B();
    } else if (tr.mode == TrailMode::Ribbon) {
        tr.ribbonCount = I();
        tr.splitSubEmitterRibbons = B();
        tr.attachRibbonsToTransform = B();
    }
    tr.textureMode = Enum<TrailTextureMode>(4);
    tr.sizeAffectsWidth = B();
    tr.sizeAffectsLifetime = B();
    tr.inheritParticleColor = B();
    tr.colorOverLifetime = MMG();
    tr.widthOverTrail = MMC();
    tr.colorOverTrail = MMG();
    tr.widthOverTrailMultiplier = F();
    tr.generateLightingData = B();
    tr.shadowBias = F();

    CustomDataModule& cd = s.customData;
    cd.enabled = true;
    const int modes[2] = {b_.customMode0, b_.customMode1};
    for (int stream = 0; stream < 2; ++stream) {
        // The mode is set before the component count is asked for. Mode 1 then fills each vector
        // component with a curve, mode 2 fills the color, and another value leaves the stream with
        // its mode alone.
        cd.SetMode(stream, static_cast<CustomDataMode>(modes[stream]));
        if (modes[stream] == 1)
            for (int i = 0; i < cd.GetVectorComponentCount(stream); ++i) cd.SetVector(stream, i, MMC());
        if (modes[stream] == 2) cd.SetColor(stream, MMG());
    }

    r.renderMode = Enum<ParticleRenderMode>(6);
    r.lengthScale = F();
    r.normalDirection = F();
    r.sortMode = Enum<ParticleSortMode>(5);
    r.sortingFudge = F();
    r.minParticleSize = F();
    r.maxParticleSize = F();
    r.alignment = Enum<RenderAlignment>(5);
    r.flip = V3();
    r.allowRoll = B();
    r.pivot = V3();
    r.maskInteraction = Enum<MaskInteraction>(3);
    r.shadowCastingMode = Enum<engine::ShadowCastingMode>(4);
    r.shadowBias = F();
    // Cast from the full I() range instead of a small count, so the value is mostly a number that
    // no enumerator names. It must come back as that same number.
    r.lightProbeUsage = static_cast<LightProbeUsage>(I());
    r.reflectionProbeUsage = Enum<ReflectionProbeUsage>(4);
    r.enableGPUInstancing = B();
}

// Changes the given system in place and draws nothing. Call it on the written system after
// writing, since it replaces values the record was made from. Curves are left alone: an absent one
// is expected to be absent after reading as well.
void Generator::ExpectedAfterRead(ParticleSystem& s, uint32_t fresh) {
    if (s.useAutoRandomSeed) s.randomSeed = fresh;
    // Fills in just the missing side. A gradient that was generated stays as it is, so its keys
    // are still compared.
    auto renew = [](MinMaxGradient& g) {
        if (!g.gradientMax) g.gradientMax.emplace();
        if (!g.gradientMin) g.gradientMin.emplace();
    };
    // These five are the gradients that Fill sets outside custom data. A gradient field added
    // there needs a line here too if reading it creates the absent ones.
    renew(s.main.startColor);
    renew(s.colorOverLifetime.color);
    renew(s.colorBySpeed.color);
    renew(s.trails.colorOverLifetime);
    renew(s.trails.colorOverTrail);
    // A stream in another mode keeps its absent gradients, so renewing each stream without this
    // check would expect too much.
    for (auto& stream : s.customData.streams)
        if (stream.mode == CustomDataMode::Color) renew(stream.color);
}

}  // namespace particletest
