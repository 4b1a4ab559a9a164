/*
 * Builds clip JSON and owns the shaders and materials that material-driving tracks act on in
 * tests. SetUp runs the base fixture first, then creates the two shaders Mat picks from. Mat hands
 * out raw pointers while the fixture's vector keeps ownership, so they hold until the test object
 * goes. Data and MixerOf look into the current player's timeline and graph, so Make has to come
 * first.
 */
#pragma once
// Materials for the material and scene track tests: a character shader with a float, a colour, a vector and a
// texture property, a plain shader with the float only, and the JSON of curves and material operations.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/render/Renderer.h"
#include "tests/tracks/TracksFixture.h"

namespace frametest {

// A straight curve from (0, a) to (1, b).
inline nlohmann::json Line(float a, float b) {
    // Both tangents are the slope over the unit span, which keeps a cubic Hermite segment
    // straight: Line(2, 6) has tangent 4 at each key and passes 4 at time 0.5.
    return nlohmann::json::array({{{"time", 0}, {"value", a}, {"inTangent", b - a}, {"outTangent", b - a}},
                                  {{"time", 1}, {"value", b}, {"inTangent", b - a}, {"outTangent", b - a}}});
}
inline nlohmann::json Flat(float v) { return Line(v, v); }

inline nlohmann::json FloatOp(const std::string& name, float target, nlohmann::json curve) {
    return {{"opType", 0}, {"shaderProperty", name}, {"valueType", 0}, {"floatValue", target}, {"factorCurve", curve}};
}
inline nlohmann::json KeywordOp(const std::string& name, bool on) {
    return {{"opType", 1}, {"shaderProperty", name}, {"boolValue", on}, {"factorCurve", Flat(1)}};
}

class MaterialTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Types();
        charShader = engine::Shader::Create("Char/Body", {"UniversalForward"});
        charShader->AddFloat("_Value").AddColor("_Tint").AddVector("_Pos").AddTexture("_MainTex");
        plainShader = engine::Shader::Create("Plain", {"UniversalForward"});
        plainShader->AddFloat("_Value");
    }
    engine::Material* Mat(const std::string& name, bool plain = false, float value = 0) {
        materials.push_back(engine::Material::Create(name, plain ? plainShader.get() : charShader.get()));
        materials.back()->SetFloat("_Value", value);
        return materials.back().get();
    }
    static std::vector<engine::Material*> Shown(const engine::Renderer* r) {
        std::vector<engine::Material*> out;
        for (const auto& h : r->sharedMaterials) out.push_back(h.Get());
        return out;
    }
    // The cast to a reference throws std::bad_cast when the clip holds another data type, so a
    // wrong index pair ends the test instead of misreading memory.
    template <class D>
    D& Data(size_t track, size_t clip) {
        const auto& t = ctrl->Asset()->GetOutputTracks()[track];
        return const_cast<D&>(dynamic_cast<const D&>(*t->clips[clip]->templateData));
    }
    template <class M>
    M* MixerOf() {
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* m = p.GetBehaviourAs<M>()) return m;
        return nullptr;
    }

    // Declared before the materials: members die in reverse order, so the materials go while their
    // shaders still exist.
    std::unique_ptr<engine::Shader> charShader, plainShader;
    std::vector<std::unique_ptr<engine::Material>> materials;
};

}  // namespace frametest
