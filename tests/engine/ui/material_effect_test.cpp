/*
 * Checks how effect parameters reach a material: packed into one float, stored as bytes in a
 * shared texture, or set on a cached copy of the material. Parameter owners register for a row,
 * write channels into it, and the texture is uploaded by a player step if something changed.
 * Material copies are keyed by hash and counted by user, so each Register that gives a copy needs
 * a matching Unregister. The last test joins an effect, the cache and a graphic, which asks for
 * its material and gets the copy while the effect is enabled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/MaterialEffect.h"
#include "engine/ui/Packer.h"

namespace {

using engine::Hash128;
using engine::Material;
using engine::MaterialCache;
using engine::ParameterTexture;

// Adds nothing to the interface, whose parameterIndex is what registering fills in.
struct Row : engine::IParameterTexture {};

TEST(PackerTest, GoldenValuesAreExactWholeNumbers) {
    // Two values get 12 bits each: the first is scaled by 4095, the second by 4095 and then by
    // 4096, giving 16773120. Together they reach 2^24 - 1, which a float still holds exactly; more
    // bits would lose whole numbers.
    EXPECT_EQ(engine::Packer::ToFloat(1.0f, 0.0f), 4095.0f);
    EXPECT_EQ(engine::Packer::ToFloat(0.0f, 1.0f), 16773120.0f);
    EXPECT_EQ(engine::Packer::ToFloat(1.0f, 1.0f), 16777215.0f);
    EXPECT_EQ(engine::Packer::ToFloat(1.0f, 1.0f, 1.0f), 16777215.0f);
    // Out of range values clamp; quantisation truncates.
    EXPECT_EQ(engine::Packer::ToFloat(-3.0f, 7.0f), 16773120.0f);
    // Three values get 8 bits each. 0.5 * 255 = 127.5 is cut to 127, and the third value sits 16
    // bits up, hence the factor 65536.
    EXPECT_EQ(engine::Packer::ToFloat(0.5f, 0.0f, 0.0f), 127.0f);
    EXPECT_EQ(engine::Packer::ToFloat(0.0f, 0.0f, 0.5f), 127.0f * 65536.0f);
    const glm::vec2 two = engine::Packer::ToVec2(engine::Packer::ToFloat(0.25f, 0.75f));
    // Truncation loses less than one step, so one step is the tolerance: 0.25 * 4095 = 1023.75 is
    // stored as 1023 and comes back as about 0.2498.
    EXPECT_NEAR(two.x, 0.25f, 1.0f / 4095.0f);
    EXPECT_NEAR(two.y, 0.75f, 1.0f / 4095.0f);
    const glm::vec3 three = engine::Packer::ToVec3(engine::Packer::ToFloat(0.2f, 0.4f, 0.6f));
    EXPECT_NEAR(three.x, 0.2f, 1.0f / 255.0f);
    EXPECT_NEAR(three.y, 0.4f, 1.0f / 255.0f);
    EXPECT_NEAR(three.z, 0.6f, 1.0f / 255.0f);
}

class ParameterTextureTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
};

TEST_F(ParameterTextureTest, BytesAreClampedTruncatedAndLaidOutFourToATexel) {
    // Six channels at four to a texel need two texels across; the height is one texel row for each
    // of the 128 possible owners.
    ParameterTexture tex(6);
    EXPECT_EQ(tex.texture().width(), 2);
    EXPECT_EQ(tex.texture().height(), 128);
    EXPECT_TRUE(tex.texture().pointFiltered);
    Row a;
    tex.Register(a);
    // Indices start at 1, which leaves 0 to mean that no row is held.
    ASSERT_EQ(a.parameterIndex, 1);
    // The index is turned into the middle of its texel row, (1 - 0.5) / 128, so point sampling
    // does not land on a border between rows.
    EXPECT_EQ(tex.GetNormalizedIndex(a), 0.00390625f);
    struct Case {
        float value;
        uint8_t byte;
    };
    for (const Case& c :
         std::vector<Case>{{-1.0f, 0}, {0.0f, 0}, {0.5f, 127}, {0.999f, 254}, {1.0f, 255}, {3.0f, 255}}) {
        // The value is scaled by 255 and cut, not rounded: 0.999 gives 254.745 and is stored as
        // 254.
        tex.SetData(a, 5, c.value);
        EXPECT_EQ(tex.GetData(a, 5), c.byte) << c.value;
    }
    // Channel 5 of row 1: second texel, green, on the bottom texel row.
    tex.SetData(a, 5, 1.0f);
    tex.SetData(a, 0, 0.5f);
    // Red is the highest byte of the packed pixel, so green at 255 reads 0x00FF0000, and channel 0
    // at 127 reads 0x7F000000 in the first texel.
    EXPECT_EQ(tex.texture().GetPixel32(1, 0), 0x00FF0000u);
    EXPECT_EQ(tex.texture().GetPixel32(0, 0), 0x7F000000u);
    // Channels outside the class's are dropped.
    tex.SetData(a, 6, 1.0f);
    EXPECT_EQ(tex.GetData(a, 6), 0);
}

TEST_F(ParameterTextureTest, RowsRunOutAtTheLimitAndFreedOnesAreReused) {
    ParameterTexture tex(1);
    // One owner more than there are rows, so the last registration finds none left.
    std::vector<Row> rows(129);
    for (Row& r : rows) tex.Register(r);
    EXPECT_EQ(rows[127].parameterIndex, 128);
    EXPECT_EQ(rows[128].parameterIndex, 0);
    // An owner without a row gets a negative coordinate, which can't be mistaken for a real row.
    EXPECT_LT(tex.GetNormalizedIndex(rows[128]), 0.0f);
    tex.SetData(rows[128], 0, 1.0f);  // dropped, no row to write
    // The fifth owner holds index 5, and with the texture full that is the one row the late owner
    // can get.
    tex.Unregister(rows[4]);
    Row late;
    tex.Register(late);
    EXPECT_EQ(late.parameterIndex, 5);
}

TEST_F(ParameterTextureTest, UploadsOnceAFrameOnlyAfterAChange) {
    ParameterTexture tex(4);
    Row a;
    tex.Register(a);
    // This step takes any upload still due from registering, so the counter read next is a clean
    // baseline.
    engine::Player::Step(0.016f);
    const int before = tex.texture().uploadCount();
    tex.SetData(a, 0, 0.5f);
    tex.SetData(a, 1, 0.5f);
    engine::Player::Step(0.016f);
    EXPECT_EQ(tex.texture().uploadCount(), before + 1);
    // 0.5 is cut to 127 again, and since the stored byte does not change no upload becomes due.
    tex.SetData(a, 0, 0.5f);  // the same byte
    engine::Player::Step(0.016f);
    EXPECT_EQ(tex.texture().uploadCount(), before + 1);
}

TEST_F(ParameterTextureTest, CacheMakesOneCopyPerKeyAndFreesItWithTheLastUser) {
    auto shader = engine::Shader::Create("S", {""});
    auto base = Material::Create("Base", shader.get());
    int modified = 0;
    // Counts the calls of the modifier, which runs when a copy is made and not when an existing
    // one is shared: three registrations, two calls.
    auto count = [&](Material*) { ++modified; };
    const size_t copies = Material::CopyCount();
    Material* first = MaterialCache::Register(base.get(), {7, 80, 0, 0}, count);
    Material* second = MaterialCache::Register(base.get(), {7, 80, 0, 0}, count);
    Material* other = MaterialCache::Register(base.get(), {7, 88, 0, 0}, count);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(modified, 2);
    // A default hash asks for no copy: nothing is returned and the modifier is not run.
    EXPECT_EQ(MaterialCache::Register(base.get(), Hash128{}, count), nullptr);
    // Two users share this key, so the first release leaves both copies alive and the second frees
    // the shared one.
    MaterialCache::Unregister({7, 80, 0, 0});
    EXPECT_EQ(Material::CopyCount(), copies + 2);
    MaterialCache::Unregister({7, 80, 0, 0});
    MaterialCache::Unregister({7, 88, 0, 0});
    EXPECT_EQ(Material::CopyCount(), copies);
}

// An effect that wants a copy keyed by its base material while enabled.
class TintEffect : public engine::BaseMaterialEffect {
public:
    // The base's instance ID is part of the key, so two different bases do not share a copy. When
    // disabled, or given no material, the default hash makes the graphic fall back to its base.
    engine::Hash128 GetMaterialHash(Material* m) override {
        return isActiveAndEnabled() && m ? Hash128{uint32_t(m->GetInstanceID()), 1, 0, 0} : Hash128{};
    }
    // The number only marks the copy, so the test can tell that this method ran on what is drawn.
    void ModifyMaterial(Material* copy, engine::Graphic*) override { copy->renderQueueOverride = 4321; }
};

TEST_F(ParameterTextureTest, GraphicDrawsWithTheEffectsCopyWhileItIsEnabled) {
    auto shader = engine::Shader::Create("S", {""});
    auto base = Material::Create("Base", shader.get());
    engine::SceneObject* o = engine::SceneObject::Create("G");
    auto* g = o->AddComponent<engine::Graphic>();
    g->material = engine::Handle<Material>(base.get());
    auto* fx = o->AddComponent<TintEffect>();
    Material* drawn = g->materialForRendering();
    ASSERT_NE(drawn, base.get());
    EXPECT_EQ(drawn->renderQueueOverride, 4321);
    // Repeated calls must not make further copies or raise the user count without end; the empty
    // cache at the end of the test depends on that.
    EXPECT_EQ(g->materialForRendering(), drawn) << "asked again: the same copy";
    fx->SetEnabled(false);
    EXPECT_EQ(g->materialForRendering(), base.get());
    EXPECT_EQ(MaterialCache::Count(), 0u);
}

}  // namespace
