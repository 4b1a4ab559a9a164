// Labels, sprite sets, renderers and materials as the scripts read them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/Text.h"

namespace {

// Gives each test its own Lua state with the engine classes published. Tests put C++ objects into
// Lua globals, run script snippets through Run, and compare the text that comes back with what the
// same objects say in C++.
class ScriptLabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        lua.PublishClasses();
    }
    void TearDown() override {
        engine::RichTextRegistry::Reset();
        engine::World::Reset();
    }
    // The snippet becomes the body of a function, so it may hold several statements but must
    // return its result. That result goes through tostring into the global r, which is why numbers
    // and booleans are compared as text here.
    std::string Run(const std::string& code) {
        lua.DoString("r = tostring((function() " + code + " end)())", "case");
        return lua.GetPath("r").AsString();
    }
    engine::LuaState lua;
};

TEST_F(ScriptLabelsTest, ALabelListsItsInlineSpriteTagsWholeAmongAnyText) {
    auto* label = engine::SceneObject::Create("Label")->AddComponent<engine::RichText>();
    label->SetText("none");
    lua.SetGlobal("label", engine::LuaObject(label));
    EXPECT_EQ(Run("return #label.spriteTags"), "0");
    // Tags after characters of several bytes, one with a name that is no plain word, and markup that is no sprite.
    EXPECT_EQ(Run("label.text = 'é<sprite=\"E\" name=\"a-1f600\"> ü <b>x</b><sprite name=y>'; "
                  "return table.concat(label.spriteTags, '|')"),
              "<sprite=\"E\" name=\"a-1f600\">|<sprite name=y>");
    // Listing the tags leaves the text itself as it was written, tags and markup included.
    EXPECT_EQ(label->text(), "é<sprite=\"E\" name=\"a-1f600\"> ü <b>x</b><sprite name=y>");
    // The flag is switched off before the same text is set again, so the list is read with markup
    // off and must be empty.
    label->richText = false;
    label->SetText(label->text());
    EXPECT_EQ(Run("return #label.spriteTags"), "0") << "without markup a tag is plain text";
}

TEST_F(ScriptLabelsTest, SpriteSetsRenderersAndMaterialsAreReadAsTheyAre) {
    engine::RichTextSpriteAsset sprites("Set");
    sprites.spriteCharacterTable.push_back({0xFFFE, 0, "star", 1.0f});
    engine::RichTextSpriteInfo info;
    info.id = 1;
    // The name and its hash are filled in together, and the lookup tables are built after the
    // entry is added, so that the set can be searched by name below.
    info.name = "star";
    info.hashCode = engine::RichTextNameHash("star");
    sprites.spriteInfoList.push_back(info);
    sprites.UpdateLookupTables();
    lua.SetGlobal("sprites", engine::LuaObject(&sprites));
    // Three results are joined without separators: 0 for star, -1 for the unknown moon, and 0
    // again from FindSpriteInfo, which makes 0-10.
    EXPECT_EQ(Run("return sprites:GetSpriteIndexFromName('star') .. sprites:GetSpriteIndexFromName('moon') .. "
                  "sprites:FindSpriteInfo('star')"),
              "0-10");

    auto shader = engine::Shader::Create("S", {""});
    // The material is never given a value of its own, so the 2 read through it below is the
    // shader's default.
    shader->AddFloat("_Stencil", 2.0f);
    auto material = engine::Material::Create("Spark", shader.get());
    auto* renderer = engine::SceneObject::Create("Fx")->AddComponent<engine::ParticleSystemRenderer>();
    renderer->sharedMaterials = {engine::Handle<engine::Material>(material.get())};
    lua.DoString("fx = engine.SceneObject.Find('Fx'):GetComponent('ParticleSystemRenderer')", "find");
    // Lua counts from 1, so entry 1 is the first shared material in C++; its name and value join
    // to Spark2.
    EXPECT_EQ(Run("return fx.sharedMaterials[1].name .. fx.sharedMaterials[1]:GetFloat('_Stencil')"), "Spark2");
    // Its own materials are copies (they take the shared ones' places): what is set on them leaves the
    // original as it was.
    lua.SetGlobal("spark", engine::LuaObject(material.get()));
    // Calling materials() gives the renderer its own copies, and 6 is written to the copy alone.
    renderer->materials()[0]->SetFloat("_Stencil", 6.0f);
    // Joined in order: the copy is another object than spark (true), it holds 6, the original
    // still holds 2, a known property is found (true) and an unknown one is not (false).
    EXPECT_EQ(Run("local own = fx.materials[1]; return tostring(own ~= spark) .. own:GetFloat('_Stencil') .. "
                  "spark:GetFloat('_Stencil') .. tostring(own:HasProperty('_Stencil')) .. "
                  "tostring(own:HasProperty('_X'))"),
              "true62truefalse");
    // Read once more from C++, so the result does not rest on the script's view alone.
    EXPECT_EQ(material->GetFloat("_Stencil"), 2.0f);
}

}  // namespace
