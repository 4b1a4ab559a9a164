/*
 * Exercises the blurred screen snapshot: SnapshotAsync takes one temporary texture per requested
 * level and answers through callbacks over the next two frames, and Mount then shows those
 * textures in a background placed under a target. The settings come from a profiler component and
 * the background from a registered template, so a test calls Profile before a snapshot and
 * Template before a mount. The manager is a singleton, and the tests count on its ids starting at
 * 1 after the world is reset. Ownership is checked by counting the pool's active textures, which
 * fall once the last background using them is gone.
 */
#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderTexture.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "tests/support/ManualClock.h"
#include "tools/startuppanels/StartUpPanelTemplates.h"
#include "ui_widgets/graphics/BlurShot.h"

namespace {

using engine::LogLevel;
using engine::RenderTexturePool;
using engine::TemporaryRenderTexture;
using YarvGame::UIWidgets::BlurShotHelper;
using YarvGame::UIWidgets::BlurShotManager;
using YarvGame::UIWidgets::BlurTimePoint;
using YarvGame::UIWidgets::SnapShotBlurProfiler;

class BlurShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // The size is fixed because the expected texture sizes derive from it: 1600 × 800 halved
        // once is 800 × 400, and halved twice is 400 wide.
        engine::Screen::SetSize(1600, 800);
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Screen::Reset();
    }
    // The three numbers of a setting are DownSampleNum, BlurSpreadSize and BlurIterations, in that
    // order. The two entries differ in the first alone, so a texture's size tells which level it
    // was made for.
    static void Profile() {
        engine::SceneObject::Create("Profiler")->AddComponent<SnapShotBlurProfiler>()->blurSettings = {{1, 3.3f, 2},
                                                                                                       {2, 3.3f, 2}};
    }
    // The number of images in the template is the limit on how many textures one background can
    // show, so tests pick it relative to the levels they request.
    static void Template(int images) {
        YarvGame::LocalResources::Register(BlurShotManager::kTemplatePath,
                                           YarvGame::StartUp::StartUpPanelTemplates::MakeBlurBackground(images));
    }
    // The target starts with one child, "content". A mounted background is therefore seen as a
    // second child, and its place at index 0 shows that it goes before the existing content.
    static engine::SceneObject* Target(const std::string& name) {
        engine::SceneObject* t = engine::SceneObject::Create(name);
        t->AddComponent<engine::RectTransform>();
        engine::SceneObject::Create("content", t->transform());
        return t;
    }
    static void Frame() { engine::Player::Step(1.0f / 60.0f); }
    static BlurShotManager& Blur() { return BlurShotManager::Instance(); }
    testsupport::ScopedManualClock clock;
};

// Follows one snapshot through its steps. The begin listener runs inside SnapshotAsync, the start
// callback in the first frame, and the result callback followed by the end listener in the second.
// The order string collects them all, so a callback that runs early, late or twice changes the
// comparison.
TEST_F(BlurShotTest, ASnapshotMakesOneTexturePerLevelAndAnswersTwoFramesLater) {
    Profile();
    std::string order;
    Blur().RegisterListener(
        this, [&] { order += "begin;"; }, [&] { order += "end;"; });
    engine::RenderTexture* answered = nullptr;
    int answeredId = 0;
    const int id = Blur().SnapshotAsync([&] { order += "start;"; },
                                        [&](engine::RenderTexture* t, int i) {
                                            order += "callback;";
                                            answered = t;
                                            answeredId = i;
                                        },
                                        {1, 2}, BlurTimePoint::End);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(BlurShotManager::blurPassTimePoint, BlurTimePoint::End);
    ASSERT_EQ(Blur().textureList.size(), 2u);
    // The list holds base-class handles, so the casts also prove that the textures are temporary
    // ones. The assertion after them keeps the size checks from reading through null.
    auto* first = dynamic_cast<TemporaryRenderTexture*>(Blur().textureList[0].Get());
    auto* second = dynamic_cast<TemporaryRenderTexture*>(Blur().textureList[1].Get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->width, 800);
    EXPECT_EQ(first->height, 400);
    EXPECT_EQ(second->width, 400);
    EXPECT_EQ(second->name(), "Blur RT2");
    EXPECT_EQ(order, "begin;");
    // The step is already HoldLastFrame before any frame has run, while the start callback is
    // still waiting for the next frame.
    EXPECT_EQ(Blur().blurShotStep, YarvGame::UIWidgets::BlurShotStep::HoldLastFrame);
    Frame();
    EXPECT_EQ(order, "begin;start;");
    EXPECT_EQ(Blur().blurShotStep, YarvGame::UIWidgets::BlurShotStep::Screenshot);
    Frame();
    EXPECT_EQ(order, "begin;start;callback;end;");
    // With several levels the callback hands over the last texture of the list, here the one for
    // level 2, and not the first.
    EXPECT_EQ(answered, second);
    EXPECT_EQ(answeredId, 1);
}

// Without a profiler there are no settings to blur with: the call returns -1 instead of an id and
// takes no texture from the pool. Two frames are run because that is how long a started snapshot
// needs to answer.
TEST_F(BlurShotTest, WithoutAProfileNothingStarts) {
    bool called = false;
    EXPECT_EQ(Blur().SnapshotAsync({}, [&](engine::RenderTexture*, int) { called = true; }), -1);
    Frame();
    Frame();
    EXPECT_FALSE(called);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 0u);
}

TEST_F(BlurShotTest, TheScriptsReadABlurLevelsSettingByItsFieldNames) {
    engine::LuaState lua;
    lua.PublishClasses();
    // The script indexes the settings from 0, as the C++ side does. A nil setting becomes 'none',
    // so a missing entry can be compared as text like the others.
    const char* read = R"(
        local s = BlurShotManager.Instance():GetCurRTSetting(Index)
        Seen = s and string.format('%d,%.1f,%d', s.DownSampleNum, s.BlurSpreadSize, s.BlurIterations) or 'none'
    )";
    // Runs the same script again for each index, so the lookup takes place on every call. This
    // lets the profile be added between two calls and be picked up without a new Lua state.
    auto at = [&](int index) {
        lua.SetGlobal("Index", engine::LuaValue(index));
        lua.DoString(read, "blur script");
        return lua.GetPath("Seen").AsString();
    };
    EXPECT_EQ(at(0), "none") << "no profile";
    engine::SceneObject::Create("Profiler")->AddComponent<SnapShotBlurProfiler>()->blurSettings = {{1, 3.3f, 2},
                                                                                                   {3, 1.5f, 4}};
    EXPECT_EQ(at(0), "1,3.3,2");
    EXPECT_EQ(at(1), "3,1.5,4");
    // Two settings exist, so 2 is the first index past the end. Both ends of the range give nil to
    // the script rather than an error.
    EXPECT_EQ(at(2), "none");
    EXPECT_EQ(at(-1), "none");
}

TEST_F(BlurShotTest, SharedTexturesGoWithTheLastKey) {
    Profile();
    Template(3);
    const int id = Blur().SnapshotAsync({}, {}, {1, 2});
    engine::SceneObject* a = Target("A");
    engine::SceneObject* b = Target("B");
    Blur().Mount(a, 5.0f, 700.0f, 400.0f, 1.0f, 2.0f, id);
    // An id of -1 mounts the current snapshot, so this background shares the two textures with
    // A's. It still gets an entry of its own in the map, which is why the map has two entries for
    // one snapshot.
    Blur().Mount(b, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1);
    EXPECT_EQ(Blur().autoTextureMap.size(), 2u);
    // The mount's numbers arrive in different places: 5 becomes the background's depth, while 700
    // × 400 and the offset (1, 2) go to the mask inside it.
    engine::SceneObject* background = a->transform()->GetChild(0)->sceneObject();
    EXPECT_EQ(background->name(), BlurShotManager::kCloneName);
    EXPECT_EQ(background->transform()->localPosition().z, 5.0f);
    auto* mask = background->GetComponentInChildren<engine::RectMask2D>();
    EXPECT_EQ(engine::RectTransform::Of(mask->sceneObject())->sizeDelta(), glm::vec2(700.0f, 400.0f));
    EXPECT_EQ(mask->transform()->localPosition(), glm::vec3(1.0f, 2.0f, 0.0f));

    Blur().Remove(id);
    // Both textures survive the removal of A's key because B's entry still refers to them.
    // Releasing them here would leave B showing textures that have gone back to the pool.
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 2u);
    // Hiding the second background gives back what it held.
    b->transform()->GetChild(0)->sceneObject()->SetActive(false);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 0u);
    EXPECT_TRUE(Blur().autoTextureMap.empty());
}

TEST_F(BlurShotTest, ImagesBeyondTheSnapshotsTexturesAreHidden) {
    Profile();
    Template(3);
    const int id = Blur().SnapshotAsync({}, {}, {1});
    engine::SceneObject* a = Target("A");
    Blur().Mount(a, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, id);
    // Passing true includes inactive objects. Without it the two hidden images would be missing
    // from the list and the count of 3 would fail.
    auto images = a->transform()->GetChild(0)->sceneObject()->GetComponentsInChildren<engine::RawImage>(true);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(images[0]->sceneObject()->activeSelf());
    EXPECT_EQ(images[0]->texture.Get(), Blur().textureList[0].Get());
    EXPECT_FALSE(images[1]->sceneObject()->activeSelf());
    EXPECT_FALSE(images[2]->sceneObject()->activeSelf());
    // A second mount on the same target reuses its background.
    Blur().Mount(a, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, id);
    // The two children are "content" and the single background; a second background would make
    // three.
    EXPECT_EQ(a->transform()->childCount(), 2u);
}

TEST_F(BlurShotTest, MountingRefusesInactiveTargetsAndTooManyTextures) {
    Profile();
    Template(3);
    Blur().SnapshotAsync({}, {}, {1});
    engine::SceneObject* a = Target("A");
    a->SetActive(false);
    engine::ScopedLogCapture cap;
    // Ids start at 1, so the literal 1 names the snapshot just taken, and the 2 further down names
    // the one after it.
    Blur().Mount(a, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "A is not enabled,probably do not need blur texture !!!"));
    EXPECT_TRUE(Blur().autoTextureMap.empty());

    // Four textures against a template of three images. The mount is refused as a whole instead of
    // showing the first three, so the target keeps its one original child.
    Blur().SnapshotAsync({}, {}, {1, 2, 1, 2});
    a->SetActive(true);
    Blur().Mount(a, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "cannot be bigger than 3"));
    EXPECT_EQ(a->transform()->childCount(), 1u);
}

TEST_F(BlurShotTest, ASnapshotReplacedBeforeItIsMountedGivesItsTexturesBack) {
    Profile();
    Template(3);
    const int id = Blur().SnapshotAsync({}, {}, {1, 2});
    Blur().Mount(Target("A"), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, id);
    Blur().SnapshotAsync({}, {}, {1});  // the mounted textures stay
    // Two mounted textures and the new one make 3. The snapshot below releases the unmounted
    // texture and takes another, so the count is 3 again; only the handle shows that a texture was
    // exchanged.
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 3u);
    engine::Handle<engine::RenderTexture> unmounted = Blur().textureList[0];
    Blur().SnapshotAsync({}, {}, {2});  // the unmounted one goes
    EXPECT_FALSE(unmounted);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 3u);
}

// The state before Clear mixes two mounted textures with one unmounted, so both ways of holding a
// texture have to be released. The next snapshot gets id 1 again, which means ids from before a
// Clear must not be kept.
TEST_F(BlurShotTest, ClearReleasesEveryTextureOnceAndRestartsTheIds) {
    Profile();
    Template(3);
    const int id = Blur().SnapshotAsync({}, {}, {1, 2});
    Blur().Mount(Target("A"), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, id);
    Blur().SnapshotAsync({}, {}, {1});
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 3u);
    Blur().Clear();
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 0u);
    EXPECT_EQ(Blur().snapshotID, 0);
    EXPECT_EQ(Blur().SnapshotAsync({}, {}, {1}), 1);
}

}  // namespace
