/*
 * Exercises the collector that stands between renderers and their materials, followed by short
 * checks of the value store and the getter next to it. The first read of a renderer outside shared
 * mode swaps its shared materials for copies, and later edits, appends and replacements work on
 * those copies through integer ids. Replacements stack per slot of the original array, and
 * Reset2Shared puts the original arrays back and frees the copies. The tests compare the names a
 * renderer shows, since a copy carries the name of its source plus "(Instance)". Unknown
 * renderers, slots and ids have to be refused without changing an array or leaving a copy behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actor/core/MatValues.h"
#include "actor/core/MaterialCollector.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"

namespace {

using namespace YarvGame::Actor;
using engine::Handle;
using engine::Material;
using engine::Renderer;

// Renderers a and b both use Body, so a test can see whether an edit on one leaks into the other.
class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        shader = engine::Shader::Create("Char", {"UniversalForward"});
        shader->AddFloat("_Alpha", 1.0f).AddColor("_Color").AddVector("_Dir").AddTexture("_MainTex");
        for (const char* name : {"Body", "Face", "Hair", "Glow", "A", "B"})
            mats.push_back(Material::Create(name, shader.get()));
        a = MakeRenderer("a", {Mat("Body"), Mat("Face")});
        b = MakeRenderer("b", {Mat("Body"), Mat("Hair")});
    }
    // The collector holds raw pointers to the renderers, so it goes before the world is reset.
    void TearDown() override {
        collector.reset();
        engine::World::Reset();
    }

    // Gives null for a name that SetUp did not create, so a typing error in a test shows up as an
    // empty slot.
    Material* Mat(const std::string& name) {
        for (auto& m : mats)
            if (m->name() == name) return m.get();
        return nullptr;
    }
    // Does not register the renderer with the shared collector, which knows only a and b. Tests
    // use this for unknown renderers or build a local collector around the result.
    Renderer* MakeRenderer(const std::string& name, std::vector<Material*> shared) {
        auto* r = engine::SceneObject::Create(name)->AddComponent<engine::SkinnedMeshRenderer>();
        for (Material* m : shared) r->sharedMaterials.emplace_back(m);
        return r;
    }
    // Built on first use, from then on the same object for the rest of the test.
    MaterialCollector& Collector() {
        if (!collector) collector = std::make_unique<MaterialCollector>(std::vector<Renderer*>{a, b});
        return *collector;
    }
    // The names of what the renderer shows, copies named after what they copy.
    static std::vector<std::string> Shown(const Renderer* r) {
        // An empty slot, or one whose material was destroyed, is listed as "-", which keeps the
        // positions in step with the array.
        std::vector<std::string> out;
        for (const auto& m : r->sharedMaterials) out.push_back(m ? m->name() : "-");
        return out;
    }

    // Captures the log from the start of each test, so the messages of refused calls can be
    // checked afterwards.
    engine::ScopedLogCapture log;
    // Declared before the materials so that it is destroyed after them.
    std::unique_ptr<engine::Shader> shader;
    std::vector<std::unique_ptr<Material>> mats;
    Renderer* a = nullptr;
    Renderer* b = nullptr;
    std::unique_ptr<MaterialCollector> collector;
};

TEST_F(CollectorTest, RenderersSharingAMaterialEachGetTheirOwnCopyOnFirstRead) {
    const MaterialArray* matsA = Collector().GetMats(a);
    ASSERT_NE(matsA, nullptr);
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "Face (Instance)"));
    // The array returned and the one on the renderer hold the same copies, so an edit through
    // either is visible.
    EXPECT_EQ(a->sharedMaterials, *matsA);
    // b is not taken over until it is read.
    EXPECT_EQ(b->sharedMaterials[0].Get(), Mat("Body"));

    // An id is needed before a material can be changed by number; Add registers the copy and hands
    // one out.
    const int32_t id = Collector().Add((*matsA)[0].Get());
    Collector().ModifyProp(id, "_Alpha", 0.25f);
    // b is read only after a's copy was changed to 0.25. Its own copy still has 1, because it is
    // made from the original and not from a's.
    const MaterialArray* matsB = Collector().GetMats(b);
    EXPECT_NE((*matsB)[0], (*matsA)[0]);
    EXPECT_FLOAT_EQ((*matsB)[0]->GetFloat("_Alpha"), 1.0f);
    EXPECT_FLOAT_EQ(Mat("Body")->GetFloat("_Alpha"), 1.0f);
    EXPECT_FLOAT_EQ(Collector().GetFloatProp(id, "_Alpha"), 0.25f);
    // A second read copies nothing more.
    const size_t copies = Material::CopyCount();
    Collector().GetMats(a);
    // The first read did the work; repeating it returns the copies already made.
    EXPECT_EQ(Material::CopyCount(), copies);
}

TEST_F(CollectorTest, SlotsOfOneRendererWithOneMaterialShareItsCopy) {
    Renderer* c = MakeRenderer("c", {Mat("Body"), Mat("Body"), nullptr});
    MaterialCollector local({c});
    const MaterialArray* own = local.GetMats(c);
    ASSERT_EQ(own->size(), 3u);
    // One copy per distinct material within a renderer: an edit to slot 0 is meant to show in slot
    // 1 as well, as it did with the shared material.
    EXPECT_EQ((*own)[0], (*own)[1]);
    // The empty slot stays in place, so indices still match the original array.
    EXPECT_FALSE((*own)[2]);
}

TEST_F(CollectorTest, SharedModeReadsTheRawArraysUntilARendererIsTakenOver) {
    Collector().SharedMode = true;
    // In shared mode a read hands out the originals, and the count below confirms that nothing was
    // copied.
    EXPECT_EQ((*Collector().GetMats(a))[0].Get(), Mat("Body"));
    EXPECT_EQ(Material::CopyCount(), 0u);
    // An append works on the renderer's copies even here: the template's shared array stays as it was.
    Collector().AppendMat(a, Mat("Glow"), -1);
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "Face (Instance)", "Glow (Instance)"));
    // From now on every read goes through copies.
    EXPECT_EQ((*Collector().GetMats(b))[0]->name(), "Body (Instance)");
    // The flag itself does not change, so it alone does not tell whether reads still give the
    // originals.
    EXPECT_EQ(Collector().SharedMode, true);
}

TEST_F(CollectorTest, AppendsGoWhereAskedAndDestroyingThemRestoresTheArray) {
    struct Case {
        int32_t index;
        std::vector<std::string> shown;
    };
    // The index is the position the new material takes, and what stood there moves back. -1, the
    // current length 2 and the too large 7 all mean last.
    const Case cases[] = {
        {-1, {"Body (Instance)", "Face (Instance)", "Glow (Instance)"}},
        {0, {"Glow (Instance)", "Body (Instance)", "Face (Instance)"}},
        {1, {"Body (Instance)", "Glow (Instance)", "Face (Instance)"}},
        {2, {"Body (Instance)", "Face (Instance)", "Glow (Instance)"}},
        {7, {"Body (Instance)", "Face (Instance)", "Glow (Instance)"}},  // beyond the end: last
    };
    // All cases use one collector, so each pass also depends on the one before having restored the
    // array.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const int32_t id = Collector().AppendMat(a, Mat("Glow"), c.index);
        ASSERT_NE(id, 0);
        EXPECT_EQ(Shown(a), c.shown);
        Material* appended = Collector().Find(id);
        EXPECT_TRUE(Collector().IsAppendMat(appended));
        // The handle can report that its material is gone, which the raw pointer beside it cannot.
        Handle<Material> handle(appended);
        Collector().DestroyAppend(id);
        EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "Face (Instance)"));
        EXPECT_FALSE(handle);
        // The id dies together with the material.
        EXPECT_EQ(Collector().Find(id), nullptr);
    }
    // An unknown renderer is left alone.
    Renderer* stranger = MakeRenderer("stranger", {Mat("Body")});
    // 0 is the failure value here, and the renderer's array keeps its single material.
    EXPECT_EQ(Collector().AppendMat(stranger, Mat("Glow"), -1), 0);
    EXPECT_EQ(stranger->sharedMaterials.size(), 1u);
}

TEST_F(CollectorTest, ReplacementsStackPerSlotAndCancelInEitherOrder) {
    struct Case {
        const char* name;
        bool cancelAFirst;
    };
    // Each pass replaces slot 1 twice and cancels in a different order; both must end on the
    // renderer's own Face copy.
    for (const Case& c : {Case{"A then B", true}, Case{"B then A", false}}) {
        SCOPED_TRACE(c.name);
        const int32_t idA = Collector().ReplaceMat(a, Mat("A"), 1);
        const int32_t idB = Collector().ReplaceMat(a, Mat("B"), 1);
        ASSERT_NE(idA, 0);
        ASSERT_NE(idB, 0);
        EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "B (Instance)"));
        EXPECT_TRUE(Collector().IsReplacedMat(Collector().Find(idA)));
        if (c.cancelAFirst) {
            // A lies below B, so removing it changes nothing on screen but must not bring A back
            // when B goes.
            Collector().CancelReplace(a, 1, idA);
            EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "B (Instance)"));
            Collector().CancelReplace(a, 1, idB);
        } else {
            // Removing the top uncovers A, the next replacement on the stack, and not yet the Face
            // copy.
            Collector().CancelReplace(a, 1, idB);
            EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "A (Instance)"));
            Collector().CancelReplace(a, 1, idA);
        }
        // The bottom of the stack is the copy of Face, so cancelling does not bring back the
        // shared material.
        EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "Face (Instance)"));
        EXPECT_EQ(Collector().Find(idA), nullptr);
        EXPECT_EQ(Collector().Find(idB), nullptr);
    }
    // Unknown ids and slots change nothing.
    Collector().CancelReplace(a, 1, 12345);
    Collector().CancelReplace(a, 0, 0);
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "Face (Instance)"));
}

TEST_F(CollectorTest, AReplacementFindsItsRawSlotAfterAnAppendShiftedIt) {
    Collector().AppendMat(a, Mat("Glow"), 0);
    // Slot 1 counts in the original array, where it is Face. Glow in front has moved Face to
    // position 2, and that is where A must appear; the cancel uses the same original slot.
    const int32_t id = Collector().ReplaceMat(a, Mat("A"), 1);
    ASSERT_NE(id, 0);
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Glow (Instance)", "Body (Instance)", "A (Instance)"));
    Collector().CancelReplace(a, 1, id);
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Glow (Instance)", "Body (Instance)", "Face (Instance)"));
}

TEST_F(CollectorTest, Reset2SharedPutsTheRawArraysBackAndFreesEverything) {
    Collector().SharedMode = true;
    const int32_t appendId = Collector().AppendMat(a, Mat("Glow"), -1);
    const int32_t replaceId = Collector().ReplaceMat(a, Mat("A"), 1);
    Collector().GetMats(b);
    Material* appended = Collector().Find(appendId);
    Material* replaced = Collector().Find(replaceId);
    // Taken before the reset, because afterwards only handles can tell whether the materials were
    // destroyed.
    Handle<Material> appendedHandle(appended), replacedHandle(replaced);

    Collector().Reset2Shared();
    // Names without "(Instance)" mean that the originals are back; the appended entry is gone too.
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body", "Face"));
    EXPECT_THAT(Shown(b), ::testing::ElementsAre("Body", "Hair"));
    EXPECT_FALSE(appendedHandle);
    EXPECT_FALSE(replacedHandle);
    EXPECT_EQ(Material::CopyCount(), 0u);
    // The pointers serve only as keys for the lookup here: the materials behind them no longer
    // exist.
    EXPECT_FALSE(Collector().IsAppendMat(appended));
    EXPECT_FALSE(Collector().IsReplacedMat(replaced));
    EXPECT_TRUE(Collector().SharedMode);

    // The collector stays usable after a reset: the next replacement takes the renderer over again
    // with fresh copies.
    const int32_t again = Collector().ReplaceMat(a, Mat("B"), 1);
    EXPECT_NE(again, 0);
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "B (Instance)"));
}

TEST_F(CollectorTest, UnknownRenderersAndBadSlotsAreLoggedAndRefused) {
    Renderer* r = MakeRenderer("r", {Mat("Body")});
    // r is not one of the collector's renderers. The answer is null plus a warning that names it,
    // so callers have to check before they dereference.
    EXPECT_EQ(Collector().GetMats(r), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "[MaterialCollector]找不到r的材质列表"));

    Renderer* two = MakeRenderer("r", {Mat("Body"), Mat("Face")});
    MaterialCollector local({two});
    // Valid slots are 0 and 1; the message reports the count and the index that was asked for.
    EXPECT_EQ(local.ReplaceMat(two, Mat("A"), 5), 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "r上的材质数量为2，下标无效：5"));
    EXPECT_EQ(local.ReplaceMat(two, Mat("A"), -1), 0);
    // Still the original names: the slot is checked before the renderer is taken over, so a
    // refusal costs no copies.
    EXPECT_THAT(Shown(two), ::testing::ElementsAre("Body", "Face"));
    EXPECT_EQ(Material::CopyCount(), 0u);
}

TEST_F(CollectorTest, AReplacementWhoseSlotIsGoneIsRefused) {
    // The copy standing for raw slot 1 is destroyed by an operation: nothing in the array stands for the slot.
    const int32_t copyId = Collector().Add((*Collector().GetMats(a))[1].Get());
    ASSERT_TRUE(Collector().Destroy(copyId));
    // Counted after the destruction, so the comparison shows only what the refused replacement
    // did.
    const size_t before = Material::CopyCount();
    EXPECT_EQ(Collector().ReplaceMat(a, Mat("A"), 1), 0);
    EXPECT_EQ(Material::CopyCount(), before);
    // Destroying a copy empties its slot but does not shorten the array.
    EXPECT_THAT(Shown(a), ::testing::ElementsAre("Body (Instance)", "-"));
}

TEST_F(CollectorTest, ByIdOperationsIgnoreUnknownIds) {
    MaterialCollector& c = Collector();
    // Reads through an unknown id give defaults: 0 for a float, opaque black for a colour, zeros
    // for a vector and null for a texture.
    EXPECT_FLOAT_EQ(c.GetFloatProp(0, "_Alpha"), 0.0f);
    EXPECT_EQ(c.GetColorProp(99, "_Color"), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(c.GetVectorProp(99, "_Dir"), glm::vec4(0.0f));
    EXPECT_EQ(c.GetTextureProp(99, "_MainTex"), nullptr);
    EXPECT_FALSE(c.IsKeywordEnabled(99, "_K"));
    EXPECT_FALSE(c.Destroy(99));
    EXPECT_FALSE(c.Remove(99));
    // A write to an unknown id is dropped without registering anything.
    c.ModifyProp(99, "_Alpha", 2.0f);

    const int32_t id = c.Add((*c.GetMats(a))[0].Get());
    // Adding the same material twice gives the same id, so callers need not remember whether it is
    // known.
    EXPECT_EQ(c.Add((*c.GetMats(a))[0].Get()), id);
    c.ModifyProp(id, "_Color", engine::Color(0, 1, 0, 1));
    c.ModifyProp(id, "_Dir", glm::vec4(1, 2, 3, 4));
    c.ModifyProp(id, "_MainTex", engine::WhiteTexture());
    c.ModifyKeyword(id, "_K", true);
    EXPECT_EQ(c.GetColorProp(id, "_Color"), engine::Color(0, 1, 0, 1));
    EXPECT_EQ(c.GetVectorProp(id, "_Dir"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(c.GetTextureProp(id, "_MainTex"), engine::WhiteTexture());
    EXPECT_TRUE(c.IsKeywordEnabled(id, "_K"));
    EXPECT_TRUE(c.IsSame(id, (*c.GetMats(a))[0].Get()));
    // Remove takes the id out of the collector, and IsSame then no longer matches it.
    EXPECT_TRUE(c.Remove(id));
    EXPECT_FALSE(c.IsSame(id, (*c.GetMats(a))[0].Get()));
}

TEST_F(CollectorTest, RendererArraysSetByTheRenderAssets) {
    Renderer* r = MakeRenderer("r", {});
    MaterialCollector local({r});
    local.SetRendererMats(r, {Handle<Material>(Mat("Body"))});
    // Set before the renderer was ever read, so it shows the original and not a copy.
    EXPECT_THAT(Shown(r), ::testing::ElementsAre("Body"));
    // A renderer that already has materials must be emptied with RemoveRendererMats first; setting
    // again only logs an error.
    local.SetRendererMats(r, {Handle<Material>(Mat("Face"))});
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "r已经有材质列表了，不能重复设置"));
    // This read takes the renderer over, which is why the array set after the removal is copied at
    // once.
    local.GetMats(r);
    local.RemoveRendererMats(r);
    EXPECT_TRUE(r->sharedMaterials.empty());
    // An emptied array takes a new one, copied at once when the renderer was taken over.
    local.SetRendererMats(r, {Handle<Material>(Mat("Face"))});
    EXPECT_THAT(Shown(r), ::testing::ElementsAre("Face (Instance)"));
}

TEST(MaterialCollectorStatics, RemoveAtKeepsTheArrayForIndicesOutside) {
    const std::vector<int> a{1, 2, 3};
    // 3 is one past the last index of the three elements, the nearest invalid value above; -1 is
    // the nearest below.
    EXPECT_EQ(MaterialCollector::RemoveAt(a, 3), a);
    EXPECT_EQ(MaterialCollector::RemoveAt(a, -1), a);
    EXPECT_EQ(MaterialCollector::RemoveAt(a, 1), (std::vector<int>{1, 3}));
}

TEST(MatValuesTest, ZerosBeforeAndAfterTheFirstValueOfAKind) {
    MatValues v;
    EXPECT_FLOAT_EQ(v.GetFloat("x"), 0.0f);
    // The colour default depends on history: opaque black while no colour is stored at all, but
    // transparent black for a missing name once there is one, as checked further down.
    EXPECT_EQ(v.GetColor("c"), engine::Color(0, 0, 0, 1));
    EXPECT_EQ(v.GetVector("v"), glm::vec4(0.0f));
    EXPECT_EQ(v.GetTexture("t"), nullptr);
    EXPECT_FALSE(v.HasValue("c"));
    v.Set("c", engine::Color(1, 1, 1, 1));
    // Setting a name again overwrites its value, so the later colour is the one read back.
    v.Set("c", engine::Color(0.5f, 0, 0, 1));
    v.Set("x", 2.0f);
    EXPECT_EQ(v.GetColor("c"), engine::Color(0.5f, 0, 0, 1));
    EXPECT_EQ(v.GetColor("other"), engine::Color(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(v.GetFloat("x"), 2.0f);
    EXPECT_TRUE(v.HasValue("c"));
    EXPECT_TRUE(v.HasValue("x"));
    EXPECT_FALSE(v.HasValue("y"));
}

TEST(MatGetterTest, PlayingReadsTheRenderersOwnCopies) {
    // There is no fixture here, so the test clears the world itself at both ends.
    engine::World::Reset();
    auto shader = engine::Shader::Create("s", {});
    auto m = Material::Create("m", shader.get());
    auto* r = engine::SceneObject::Create("r")->AddComponent<engine::MeshRenderer>();
    r->sharedMaterials = {Handle<Material>(m.get())};
    // With the mode off the getter gives the shared material itself.
    EXPECT_EQ(MatGetter::Get(r)[0].Get(), m.get());
    MatGetter::SetMode(true);
    EXPECT_EQ(MatGetter::Get(r)[0]->name(), "m (Instance)");
    // The mode is static and would carry over into later tests, so it is switched off again.
    MatGetter::SetMode(false);
    EXPECT_EQ(MatGetter::Get(nullptr).size(), 0u);
    // Done while the shader and the material still exist, as both are destroyed when the function
    // ends.
    engine::World::Reset();
}

}  // namespace
