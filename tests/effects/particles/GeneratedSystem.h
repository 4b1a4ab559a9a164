#pragma once
// Particle systems with every value the record carries set from a seeded generator, the branches of the
// record chosen by the caller. The values are made here field by field, apart from the record code, so
// that a field the record leaves out shows up as a difference after a round trip.

#include <cstdint>
#include <random>

#include "engine/particles/ParticleSystem.h"

namespace particletest {

struct Branches {
    bool autoSeed = false;
    bool limitSeparateAxes = false;
    bool sizeSeparateAxes = false;
    bool meshMaterialIndex = false;
    int collisionType = 0;
    int sheetMode = 0;
    int sheetTimeMode = 0;
    int trailMode = 0;
    int customMode0 = 0;
    int customMode1 = 0;
    int bursts = 0;
    bool curves = false;
    bool gradients = false;
};

class Generator {
public:
    Generator(uint32_t seed, Branches b) : rng_(seed), b_(b) {}

    float F() { return std::uniform_real_distribution<float>(-100.0f, 100.0f)(rng_); }
    int32_t I() { return std::uniform_int_distribution<int32_t>(-1000, 1000)(rng_); }
    bool B() { return (rng_() & 1) != 0; }
    template <typename E>
    E Enum(int32_t count) {
        return static_cast<E>(std::uniform_int_distribution<int32_t>(0, count - 1)(rng_));
    }
    glm::vec2 V2() { return {F(), F()}; }
    glm::vec3 V3() { return {F(), F(), F()}; }
    engine::Color C() { return engine::Color(F(), F(), F(), F()); }

    std::optional<engine::AnimationCurve> Curve() {
        if (!b_.curves || !B()) return std::nullopt;
        engine::AnimationCurve c;
        c.preWrapMode = static_cast<engine::WrapMode>(I());
        c.postWrapMode = engine::WrapMode::PingPong;
        const int keys = static_cast<int>(rng_() % 4);
        for (int i = 0; i < keys; ++i) c.AddKey({F(), F(), F(), F(), F(), F(), static_cast<engine::WeightedMode>(i)});
        return c;
    }
    engine::MinMaxCurve MMC() {
        engine::MinMaxCurve m;
        m.mode = Enum<engine::CurveMode>(4);
        m.constantMin = F();
        m.SetConstant(F());
        m.curveMultiplier = F();
        m.curveMin = Curve();
        m.SetCurve(Curve());
        return m;
    }
    std::optional<engine::Gradient> Grad() {
        if (!b_.gradients || !B()) return std::nullopt;
        engine::Gradient g;
        g.mode = Enum<engine::GradientMode>(2);
        g.colorKeys.resize(rng_() % 4);
        for (auto& k : g.colorKeys) k = {C(), F()};
        g.alphaKeys.resize(rng_() % 4);
        for (auto& k : g.alphaKeys) k = {F(), F()};
        return g;
    }
    engine::MinMaxGradient MMG() {
        engine::MinMaxGradient m;
        m.mode = Enum<engine::MinMaxGradientMode>(5);
        m.colorMin = C();
        m.SetColor(C());
        m.SetGradient(Grad());
        m.gradientMin = Grad();
        return m;
    }

    void Fill(engine::ParticleSystem& s, engine::ParticleSystemRenderer& r);

    // What a record of `s` reads back as: its absent min-max gradients become new ones, and a seed the
    // system picks itself is not taken from the record (`fresh` is the seed of the system read into).
    static void ExpectedAfterRead(engine::ParticleSystem& s, uint32_t fresh);

private:
    std::mt19937 rng_;
    Branches b_;
};

}  // namespace particletest
