/*
 * Checks what the glitch effects share and own: material copies, vertex data, post-pass requests,
 * noise textures, and how templates and scripts see them. An effect derives a key from its base
 * material, class and scope, and instances with equal keys draw with one copy. What differs
 * between them travels in the vertices as the position of their parameter row. Rows and post
 * requests are taken on enabling and given back on disabling, so many tests toggle an element to
 * see the change. Noise is compared with a plain reference walk over the same random source.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioEvents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/time/Time.h"
#include "engine/ui/Packer.h"
#include "render/ui/UIPasses.h"
#include "tests/render/ui_glitch/GlitchFixture.h"

namespace glitch_test {
namespace {

using engine::Hash128;
using engine::Packer::ToFloat;

using GlitchMaterials = GlitchTest;

// The first word is the base material's instance id, and the second tells the classes apart,
// running from 80 to 120 in steps of 8. Area scope doubles the second word, 104 to 208 and 120 to
// 240, so area and image instances get separate copies, whose enabled passes differ.
TEST_F(GlitchMaterials, KeysNameTheBaseMaterialAndTheClass) {
    const uint32_t id = uint32_t(base_->GetInstanceID());
    auto key = [&](YarvUIEffectBase* fx) { return fx->GetMaterialHash(base_.get()); };
    EXPECT_EQ(key(Make<UIGlitchDigitalStripe>()), (Hash128{id, 80, 0, 0}));
    EXPECT_EQ(key(Make<UIGlitchScanLineJitter>()), (Hash128{id, 88, 0, 0}));
    EXPECT_EQ(key(Make<UIGlitchDigitalStripeAndScanlineJitter>()), (Hash128{id, 96, 0, 0}));
    auto* lb = Make<UIGlitchScanLineJitterAndLineBlock>();
    EXPECT_EQ(key(lb), (Hash128{id, 104, 0, 0}));
    EXPECT_EQ(key(Make<UIScanAndMosaic>()), (Hash128{id, 112, 0, 0}));
    auto* ub = Make<UIGlitchUber>();
    EXPECT_EQ(key(ub), (Hash128{id, 120, 0, 0}));
    lb->SetEffectType(EffectScope::Area);
    ub->SetEffectScope(EffectScope::Area);
    EXPECT_EQ(key(lb), (Hash128{id, 208, 0, 0}));
    EXPECT_EQ(key(ub), (Hash128{id, 240, 0, 0}));

    // Without a shader or a material there is nothing to copy, which the effect reports by an
    // invalid key.
    auto shaderless = std::make_unique<engine::Material>("NoShader", std::vector<uint8_t>{});
    EXPECT_FALSE(lb->GetMaterialHash(shaderless.get()).isValid());
    EXPECT_FALSE(lb->GetMaterialHash(nullptr).isValid());
    // A disabled effect also returns an invalid key, and the graphic then falls back to its own
    // material.
    lb->SetEnabled(false);
    EXPECT_FALSE(key(lb).isValid());
    EXPECT_EQ(Drawn(lb), base_.get()) << "disabled: the base material is drawn";
}

TEST_F(GlitchMaterials, InstancesOfAClassShareOneCopyWithTheirShaderAndTextures) {
    auto* a = Make<UIGlitchDigitalStripe>();
    auto* b = Make<UIGlitchDigitalStripe>();
    auto* other = Make<UIGlitchScanLineJitter>();
    engine::Material* copy = Drawn(a);
    ASSERT_NE(copy, base_.get());
    EXPECT_EQ(Drawn(b), copy);
    EXPECT_NE(Drawn(other), copy);
    EXPECT_EQ(copy->shader->name(), "GlitchDigitalStripe");
    EXPECT_EQ(Drawn(other)->shader->name(), "GlitchScanLineJitter");
    // The parameter texture belongs to the class, which is what lets one copy serve several
    // instances.
    EXPECT_EQ(copy->GetTexture("_ParamTex"), &UIGlitchDigitalStripe::ParamTex().texture());
    EXPECT_NE(copy->GetTexture("_NoiseTex"), nullptr);
    EXPECT_EQ(base_->shader.Get(), baseShader_.get()) << "the base material is left alone";

    // Both refresh every frame: the last to refresh sets the shared copy's noise.
    a->SetFrequncy(1);
    b->SetFrequncy(1);
    Frame();
    EXPECT_EQ(copy->GetTexture("_NoiseTex"), b->noiseTexture());
}

// Two different gaps are covered: no resource at all, and a resource without an entry for the
// class. In the second case a copy is still made, but with the base shader.
TEST_F(GlitchMaterials, MissingResourceOrShaderNameKeepsTheBaseShader) {
    auto* noResource = Make<UIScanAndMosaic>([](auto& f) { f.Resource = {}; });
    EXPECT_EQ(Drawn(noResource)->shader.Get(), baseShader_.get());
    noResource->sceneObject()->SetActive(false);
    resource_.shaderRes.clear();
    auto* unnamed = Make<UIGlitchUber>();
    engine::Material* copy = Drawn(unnamed);
    EXPECT_NE(copy, base_.get());
    EXPECT_EQ(copy->shader.Get(), baseShader_.get());
    // The base shader declares neither the parameter nor the noise texture, and a per-frame
    // refresh has to get through that as well.
    Frame();
}

TEST_F(GlitchMaterials, PassStatusFollowsTheScopeAndCanvasWarningsComeOncePerCopy) {
    // Switched off before the first element is made, since the channel is checked when a copy is
    // created.
    canvasComponent_->additionalShaderChannels = engine::AdditionalCanvasShaderChannels::None;
    engine::ScopedLogCapture log;
    auto* lb = Make<UIGlitchScanLineJitterAndLineBlock>();
    // Shares the first element's copy, so the comparison of the full warning list below must still
    // find a single entry.
    Make<UIGlitchScanLineJitterAndLineBlock>();
    engine::Material* copy = lb->TryGetMaterialForRendering();
    EXPECT_TRUE(copy->GetShaderPassEnabled("Effect"));
    EXPECT_FALSE(copy->GetShaderPassEnabled("UIEffectPost"));
    EXPECT_EQ(log->Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"【GlitchScanLineJitterAndLineBlock】Canvas没有开启TexCoord1！"});

    auto* ub = Make<UIGlitchUber>();
    // The uber effect has its own key and so its own copy, which brings its own warning.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "【GlitchUber】Canvas没有开启TexCoord1！"));
    // The scope setter only stores, but the pass status follows it on the next frame.
    ub->SetEffectScope(EffectScope::Area);
    // Takes the copy that the instance already holds. The scope change has altered its key, so
    // asking for a material anew could return another one.
    engine::Material* ubCopy = ub->m_Material.value.Get();
    ASSERT_NE(ubCopy, nullptr);
    EXPECT_TRUE(ubCopy->GetShaderPassEnabled("Effect"));
    Frame();
    EXPECT_FALSE(ubCopy->GetShaderPassEnabled("Effect"));
    EXPECT_TRUE(ubCopy->GetShaderPassEnabled("UIEffectPost"));

    canvasComponent_->additionalShaderChannels = engine::AdditionalCanvasShaderChannels::TexCoord1;
    engine::ScopedLogCapture quiet;
    // A new base material has a new instance id, which forces a new copy. With the old base the
    // existing copy would be reused and the check would stay silent whatever the channels were.
    base_ = engine::Material::Create("OtherBase", baseShader_.get());
    Make<UIGlitchScanLineJitterAndLineBlock>();
    EXPECT_EQ(quiet->Count(engine::LogLevel::Warning), 0u);
}

using GlitchVertices = GlitchTest;

TEST_F(GlitchVertices, FirstCoordinatesCarryPackedUvPositionAndRow) {
    Make<UIScanAndMosaic>();  // takes row 1, so the next instance has row 2
    auto* sam = Make<UIScanAndMosaic>();
    auto* slj = Make<UIGlitchScanLineJitter>();
    // Rows count from 1 and are addressed at the texel centre of a 128-row texture, so row 2 is (2
    // - 0.5) / 128.
    const float row2 = 1.5f / 128.0f;
    const auto& v = sam->graphic()->mesh().vertices();
    ASSERT_EQ(v.size(), 4u);
    // Corners lower left, upper left, upper right, lower right of a 100 x 100 element around its centre.
    EXPECT_EQ(v[0].uv0, glm::vec4(ToFloat(0, 0), ToFloat(0, 0, row2), 0, 0));
    EXPECT_EQ(v[2].uv0, glm::vec4(ToFloat(1, 1), ToFloat(1, 1, row2), 0, 0));
    EXPECT_EQ(v[3].uv0, glm::vec4(ToFloat(1, 0), ToFloat(1, 0, row2), 0, 0));
    // Rows are counted per class, so this one has row 1 although two other effects came before it.
    // Its second component holds the row alone, with no packed position.
    EXPECT_EQ(slj->graphic()->mesh().vertices()[1].uv0, glm::vec4(ToFloat(0, 1), 0.5f / 128.0f, 0, 0));
}

TEST_F(GlitchVertices, LineBlocksSecondCoordinatesFollowTheScope) {
    using LB = UIGlitchScanLineJitterAndLineBlock;
    auto texture = std::make_shared<engine::PixelTexture>("Atlas", 200, 100);
    // The rectangle starts at 50, 0 and measures 100 by 50 in a 200 by 100 texture, so it spans
    // 0.25 to 0.75 across and 0 to 0.5 up.
    auto sprite = std::make_unique<engine::TextureSprite>("S", texture, glm::vec4(50, 0, 100, 50), glm::vec2(0.5f));

    auto* image =
        Make<LB>(nullptr, [&](engine::UiImage& g) { g.sprite = engine::Handle<engine::Sprite>(sprite.get()); });
    EXPECT_EQ(image->graphic()->mesh().vertices()[0].uv1, glm::vec4(ToFloat(0.25f, 0.75f), ToFloat(0, 0.5f), 0, 0));

    auto* raw = Make<LB, engine::RawImage>([](LB& f) { f.m_EffectType = EffectScope::RawImage; },
                                           [](engine::RawImage& g) {
                                               g.uvRect = {0.1f, 0.2f, 0.3f, 0.4f};
                                           });
    // The rectangle's four numbers are packed unchanged, the first with the third and the second
    // with the fourth.
    EXPECT_EQ(raw->graphic()->mesh().vertices()[0].uv1, glm::vec4(ToFloat(0.1f, 0.3f), ToFloat(0.2f, 0.4f), 0, 0));

    auto* area = Make<UIGlitchUber, engine::RawImage>([](UIGlitchUber& f) { f.m_EffectScope = EffectScope::Area; });
    // Area scope ignores the graphic's own rectangle and passes the full range 0 to 1 on both
    // axes.
    EXPECT_EQ(area->graphic()->mesh().vertices()[0].uv1, glm::vec4(ToFloat(0, 1), ToFloat(0, 1), 0, 0));

    // An image without a sprite, or a raw-image scope on an image, is left as the graphic made it.
    auto* bare = Make<LB>();
    // Plain 1, 1 instead of packed values shows that even the first coordinates were not touched.
    EXPECT_EQ(bare->graphic()->mesh().vertices()[2].uv0, glm::vec4(1, 1, 0, 0));
    auto* wrong = Make<LB>([](LB& f) { f.m_EffectType = EffectScope::RawImage; });
    EXPECT_EQ(wrong->graphic()->mesh().vertices()[2].uv1, glm::vec4(0));
}

TEST_F(GlitchVertices, TheInstanceBeyondTheLimitHasNoRowAndAFreedRowIsReused) {
    std::vector<UIGlitchScanLineJitter*> all;
    // One more than the 128 rows of the parameter texture.
    for (int i = 0; i < 129; ++i) all.push_back(Make<UIGlitchScanLineJitter>());
    EXPECT_EQ(all[127]->parameterIndex, 128);
    EXPECT_EQ(all[128]->parameterIndex, 0);
    // Index 0 means no row. The usual formula then gives (0 - 0.5) / 128, a negative coordinate.
    EXPECT_LT(all[128]->graphic()->mesh().vertices()[0].uv0.y, 0.0f);
    all[128]->SetJitterIndensity(1.0f);  // dropped
    // Frees row 10, as indices start at 1. The instance without a row does not pick it up by
    // itself, since a row is claimed on enabling; hence the toggle that follows.
    all[9]->SetEnabled(false);
    all[128]->SetEnabled(false);
    all[128]->SetEnabled(true);
    EXPECT_EQ(all[128]->parameterIndex, 10);
    EXPECT_EQ(all[128]->graphic()->mesh().vertices()[0].uv0.y, 9.5f / 128.0f);
}

using AreaRequests = GlitchTest;

TEST_F(AreaRequests, LineBlocksRequestTheirPostPassByLayerWhileEnabled) {
    auto& post = YarvGame::Rendering::UIEffectPostManager::Instance();
    // The manager is a singleton, so counts from earlier tests have to be cleared before they are
    // compared.
    post = {};
    using LB = UIGlitchScanLineJitterAndLineBlock;
    auto* flat = Make<LB>([](LB& f) { f.m_EffectType = EffectScope::Area; });
    EXPECT_EQ(post.refs2D, 1);
    auto* world = Make<LB>([](LB& f) {
        // The layer is set while the element is still inactive, because the request is filed under
        // 2D or 3D at enabling.
        f.sceneObject()->SetLayer(0);
        f.m_EffectType = EffectScope::Area;
    });
    EXPECT_EQ(post.refs3D, 1);
    flat->SetEffectType(EffectScope::Image);  // a scope change while enabled keeps the request
    EXPECT_EQ(post.refs2D, 1);
    // The scope is now Image, yet the request must still be released: what counts is that one was
    // made, not the current scope.
    flat->SetEnabled(false);
    world->SetEnabled(false);
    EXPECT_EQ(post.refs2D, 0);
    EXPECT_EQ(post.refs3D, 0);
    Make<LB>();
    EXPECT_EQ(post.refs2D, 0) << "image scope asks for nothing";
}

// Unlike the line blocks, the uber effect decides anew at each refresh: a total intensity of 0
// withdraws the request and a positive one restores it. The SetAmount calls serve only to trigger
// those refreshes.
TEST_F(AreaRequests, UberFollowsItsTotalIntensityAtEachRefresh) {
    auto& post = YarvGame::Rendering::UIEffectPostManager::Instance();
    post = {};
    auto* ub = Make<UIGlitchUber>([](auto& f) { f.m_EffectScope = EffectScope::Area; });
    EXPECT_EQ(post.refs2D, 1);
    ub->SetTotalIntensity(0.0f);
    EXPECT_EQ(post.refs2D, 1) << "stored only";
    ub->SetAmount(0.1f);
    EXPECT_EQ(post.refs2D, 0);
    ub->SetTotalIntensity(1.0f);
    ub->SetAmount(0.2f);
    // A second refresh with the request already held must not count it again, or a single disable
    // would leave one behind.
    ub->SetAmount(0.3f);
    EXPECT_EQ(post.refs2D, 1) << "requested once";
    ub->sceneObject()->SetActive(false);
    EXPECT_EQ(post.refs2D, 0);
    ub->SetAmount(0.4f);
    EXPECT_EQ(post.refs2D, 0) << "a disabled component asks for nothing";
}

using StripeNoise = GlitchTest;

// The stripes walk rows, then columns, keeping a colour until a draw exceeds the stripe length: drawn
// value by value from `random`, as the walk is described.
std::vector<uint32_t> ReferenceNoise(engine::RandomSource& random, int w, int h, float stripeLength) {
    // One draw per channel, rounded to the nearest byte, unlike the parameter rows, which
    // truncate.
    auto channel = [&] { return uint32_t(std::nearbyint(random.Range(0.0f, 1.0f) * 255.0f)); };
    auto color = [&] {
        // Separate declarators are evaluated from left to right, which fixes the order of the
        // draws. As operands of one expression they could be drawn in any order.
        const uint32_t r = channel(), g = channel(), b = channel(), a = channel();
        return (r << 24) | (g << 16) | (b << 8) | a;
    };
    std::vector<uint32_t> texels;
    // The starting colour takes four draws before the first texel is visited.
    uint32_t c = color();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // One draw decides and a change takes four more, so 20 by 20 texels cost between 404
            // and 2004 draws. A length of 1 never changes the colour, and a negative one changes
            // it at each texel.
            if (random.Range(0.0f, 1.0f) > stripeLength) c = color();
            texels.push_back(c);
        }
    return texels;
}

std::vector<uint32_t> ReferenceNoise(uint32_t seed, int w, int h, float stripeLength) {
    engine::Random::InitState(seed);
    // A copy, so that the reference walk does not advance the shared source.
    engine::RandomSource random = engine::Random::Source();
    return ReferenceNoise(random, w, h, stripeLength);
}

// Reads row by row, in the order in which the reference walk appends its texels.
std::vector<uint32_t> Texels(engine::ReadableTexture* tex) {
    std::vector<uint32_t> got;
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x) got.push_back(tex->GetPixel32(x, y));
    return got;
}

TEST_F(StripeNoise, TexelsFollowTheSeededWalkOnFramesThePeriodDivides) {
    auto* ds = Make<UIGlitchDigitalStripe>([](auto& f) {
        f.m_Frequncy = 3;
        f.m_StripeLength = 0.6f;
        f.m_NoiseTextureWidth = 10;
    });
    engine::ReadableTexture* tex = ds->noiseTexture();
    ASSERT_EQ(tex->width(), 10);
    EXPECT_TRUE(tex->pointFiltered && tex->clamped);
    int refreshed = 0;
    for (int i = 0; i < 9; ++i) {
        const int uploads = tex->uploadCount();
        // Reseeding before each frame makes a refresh depend on its own seed alone, whichever
        // frame it falls on.
        engine::Random::InitState(100 + i);
        Frame();
        // An unchanged upload count means that the texture was not rewritten in this frame.
        if (tex->uploadCount() == uploads) continue;
        ++refreshed;
        EXPECT_EQ(engine::Time::frameCount() % 3, 0);
        EXPECT_EQ(Texels(tex), ReferenceNoise(100 + i, 10, 8, 0.6f));
    }
    // Nine frames in a row contain exactly three whose count is divisible by 3.
    EXPECT_EQ(refreshed, 3);
}

// Sizes and stripe lengths from no stripes at all to a new colour every texel (five draws a texel, 2004
// for the largest texture), and the source's counter close to where its high half moves on: the texels
// are those of the draw-by-draw walk, and the walk takes exactly its draws.
TEST_F(StripeNoise, EverySizeAndLengthTakesTheDrawsOfTheDrawByDrawWalk) {
    struct Case {
        int w, h;
        float stripeLength;
        uint64_t drawsBeforeBlockEnd;  // 0: wherever the seed puts the counter
    };
    const Case cases[] = {{8, 8, 0.89f, 0},  {20, 20, 0.0f, 0},  {20, 20, 0.99f, 0}, {13, 7, 0.5f, 0},
                          {8, 8, 1.0f, 0},   {1, 1, 0.3f, 0},    {20, 20, -1.0f, 0}, {20, 20, 0.2f, 30},
                          {8, 8, 0.89f, 70}, {20, 9, 0.0f, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " length " << c.stripeLength << " "
                                        << c.drawsBeforeBlockEnd);
        auto* ds = Make<UIGlitchDigitalStripe>([&](auto& f) {
            f.m_Frequncy = 1;
            f.m_StripeLength = c.stripeLength;  // past the setter's range on purpose
            f.m_NoiseTextureWidth = c.w;
            f.m_NoiseTextureHeight = c.h;
        });
        for (uint32_t seed : {7u, 8u}) {
            engine::Random::InitState(seed);
            engine::RandomSource& source = engine::Random::Source();
            if (c.drawsBeforeBlockEnd) {
                // Draws left until the low 32 bits of the position wrap and the high half moves
                // on. Skipping all but 30 of them makes a 20 by 20 walk, which takes at least 404,
                // cross that point.
                const uint64_t toEnd = (uint64_t(1) << 32) - (source.Position() & 0xFFFFFFFFu);
                source.Skip(toEnd - c.drawsBeforeBlockEnd);
            }
            // Copied before the frame, so both walks start at the same position. The reference
            // walk advances this copy, so the positions can be compared only after the texels.
            engine::RandomSource expected = source;
            Frame();
            EXPECT_EQ(Texels(ds->noiseTexture()), ReferenceNoise(expected, c.w, c.h, c.stripeLength));
            EXPECT_EQ(source.Position(), expected.Position());
        }
        engine::Destroy(ds->sceneObject());
        // Destroy takes effect during a frame. Without this step the old element, which refreshes
        // each frame, would take draws from the source in the next case.
        Frame();
    }
}

// Goes through all 2^24 raw values and compares the direct conversion to a byte with the route
// through a float. It stops at the first mismatch so that a wrong conversion does not report
// millions of times.
TEST(StripeNoiseChannels, EveryRawDrawBecomesTheByteOfItsValue) {
    for (int32_t raw = 0; raw < (1 << 24); ++raw) {
        const float value = engine::RandomSource::Closed01Of(raw);
        const auto want = uint8_t(std::nearbyint(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        if (NoiseChannelByte(raw) != want) {
            FAIL() << "raw " << raw << ": " << int(NoiseChannelByte(raw));
        }
    }
}

TEST_F(StripeNoise, SizeChangesApplyAtTheNextEnableWhichFreesTheOldTexture) {
    auto* ub = Make<UIGlitchUber>();
    // The handle is kept to observe the destruction: it reads null once the old texture is gone.
    engine::Handle<engine::Texture> first(ub->noiseTexture());
    ub->SetNoiseTextureWidth(30);
    // The setter clamps 30 to 20 and stores it, while the texture keeps its width of 8 until the
    // effect is enabled again.
    EXPECT_EQ(ub->NoiseTextureWidth(), 20);
    EXPECT_EQ(ub->noiseTexture()->width(), 8);
    ub->SetEnabled(false);
    ub->SetEnabled(true);
    EXPECT_EQ(ub->noiseTexture()->width(), 20);
    EXPECT_EQ(first.Get(), nullptr);
    // The shared copy must be given the new texture too, or it would go on pointing at the freed
    // one.
    EXPECT_EQ(Drawn(ub)->GetTexture("_NoiseTex"), ub->noiseTexture());
}

TEST_F(GlitchMaterials, CopiesOfATemplateStartWithoutRowsOrWorkingState) {
    auto* ds = Make<UIGlitchDigitalStripe>([](auto& f) { f.m_Intensity = 0.5f; });
    engine::SceneObject* copy = engine::InstantiateObject(*ds->sceneObject(), canvas_->transform(), false);
    auto* twin = copy->GetComponent<UIGlitchDigitalStripe>();
    ASSERT_NE(twin, nullptr);
    // The twin claims the next row for itself. Had the index been copied along, both would write
    // to the same row.
    EXPECT_EQ(twin->parameterIndex, ds->parameterIndex + 1);
    EXPECT_NE(twin->noiseTexture(), ds->noiseTexture());
    // Settings are copied, unlike working state: 0.5 gives 127 in the twin's own row.
    EXPECT_EQ(Byte(twin, 0), 127);
    EXPECT_EQ(Drawn(twin), Drawn(ds));
}

TEST_F(GlitchMaterials, TemplatesNameTheSixAndScriptsSeeOnlyTheirBase) {
    engine::ComponentRegistry registry;
    RegisterGlitchComponents(registry);
    for (const char* name :
         {"UIGlitchDigitalStripe", "UIGlitchScanLineJitter", "UIGlitchDigitalStripeAndScanlineJitter",
          "UIGlitchScanLineJitterAndLineBlock", "UIGlitchUber", "UIScanAndMosaic"}) {
        const auto* type = registry.Find(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_NE(dynamic_cast<YarvUIEffectBase*>(type->factory().get()), nullptr) << name;
    }
    const auto* lbType = registry.Find("UIGlitchScanLineJitterAndLineBlock");
    auto made = lbType->factory();
    // Saved values are taken as they are, past the setters' ranges.
    EXPECT_TRUE(lbType->fields.at("m_Offset")(*made, engine::FieldValue(20.0)));
    EXPECT_TRUE(lbType->fields.at("m_EffectType")(*made, engine::FieldValue(2.0)));
    EXPECT_TRUE(lbType->fields.at("m_IntervalType_LB")(*made, engine::FieldValue(0.0)));
    // A value of the wrong kind is refused by returning false, and the offset checked below is
    // still 20.
    EXPECT_FALSE(lbType->fields.at("m_Offset")(*made, engine::FieldValue(std::string("x"))));
    auto& lb = static_cast<UIGlitchScanLineJitterAndLineBlock&>(*made);
    EXPECT_EQ(lb.Offset(), 20.0f);
    EXPECT_EQ(lb.EffectType(), EffectScope::Area);
    EXPECT_EQ(lb.m_IntervalType_LB, IntervalType::Infinite);

    auto* ub = Make<UIGlitchUber>();
    engine::LuaState lua;
    lua.PublishClasses();
    // Handed over as the base class, the type that scripts know; the concrete class must read as
    // nil in the script's namespace.
    lua.SetGlobal("fx", engine::LuaObject(static_cast<YarvUIEffectBase*>(ub)));
    lua.DoString(
        "base = YarvGame.UI.Effect.YarvUIEffectBase ~= nil; uber = YarvGame.UI.Effect.UIGlitchUber; "
        "had = fx.Resource ~= nil; fx.Resource = nil",
        "glitch");
    EXPECT_TRUE(lua.GetPath("base").AsBool());
    EXPECT_TRUE(lua.GetPath("uber").IsNil());
    EXPECT_TRUE(lua.GetPath("had").AsBool());
    // Assigning nil in the script clears the handle on the component itself.
    EXPECT_EQ(ub->Resource.Get(), nullptr);
}

}  // namespace
}  // namespace glitch_test
