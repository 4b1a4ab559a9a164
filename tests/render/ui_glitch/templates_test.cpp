// Glitch effects as the client restores them on a panel: the components the render installer registers,
// drawing with the shaders of the list their template carries (the list's type is the effects installer's).

#include <gtest/gtest.h>

#include <string>

#include "effects/install/Install.h"
#include "effects/level/UIEffectResourceData.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CoreUtils.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiComponents.h"
#include "engine/wiring/Slot.h"
#include "render/install/Install.h"
#include "render/ui_glitch/UIGlitchEffects.h"

namespace {

using engine::SceneObject;

// The world is emptied before the installers run, so what they register meets no objects left by
// an earlier test.
class GlitchTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        effects::Install();
        render::InstallVolumesAndTags();
    }
    void TearDown() override {
        engine::Slots::ResetAll();
        engine::World::Reset();
    }
    // A failed restore is reported with the loader's own error text but does not end the test,
    // because EXPECT_NE is not fatal. The null root still comes back, so callers assert on it
    // before using it.
    static SceneObject* Restore(const std::string& json) {
        engine::TemplateRestoreResult r = engine::RestoreTemplate(json);
        EXPECT_NE(r.root, nullptr) << r.error;
        return r.root;
    }
};

// A panel element with a glitch effect that names the template's shader list.
std::string GlitchPanel(const std::string& type, const std::string& shaderRes) {
    // shaderRes is spliced in without quotes, so the caller passes a whole JSON value: a proper
    // list of objects, or a bare string to provoke a refusal. The effect reaches the asset by its
    // name, GlitchShaders, so the two spellings must stay equal.
    return R"({"name": "Panel", "layer": 5,
      "assets": [{"type": "UIEffectResourceData", "name": "GlitchShaders", "fields": {"shaderRes": )" +
           shaderRes + R"(}}],
      "components": [{"type": "Canvas", "fields": {"additionalShaderChannels": 1}}],
      "children": [{"name": "Element", "layer": 5, "components": [
        {"type": "RectTransform"}, {"type": "Image"},
        {"type": ")" +
           type + R"(", "fields": {"Resource": {"$asset": "GlitchShaders"}}}]}]})";
}

TEST_F(GlitchTemplates, EachGlitchEffectDrawsWithTheShaderItsListNames) {
    engine::RegisterUiComponents();
    // GlitchUber stands here twice, with the Old shader first and Uber second. The last case
    // expects UI/Glitch/Uber, so a lookup that stopped at the first match would fail.
    const std::string list = R"([
        {"name": "GlitchDigitalStripe", "shader": "UI/Glitch/DigitalStripe"},
        {"name": "GlitchScanLineJitter", "shader": "UI/Glitch/ScanLineJitter"},
        {"name": "GlitchDigitalStripeAndScanlineJitter", "shader": "UI/Glitch/Both"},
        {"name": "GlitchScanLineJitterAndLineBlock", "shader": "UI/Glitch/LineBlock"},
        {"name": "ScanAndMosaic", "shader": "UI/Glitch/Mosaic"},
        {"name": "GlitchUber", "shader": "UI/Glitch/Old"},
        {"name": "GlitchUber", "shader": "UI/Glitch/Uber"}])";
    struct Case {
        const char* type;
        const char* shader;
    };
    for (const Case& c : {Case{"UIGlitchDigitalStripe", "UI/Glitch/DigitalStripe"},
                          Case{"UIGlitchScanLineJitter", "UI/Glitch/ScanLineJitter"},
                          Case{"UIGlitchDigitalStripeAndScanlineJitter", "UI/Glitch/Both"},
                          Case{"UIGlitchScanLineJitterAndLineBlock", "UI/Glitch/LineBlock"},
                          Case{"UIScanAndMosaic", "UI/Glitch/Mosaic"}, Case{"UIGlitchUber", "UI/Glitch/Uber"}}) {
        SceneObject* panel = Restore(GlitchPanel(c.type, list));
        ASSERT_NE(panel, nullptr) << c.type;
        // The checks run on a copy of the panel, so the Resource reference has to survive
        // instantiation as well as the restore.
        SceneObject* copy = engine::InstantiateObject(*panel);
        auto* fx =
            copy->transform()->Find("Element")->sceneObject()->GetComponent<YarvGame::UI::Effect::YarvUIEffectBase>();
        ASSERT_NE(fx, nullptr) << c.type;
        ASSERT_NE(fx->Resource.Get(), nullptr) << c.type;
        engine::Material* drawn = fx->sceneObject()->GetComponent<engine::Graphic>()->materialForRendering();
        ASSERT_NE(drawn, nullptr) << c.type;
        ASSERT_NE(drawn->shader.Get(), nullptr) << c.type;
        EXPECT_EQ(drawn->shader->name(), c.shader) << c.type << ": the later of two entries of a name wins";
        // A name could match on a different object, so the pointer is compared too: the drawn
        // material must hold the very shader the library returns.
        EXPECT_EQ(drawn->shader.Get(), engine::ShaderLibrary::Find(c.shader)) << c.type;
    }
}

TEST_F(GlitchTemplates, AShaderListOfAnotherShapeRefusesTheTemplate) {
    // Four wrong shapes: a string for the list, a string for an entry, a number for a name and an
    // array for a shader. They fail the whole restore, so no panel with a half-read list comes
    // back.
    for (const char* list : {R"("GlitchUber")", R"(["GlitchUber"])", R"([{"name": 3}])",
                             R"([{"name": "GlitchUber", "shader": ["a", "b", "c", "d", "e"]}])"})
        EXPECT_EQ(engine::RestoreTemplate(GlitchPanel("UIGlitchUber", list)).root, nullptr) << list;
    // An entry without a shader, or naming a shader the build left out, gives none for its name.
    engine::ShaderLibrary::Strip("UI/Glitch/Gone");
    // Both entries stay in the list, hence the size of 2, yet each lookup gives null. A missing
    // shader is no reason to refuse the template, unlike a wrong shape.
    SceneObject* panel = Restore(GlitchPanel(
        "UIGlitchUber", R"([{"name": "GlitchUber"}, {"name": "ScanAndMosaic", "shader": "UI/Glitch/Gone"}])"));
    ASSERT_NE(panel, nullptr);
    auto* fx = panel->transform()->Find("Element")->sceneObject()->GetComponent<YarvGame::UI::Effect::UIGlitchUber>();
    ASSERT_NE(fx->Resource.Get(), nullptr);
    EXPECT_EQ(fx->Resource->shaderRes.size(), 2u);
    EXPECT_EQ(fx->Resource->GetShader("GlitchUber"), nullptr);
    EXPECT_EQ(fx->Resource->GetShader("ScanAndMosaic"), nullptr);
}

}  // namespace
