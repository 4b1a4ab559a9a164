/*
 * Checks how materials take their properties from a shader, how run-time copies of them are made,
 * counted and freed, and how renderers use both. The fixture builds one small shader and a
 * material of it for each test, and the tests work on that pair or on scene objects they create.
 * The number of living copies is state shared by the whole program, so a test that counts them
 * relies on the world reset done before it. Copies end in one of three ways: destroyed by hand,
 * with their renderer, or with the world.
 */
#include <gtest/gtest.h>

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"

namespace {

using namespace engine;

class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first so that copies left by earlier tests are gone before any count is taken.
        World::Reset();
        shader = Shader::Create("Char", {"UniversalForward", "ShadowCaster"});
        // The tests read these defaults back as literals (0.5, 2, red), so a change here must be
        // made there too.
        shader->AddFloat("_Alpha", 0.5f).AddInt("_Mode", 2).AddColor("_Color", glm::vec4(1, 0, 0, 1));
        shader->AddVector("_Dir").AddMatrix("_M").AddTexture("_MainTex");
        shader->tags = {{"RenderType", "Opaque"}};
        material = Material::Create("Body", shader.get());
    }
    void TearDown() override { World::Reset(); }

    // Declared before the material, because members are destroyed in reverse order: the material,
    // made from a raw pointer to this shader, goes first.
    std::unique_ptr<Shader> shader;
    std::unique_ptr<Material> material;
};

TEST_F(MaterialTest, ValuesLiveOnlyForDeclaredPropertiesAndStartAtTheShadersDefaults) {
    EXPECT_FLOAT_EQ(material->GetFloat("_Alpha"), 0.5f);
    EXPECT_EQ(material->GetInt("_Mode"), 2);
    EXPECT_EQ(material->GetColor("_Color"), glm::vec4(1, 0, 0, 1));
    material->SetFloat("_Alpha", 0.25f);
    material->SetVector("_Dir", glm::vec4(1, 2, 3, 4));
    material->SetMatrix("_M", glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)));
    auto tex = std::make_unique<Texture2D>("t", std::vector<uint8_t>{});
    material->SetTexture("_MainTex", Handle<Texture>(tex.get()));
    EXPECT_FLOAT_EQ(material->GetFloat("_Alpha"), 0.25f);
    EXPECT_EQ(material->GetVector("_Dir"), glm::vec4(1, 2, 3, 4));
    // glm stores columns first, so [3][0] is the x of the translation, the 1 passed to translate
    // above.
    EXPECT_EQ(material->GetMatrix("_M")[3][0], 1.0f);
    EXPECT_EQ(material->GetTexture("_MainTex"), tex.get());
    // The shader's default stays for other materials of it.
    EXPECT_FLOAT_EQ(Material::Create("Other", shader.get())->GetFloat("_Alpha"), 0.5f);

    // Writing an undeclared name is dropped without an error: no property appears, and reads give
    // zero instead of the 3 that was set.
    material->SetFloat("_Undeclared", 3.0f);
    EXPECT_FALSE(material->HasProperty("_Undeclared"));
    EXPECT_FLOAT_EQ(material->GetFloat("_Undeclared"), 0.0f);
    EXPECT_EQ(material->GetColor("_Undeclared"), glm::vec4(0.0f));
    // A material may have no shader; it then declares nothing.
    EXPECT_FALSE(Material::Create("NoShader", nullptr)->HasProperty("_Alpha"));
}

TEST_F(MaterialTest, KeywordsPassesAndTags) {
    material->EnableKeyword("_RIM");
    // Enabling twice keeps a single entry, so the one DisableKeyword below is enough to clear it.
    material->EnableKeyword("_RIM");
    EXPECT_TRUE(material->IsKeywordEnabled("_RIM"));
    EXPECT_EQ(material->shaderKeywords().size(), 1u);
    material->DisableKeyword("_RIM");
    EXPECT_FALSE(material->IsKeywordEnabled("_RIM"));

    EXPECT_TRUE(material->GetShaderPassEnabled("ShadowCaster"));
    material->SetShaderPassEnabled("ShadowCaster", false);
    EXPECT_FALSE(material->GetShaderPassEnabled("ShadowCaster"));
    material->SetShaderPassEnabled("ShadowCaster", true);
    EXPECT_TRUE(material->GetShaderPassEnabled("ShadowCaster"));

    EXPECT_EQ(material->GetTag("RenderType"), "Opaque");
    // The override wins over the "Opaque" tag that comes from the shader.
    material->SetOverrideTag("RenderType", "Transparent");
    EXPECT_EQ(material->GetTag("RenderType"), "Transparent");
    // The second argument is what comes back when neither an override nor the shader has the tag.
    EXPECT_EQ(material->GetTag("Queue", "none"), "none");
}

TEST_F(MaterialTest, CopiesAreRunTimeObjectsFreedAtOnce) {
    material->SetFloat("_Alpha", 0.1f);
    material->EnableKeyword("_RIM");
    material->renderQueueOverride = 3100;
    Material* copy = Material::Instantiate(*material);
    // The sign of the id tells the two kinds apart: negative for objects made by copying, positive
    // for a material from Create.
    EXPECT_LT(copy->GetInstanceID(), 0);
    EXPECT_GT(material->GetInstanceID(), 0);
    EXPECT_EQ(copy->name(), "Body (Instance)");
    EXPECT_FLOAT_EQ(copy->GetFloat("_Alpha"), 0.1f);
    EXPECT_TRUE(copy->IsKeywordEnabled("_RIM"));
    EXPECT_EQ(copy->renderQueue(), 3100);
    // Changing the copy must leave its source at 0.1, which shows the values are not shared.
    copy->SetFloat("_Alpha", 0.9f);
    EXPECT_FLOAT_EQ(material->GetFloat("_Alpha"), 0.1f);

    Handle<Material> handle(copy);
    // A material that is not a copy is refused. That matters because the fixture's unique_ptr owns
    // this one and will delete it later.
    EXPECT_FALSE(Material::DestroyCopy(material.get()));
    EXPECT_TRUE(Material::DestroyCopy(copy));
    // The handle turns false within the same call sequence; no frame has to pass first.
    EXPECT_FALSE(handle);
    EXPECT_EQ(Material::CopyCount(), 0u);
    // The returned pointer is dropped on purpose, leaving the reset as the one thing that can free
    // this copy.
    Material::Instantiate(*material);
    World::Reset();
    EXPECT_EQ(Material::CopyCount(), 0u);
}

TEST_F(MaterialTest, RendererInstancesAreMadeOncePerMaterialAndGoWithTheRenderer) {
    auto other = Material::Create("Face", shader.get());
    auto* go = SceneObject::Create("body");
    auto* r = go->AddComponent<SkinnedMeshRenderer>();
    // Three slots but two different materials: slots 0 and 2 must share a copy, so the count is 2,
    // not 3.
    r->sharedMaterials = {Handle<Material>(material.get()), Handle<Material>(other.get()),
                          Handle<Material>(material.get())};
    const auto& own = r->materials();
    ASSERT_EQ(own.size(), 3u);
    EXPECT_NE(own[0].Get(), material.get());
    EXPECT_EQ(own[0], own[2]);
    EXPECT_EQ(Material::CopyCount(), 2u);
    r->materials();
    EXPECT_EQ(Material::CopyCount(), 2u);
    // A material assigned since is copied on the next read, the rest kept.
    r->sharedMaterials[1] = Handle<Material>(other.get());
    r->materials();
    // The former copy for slot 1 still counts: two from the first read plus one new makes three.
    // They are freed together with the renderer.
    EXPECT_EQ(Material::CopyCount(), 3u);
    DestroyImmediate(go);
    EXPECT_EQ(Material::CopyCount(), 0u);
}

TEST_F(MaterialTest, WorldBoundsFollowTheTransform) {
    auto* go = SceneObject::Create("box");
    auto* r = go->AddComponent<MeshRenderer>();
    go->transform()->SetPosition(glm::vec3(10, 0, 0));
    go->transform()->SetLocalScale(glm::vec3(2, 1, 1));
    Bounds b = r->bounds();
    EXPECT_FLOAT_EQ(b.center.x, 10.0f);
    // With no mesh set the local half size is 0.5 on each checked axis: 0.5 * 2 = 1 in x, 0.5 * 1
    // = 0.5 in y.
    EXPECT_FLOAT_EQ(b.extents.x, 1.0f);
    EXPECT_FLOAT_EQ(b.extents.y, 0.5f);
}

TEST_F(MaterialTest, SkinnedRendererCopiesPointAtTheCopiedBones) {
    auto* root = SceneObject::Create("model");
    auto* bone = SceneObject::Create("hip", root->transform());
    auto* r = root->AddComponent<SkinnedMeshRenderer>();
    r->bones = {Handle<Transform>(bone->transform())};
    r->rootBone = Handle<Transform>(bone->transform());
    // Copying one component copies its whole object, children included, so the copy has a "hip" of
    // its own.
    auto* copy = Instantiate(r);
    ASSERT_NE(copy, nullptr);
    // Searches under the copy's transform, so a reference still pointing at the original bone
    // would fail.
    EXPECT_EQ(copy->rootBone.Get(), copy->sceneObject()->transform()->Find("hip"));
    EXPECT_EQ(copy->bones[0], copy->rootBone);
}

TEST_F(MaterialTest, WhiteTextureIsOneLastingObject) {
    Texture2D* white = WhiteTexture();
    EXPECT_EQ(white, WhiteTexture());
    World::Reset();
    // The handle is built from the old pointer after the reset, and tests true only if the texture
    // is still alive.
    EXPECT_TRUE(Handle<Texture2D>(white));
}

}  // namespace
