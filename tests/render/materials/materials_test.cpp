// Material utilities on live objects: animated values collected from data components, script-set values,
// material swaps, extra materials, the dissolve driver, texture windows and the shader list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "render/materials/MaterialDrivers.h"
#include "render/materials/MaterialProperties.h"
#include "render/materials/MaterialTool.h"
#include "tests/support/TemplateLoader.h"

namespace {

using namespace YarvGame::Rendering;
using engine::Handle;
using engine::Material;
using engine::SceneObject;

// Shared base for the tests below. The world is reset in TearDown, before the fixture's members
// are destroyed, so the scene goes before the materials and the shader that its components refer
// to.
class MaterialsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after each test. It clears three things that are global: the world, the
    // registered local resources and the loader. Tests that register a material or set a loader
    // rely on it to undo that.
    static void Reset() {
        engine::World::Reset();
        YarvGame::LocalResources::Clear();
        YarvGame::ResourceModule::SetLoader(nullptr);
    }
    // One player step of fixed length, so the per-frame work of components runs a known number of
    // times.
    static void Frame() { engine::Player::Step(0.033f); }

    // The fixture keeps ownership and the caller gets a plain pointer. It stays valid while the
    // vector grows, since only the owning pointers move, not the materials. The shader is read at
    // the time of the call, so a derived fixture that replaces shader_ in its constructor gets
    // materials of its own shader.
    Material* MakeMaterial(const std::string& name) {
        materials_.push_back(Material::Create(name, shader_.get()));
        return materials_.back().get();
    }

    // Declared before materials_, so it is destroyed after them and outlives the materials made
    // from it.
    std::unique_ptr<engine::Shader> shader_ = [] {
        auto s = engine::Shader::Create("Effect", {"UniversalForward"});
        s->AddFloat("_Alpha").AddColor("_Tint");
        return s;
    }();
    std::vector<std::unique_ptr<Material>> materials_;
    engine::ScopedLogCapture log;
};

TEST_F(MaterialsTest, ChangerCollectsNamedDataAndIsInvalidWithout) {
    auto* root = SceneObject::Create("Fx");
    auto* graphic = root->AddComponent<engine::Graphic>();
    graphic->material = MakeMaterial("ui");
    // The data is named before the changer is added, because adding the changer is what collects
    // the data components below it.
    auto* named = SceneObject::Create("A", root->transform())->AddComponent<MaterialPropertyChangerData>();
    named->propertyName = "_Alpha";
    named->floatValue = 0.25f;
    // Data without a property name is still linked to its changer but yields no operation, so two
    // data components give one entry in matOperates.
    auto* unnamed = SceneObject::Create("B", root->transform())->AddComponent<MaterialPropertyChangerData>();
    unnamed->floatValue = 9.0f;
    // The three values differ on purpose: 0.4 on the material, 0.25 in the named data and 9 in the
    // unnamed data. Whichever one ends up in named->floatValue shows where it was read from.
    graphic->material->SetFloat("_Alpha", 0.4f);
    auto* changer = root->AddComponent<MaterialPropertyChanger>();
    ASSERT_FALSE(changer->invalid);
    ASSERT_EQ(changer->matOperates.size(), 1u);
    EXPECT_EQ(changer->matOperates[0].data.Get(), named);
    EXPECT_EQ(unnamed->materialPropertyChanger.Get(), changer);
    // Enabling reads what the graphic draws with now, not the value the changer itself would write.
    EXPECT_FLOAT_EQ(named->floatValue, 0.4f);

    // The animation writes the data; the graphic, asking for its material, gets the value through the
    // changer as through any material modifier on its object.
    named->floatValue = 0.75f;
    // Called by hand in place of an animation. It marks the changer as needing an update; the new
    // value reaches the material when the graphic next asks for it.
    named->OnDidApplyAnimationProperties();
    EXPECT_TRUE(changer->needUpdate);
    Material* drawn = graphic->materialForRendering();
    // The value is written into the graphic's own material, not into a modified copy, so the
    // pointer is the same.
    EXPECT_EQ(drawn, graphic->material.Get());
    EXPECT_FLOAT_EQ(drawn->GetFloat("_Alpha"), 0.75f);
    // The next frame must mark the graphic's material dirty exactly once and then clear
    // needUpdate; a flag left set would dirty the graphic again in later frames.
    const int dirties = graphic->materialDirties();
    Frame();
    EXPECT_EQ(graphic->materialDirties(), dirties + 1);
    EXPECT_FALSE(changer->needUpdate);

    // Nothing to collect: invalid, and the material hook hands the material back untouched.
    auto* bare = SceneObject::Create("Bare");
    auto* bareGraphic = bare->AddComponent<engine::Graphic>();
    bareGraphic->material = MakeMaterial("bare");
    bareGraphic->material->SetFloat("_Alpha", 0.5f);
    auto* idle = bare->AddComponent<MaterialPropertyChanger>();
    EXPECT_TRUE(idle->invalid);
    EXPECT_FLOAT_EQ(idle->GetModifiedMaterial(bareGraphic->material.Get())->GetFloat("_Alpha"), 0.5f);
}

TEST_F(MaterialsTest, ChangerOnARendererWritesItsBlockEveryFrame) {
    auto* root = SceneObject::Create("Model");
    auto* renderer = root->AddComponent<engine::MeshRenderer>();
    // The block is set before the changer exists, since the changer reads its starting value when
    // it is added. Set later, the red would not be what it picks up.
    engine::MaterialPropertyBlock start;
    start.SetColor("_Tint", {1, 0, 0, 1});
    renderer->SetPropertyBlock(start);
    auto* data = root->AddComponent<MaterialPropertyChangerData>();
    data->propertyName = "_Tint";
    data->valueType = ValueType::COLOR;
    auto* changer = root->AddComponent<MaterialPropertyChanger>();
    // The value the renderer had is read back into the operation and its data.
    EXPECT_EQ(changer->matOperates[0].colorValue, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(data->colorValue, glm::vec4(1, 0, 0, 1));
    // Two frames must give two more writes although no value changed in between: on a renderer the
    // block is written each frame without waiting for a change.
    const int sets = renderer->propertyBlockSets();
    Frame();
    Frame();
    EXPECT_EQ(renderer->propertyBlockSets(), sets + 2);
    engine::MaterialPropertyBlock now;
    renderer->GetPropertyBlock(now);
    EXPECT_EQ(now.GetColor("_Tint"), glm::vec4(1, 0, 0, 1));
}

TEST_F(MaterialsTest, SetterKeepsEveryValueInTheFirstMaterialsBlock) {
    auto* root = SceneObject::Create("Model");
    auto* setter = root->AddComponent<MaterialPropertySetter>();
    // The setter is added before the renderer, so this call has no target. It must neither fail
    // nor be kept for later, which the check after the renderer is added confirms.
    setter->SetPropertyValue("_Alpha", 0.5f);  // no renderer yet: nothing to set
    auto* renderer = root->AddComponent<engine::MeshRenderer>();
    EXPECT_FALSE(renderer->HasPropertyBlock(0));
    // The colour first: it fetches the block as the others do, so nothing set before or after is lost.
    setter->SetPropertyValue("_Tint", glm::vec4(0, 1, 0, 1));
    setter->SetPropertyValue("_Alpha", 0.5f);
    // The explicit int32_t selects the integer form of the setter, which is read back with GetInt.
    // Each call has to fetch the existing block, change one value and put it back, or the earlier
    // values would be lost.
    setter->SetPropertyValue("_Count", int32_t{3});
    engine::MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block, 0);
    EXPECT_EQ(block.GetColor("_Tint"), glm::vec4(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(block.GetFloat("_Alpha"), 0.5f);
    EXPECT_EQ(block.GetInt("_Count"), 3);
    // All three values went to the block of material index 0, and none was written under index -1.
    EXPECT_FALSE(renderer->HasPropertyBlock(-1));
}

TEST_F(MaterialsTest, HolderSwapsOnlyForAnIndexInTheList) {
    auto* holder = SceneObject::Create("Model")->AddComponent<MaterialHolder>();
    auto* renderer = holder->sceneObject()->AddComponent<engine::MeshRenderer>();
    Material* base = MakeMaterial("base");
    renderer->sharedMaterials = {Handle<Material>(base)};
    holder->Render = renderer;
    holder->Mats = {Handle<Material>(MakeMaterial("a")), Handle<Material>(MakeMaterial("b"))};
    struct Case {
        int32_t idx;
        const char* expected;
    };
    // The cases share one renderer, so each starts from the result of the one before. With two
    // materials, -1 and 2 are just outside the list and keep "base", 1 gives "b", 0 gives "a", and
    // 7 keeps the "a" already set.
    for (const Case& c : {Case{-1, "base"}, Case{2, "base"}, Case{1, "b"}, Case{0, "a"}, Case{7, "a"}}) {
        holder->SetRenderMat(c.idx);
        EXPECT_EQ(renderer->sharedMaterials.at(0)->name(), c.expected) << c.idx;
    }
    // Without a renderer the call must do nothing. Index 1 would otherwise have put "b" in place
    // of "a".
    holder->Render = nullptr;
    holder->SetRenderMat(1);
    EXPECT_EQ(renderer->sharedMaterials.at(0)->name(), "a");
}

// An empty component type that serves as the filter the material tool looks for by name.
class Marker : public engine::Component {};

TEST_F(MaterialsTest, ToolAddsAndRemovesTheExtraMaterial) {
    Material* base = MakeMaterial("base");
    Material* outline = MakeMaterial("outline");
    auto* model = SceneObject::Create("Model");
    std::vector<engine::MeshRenderer*> parts;
    // The order of the names matters, because the tool walks the children in this order. "Empty"
    // has no materials at all, to show that such a renderer is passed over rather than given its
    // first one.
    for (const char* name : {"Body", "Empty", "Marked", "Tail"}) {
        auto* part = SceneObject::Create(name, model->transform())->AddComponent<engine::MeshRenderer>();
        if (std::string(name) != "Empty") part->sharedMaterials = {Handle<Material>(base)};
        parts.push_back(part);
    }
    parts[2]->sceneObject()->AddComponent<Marker>();

    // The filtered walk ends at the marked part: the parts from it on keep their materials.
    MaterialTool::AddMaterial(model, outline, "Marker");
    EXPECT_EQ(parts[0]->sharedMaterials.size(), 2u);
    EXPECT_TRUE(parts[1]->sharedMaterials.empty());
    EXPECT_EQ(parts[2]->sharedMaterials.size(), 1u);
    EXPECT_EQ(parts[3]->sharedMaterials.size(), 1u);
    // The unfiltered call reaches the whole model and does not look for the material first: Body
    // already has the outline and now holds base, outline, outline. The two calls with a null
    // argument change nothing, so the counts reflect one call, 3 for Body and 2 for Tail.
    MaterialTool::AddMaterial(model, outline);
    MaterialTool::AddMaterial(nullptr, outline);
    MaterialTool::AddMaterial(model, nullptr);
    ASSERT_EQ(parts[0]->sharedMaterials.size(), 3u);
    EXPECT_EQ(parts[3]->sharedMaterials.size(), 2u);

    // A material held twice goes entirely; the rest keep their order.
    parts[0]->sharedMaterials.insert(parts[0]->sharedMaterials.begin(), Handle<Material>(MakeMaterial("first")));
    MaterialTool::RemoveMaterial(model, outline);
    ASSERT_EQ(parts[0]->sharedMaterials.size(), 2u);
    EXPECT_EQ(parts[0]->sharedMaterials[0]->name(), "first");
    EXPECT_EQ(parts[0]->sharedMaterials[1].Get(), base);
    EXPECT_EQ(parts[3]->sharedMaterials.size(), 1u);

    // Registered under "Material/outline" but requested as "outline", so the tool adds the folder
    // itself. An unknown name gives null.
    YarvGame::LocalResources::Register("Material/outline", outline);
    EXPECT_EQ(MaterialTool::LoadFromResource("outline"), outline);
    EXPECT_EQ(MaterialTool::LoadFromResource("missing"), nullptr);
}

// Replaces the base fixture's shader with one that declares the dissolve properties. This happens
// in the constructor, before any material is made, so no material refers to the shader that is
// dropped.
class DissolveTest : public MaterialsTest {
protected:
    DissolveTest() {
        shader_ = engine::Shader::Create("Dissolve", {"UniversalForward"});
        for (const char* p : {"_DissolveRange", "_DissolveWidth", "_SpeedX", "_SpeedY", "_RimPower", "_X_ON", "_Z_ON"})
            shader_->AddFloat(p);
        shader_->AddVector("_CenterPosition").AddVector("_RangeLimit");
    }
    // The flags are set after the component is added and before the first frame, which is when the
    // driver reads them. Two materials are used so that a test can check that the whole group is
    // written, not just its first entry.
    ZQDissolveMatGroup* Make(bool x, bool z) {
        auto* group = SceneObject::Create("Dissolve")->AddComponent<ZQDissolveMatGroup>();
        group->mats = {Handle<Material>(MakeMaterial("a")), Handle<Material>(MakeMaterial("b"))};
        group->x = x;
        group->z = z;
        return group;
    }
};

TEST_F(DissolveTest, TheAxisIsChosenOnTheFirstFrame) {
    struct Case {
        bool x, z;
        float xOn, zOn;
    };
    // X wins unless Z alone is chosen: both flags set, or neither, ends up as X.
    for (const Case& c :
         {Case{true, false, 1, 0}, Case{false, true, 0, 1}, Case{true, true, 1, 0}, Case{false, false, 1, 0}}) {
        auto* group = Make(c.x, c.z);
        Frame();
        for (auto& m : group->mats) {
            EXPECT_EQ(m->GetFloat("_X_ON"), c.xOn) << c.x << c.z;
            EXPECT_EQ(m->GetFloat("_Z_ON"), c.zOn) << c.x << c.z;
        }
        // The choice is also written back to the component, so a group made with both flags has x
        // true and z false after the first frame.
        EXPECT_EQ(group->x, c.xOn == 1.0f);
        EXPECT_EQ(group->z, c.zOn == 1.0f);
    }
}

TEST_F(DissolveTest, ValuesAreClampedAndSentOnlyWhenChanged) {
    auto* group = Make(true, false);
    group->DissolveWidth = 0.2f;
    Frame();
    Material* m = group->mats[0].Get();
    EXPECT_FLOAT_EQ(m->GetFloat("_DissolveWidth"), 0.2f);

    // Each value lies outside its range: 1.5 is lowered to 1, the speed -2 is raised to 0 and the
    // rim power -3 is raised to -1.
    group->DissolveRange = 1.5f;
    group->SpeedX = -2.0f;
    group->RimPower = -3.0f;
    group->CenterPosition = {1, 2, 3, 0};
    // Written behind the driver's back: an unchanged value is not sent again.
    m->SetFloat("_DissolveWidth", 0.9f);
    Frame();
    // The clamped value is stored in the component as well as sent to the materials, so script or
    // editor code reading the field sees what is drawn.
    EXPECT_EQ(group->DissolveRange, 1.0f);
    EXPECT_FLOAT_EQ(m->GetFloat("_DissolveRange"), 1.0f);
    EXPECT_EQ(group->SpeedX, 0.0f);
    EXPECT_FLOAT_EQ(m->GetFloat("_RimPower"), -1.0f);
    EXPECT_EQ(m->GetVector("_CenterPosition"), glm::vec4(1, 2, 3, 0));
    EXPECT_FLOAT_EQ(m->GetFloat("_DissolveWidth"), 0.9f);

    // A move below the vector threshold is not sent either.
    m->SetVector("_CenterPosition", glm::vec4(0.0f));
    // As a float, 1 plus 1e-6 differs from 1, so an exact comparison would take this for a change
    // and send the vector. The zero that remains shows that the comparison has a tolerance.
    group->CenterPosition.x += 1e-6f;
    Frame();
    EXPECT_EQ(m->GetVector("_CenterPosition"), glm::vec4(0.0f));
}

class WindowTest : public MaterialsTest {
protected:
    // Supplies a range and a direction for both the main and the mask texture. The test below sets
    // and checks the main pair.
    WindowTest() {
        shader_ = engine::Shader::Create("Window", {"UniversalForward"});
        shader_->AddVector("_MainTex_Range")
            .AddFloat("_MainTex_Dir")
            .AddVector("_MaskTex_Range")
            .AddFloat("_MaskTex_Dir");
    }
};

TEST_F(WindowTest, TheWindowFollowsTheAxesItsDirectionPicks) {
    struct Case {
        float dir;
        glm::vec3 move;
        glm::vec4 expected;  // range after the move, from the window (0..2, 4..8)
    };
    // The range holds two pairs, minimum and maximum of each texture axis. Direction 1 moves them
    // by X and Y, 2 by Y and Z, and 0 by X and Z. For direction 1 and a move of (10, 20, 30), 0
    // and 2 become 10 and 12, while 4 and 8 become 24 and 28. The third case moves along X alone
    // under direction 2, so nothing shifts.
    const Case cases[] = {
        {1, {10, 20, 30}, {10, 12, 24, 28}},
        {2, {10, 20, 30}, {20, 22, 34, 38}},  // X is ignored
        {2, {10, 0, 0}, {0, 2, 4, 8}},
        {0, {10, 20, 30}, {10, 12, 34, 38}},
    };
    for (const Case& c : cases) {
        auto* object = SceneObject::Create("Water");
        auto* renderer = object->AddComponent<engine::MeshRenderer>();
        Material* material = MakeMaterial("water");
        material->SetFloat("_MainTex_Dir", c.dir);
        material->SetVector("_MainTex_Range", {0, 2, 4, 8});
        renderer->sharedMaterials = {Handle<Material>(material)};
        // Added after the material has its direction and range and the renderer has the material,
        // since the component finds its materials on being added; the list is checked before any
        // frame has run.
        auto* window = object->AddComponent<CoordinateCorrection>();
        ASSERT_EQ(window->matchMaterials.size(), 1u);
        // The pointer is taken now because the list is empty once the component is disabled, and
        // the restored range is checked through it afterwards.
        Material* instance = window->matchMaterials[0].Get();
        EXPECT_NE(instance, material);  // the renderer's own copy, not the shared asset
        // A frame without movement must leave the range alone. This shows that the window follows
        // the change in position and not a shift applied on each frame.
        Frame();
        EXPECT_EQ(instance->GetVector("_MainTex_Range"), glm::vec4(0, 2, 4, 8)) << c.dir;
        object->transform()->SetPosition(c.move);
        Frame();
        EXPECT_EQ(instance->GetVector("_MainTex_Range"), c.expected) << c.dir;
        // Disabled: back to the starting window, and the lists are emptied.
        window->SetEnabled(false);
        EXPECT_EQ(instance->GetVector("_MainTex_Range"), glm::vec4(0, 2, 4, 8)) << c.dir;
        EXPECT_TRUE(window->matchMaterials.empty());
        // The shared material must keep its range throughout; otherwise other renderers using it
        // would have their windows moved as well.
        EXPECT_EQ(material->GetVector("_MainTex_Range"), glm::vec4(0, 2, 4, 8));
    }
}

TEST_F(MaterialsTest, ShaderListComesFromItsTemplateAndMatchesNamesExactly) {
    // With no loader set there is no list, and both the instance and a look-up by name give null
    // instead of failing.
    EXPECT_EQ(ShaderList::Instance(), nullptr);
    EXPECT_EQ(ShaderList::GetShader("Effect"), nullptr);
    // Starts the second half from an empty world, apart from the failed look-ups above.
    engine::World::Reset();

    auto loader = std::make_shared<testsupport::TemplateLoader>();
    // Loads complete within the call, so the instance can be checked right after AddIfNotPreload
    // without stepping frames.
    loader->syncLoads = true;
    auto* prefab = SceneObject::CreateTemplate("ShaderList");
    auto* list = prefab->AddComponent<ShaderList>();
    auto other = engine::Shader::Create("Effect/Water", {"UniversalForward"});
    // "Effect/Water" is put before "Effect" on purpose: a look-up that matched by prefix or
    // substring would return the water shader for "Effect".
    list->shaders = {Handle<engine::Shader>(other.get()), Handle<engine::Shader>(shader_.get())};
    loader->templates["ShaderList"] = prefab;
    YarvGame::ResourceModule::SetLoader(loader);
    YarvGame::ResourceModule::AddIfNotPreload("ShaderList", true);
    // The instance is the component on the loaded template itself, not on a copy placed in the
    // scene.
    EXPECT_EQ(ShaderList::Instance(), list);
    EXPECT_EQ(ShaderList::GetShader("Effect"), shader_.get());
    EXPECT_EQ(ShaderList::GetShader("Effect/Water"), other.get());
    // Differs from an existing name only in case, so a match here would mean the comparison
    // ignores case.
    EXPECT_EQ(ShaderList::GetShader("effect"), nullptr);
    EXPECT_EQ(ShaderList::GetShader("Missing"), nullptr);
}

TEST_F(MaterialsTest, CopyEffectBlitsThroughTheOneToOneMaterialWhenItHasAShader) {
    auto* modifier = SceneObject::Create("Camera")->AddComponent<SceneUIEffectModifier>();
    // Nothing is registered under "Material/BlitOneZero" yet, so the modifier has no material. It
    // must still record one blit, a plain one, or the image would not reach the destination.
    EXPECT_EQ(modifier->blitMat.Get(), nullptr);
    engine::CommandBuffer plain;
    modifier->OnRenderImage(engine::RenderTargetIdentifier(1), engine::RenderTargetIdentifier(2), plain);
    ASSERT_EQ(plain.commands().size(), 1u);
    EXPECT_EQ(plain.commands()[0].material, nullptr);

    Material* blit = MakeMaterial("BlitOneZero");
    YarvGame::LocalResources::Register("Material/BlitOneZero", blit);
    // Turning the component off and on makes it look the material up again. Registering the
    // material does not by itself change a modifier that is already enabled.
    modifier->SetEnabled(false);
    modifier->SetEnabled(true);
    engine::CommandBuffer through;
    modifier->OnRenderImage(engine::RenderTargetIdentifier(1), engine::RenderTargetIdentifier(2), through);
    ASSERT_EQ(through.commands().size(), 1u);
    EXPECT_EQ(through.commands()[0].material, blit);
    EXPECT_EQ(through.commands()[0].shaderPass, 0);
}

}  // namespace

namespace {

// What a script does with the published members: numbers and colours reach their own forms of the
// setter, the holder's index and the tool's look-up, filter and removal behave as from native code.
TEST_F(MaterialsTest, ScriptsReachTheSetterTheHolderAndTheTool) {
    auto* model = SceneObject::Create("Model");
    auto* renderer = model->AddComponent<engine::MeshRenderer>();
    Material* base = MakeMaterial("base");
    Material* swapped = MakeMaterial("swapped");
    renderer->sharedMaterials = {Handle<Material>(base)};
    // Renderers sit on both the model and its child, so the counts below tell a walk that ended at
    // the root from one that went through the whole tree.
    auto* part = SceneObject::Create("Part", model->transform())->AddComponent<engine::MeshRenderer>();
    part->sharedMaterials = {Handle<Material>(base)};
    auto* setter = model->AddComponent<MaterialPropertySetter>();
    auto* holder = model->AddComponent<MaterialHolder>();
    holder->Render = renderer;
    holder->Mats = {Handle<Material>(base), Handle<Material>(swapped)};
    YarvGame::LocalResources::Register("Material/Outline", MakeMaterial("Outline"));

    engine::LuaState lua;
    // The classes are published before the script runs, because it uses MaterialTool, Color and
    // the members of the wrapped objects by name.
    lua.PublishClasses();
    lua.SetGlobal("model", engine::LuaObject(model));
    lua.SetGlobal("setter", engine::LuaObject(setter));
    lua.SetGlobal("holder", engine::LuaObject(holder));
    // Indices stay zero-based in scripts: 1 selects the second entry, "swapped", and 2 is past the
    // end of the two-entry list and leaves it in place. The number and the colour must each reach
    // the matching form of SetPropertyValue, which the block read back below confirms.
    lua.DoString(R"lua(
        setter:SetPropertyValue("_Alpha", 0.5)
        setter:SetPropertyValue("_Tint", Color.New(0, 1, 0, 1))
        holder:SetRenderMat(1)
        holder:SetRenderMat(2)
        outline = MaterialTool.LoadFromResource("Outline")
        missing = MaterialTool.LoadFromResource("Nothing") == nil
        -- The model itself carries the filter type: the walk ends before its first renderer.
        MaterialTool.AddMaterial(model, outline, "MaterialHolder")
    )lua",
                 "fixture");
    engine::MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block, 0);
    EXPECT_FLOAT_EQ(block.GetFloat("_Alpha"), 0.5f);
    EXPECT_EQ(block.GetColor("_Tint"), glm::vec4(0, 1, 0, 1));
    ASSERT_EQ(renderer->sharedMaterials.size(), 1u);
    EXPECT_EQ(renderer->sharedMaterials[0].Get(), swapped);
    EXPECT_TRUE(lua.GetPath("missing").AsBool());
    // The filtered call found MaterialHolder on the root at once, so neither the root's renderer
    // nor the child's was given the outline.
    EXPECT_EQ(part->sharedMaterials.size(), 1u);

    // The script's global outline is kept between the two runs. Without a filter both renderers
    // gain one material, going from 1 to 2, and the removal afterwards brings both back to 1.
    lua.DoString("MaterialTool.AddMaterial(model, outline)", "fixture");
    ASSERT_EQ(part->sharedMaterials.size(), 2u);
    EXPECT_EQ(part->sharedMaterials[1]->name(), "Outline");
    EXPECT_EQ(renderer->sharedMaterials.size(), 2u);
    lua.DoString("MaterialTool.RemoveMaterial(model, outline)", "fixture");
    EXPECT_EQ(part->sharedMaterials.size(), 1u);
    EXPECT_EQ(renderer->sharedMaterials.size(), 1u);
}

}  // namespace
