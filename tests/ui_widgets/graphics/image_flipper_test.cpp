// The mirror flip's reference-counted switch, with the flag it drives as the client wires it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "engine/wiring/Slot.h"
#include "render/install/Install.h"
#include "render/ui/UIFeature.h"
#include "ui_widgets/graphics/ImageFlipper.h"

namespace {

using YarvGame::Rendering::UIFeature;
using YarvGame::UI::CameraMirrorLogic;
using YarvGame::UI::ImageFlipper;

// The flip flag is static and outlives a test, so each test starts and ends with the world and the
// slots reset.
class ImageFlipperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Slots::ResetAll();
        // Installed after the slots are reset, so that the wiring made here is in place when the
        // tests run.
        render::Install();
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Slots::ResetAll();
    }
    // Notes each event with the flag as the listener saw it.
    ImageFlipper* Noted(ImageFlipper* f) {
        // The flag is read when the event fires, not when the listener is added, so each entry
        // records whether the event came before or after the flag changed.
        f->OnImageFlipOpen.AddListener([this] { events.push_back(std::string("open ") + Flag()); });
        f->OnImageFlipClose.AddListener([this] { events.push_back(std::string("close ") + Flag()); });
        return f;
    }
    static const char* Flag() { return UIFeature::enableFlip ? "on" : "off"; }

    // Lines of the Normal level are dropped, so an exact comparison with the result also proves
    // that no other warning or error was logged.
    std::vector<std::string> Logged() {
        std::vector<std::string> lines;
        for (const auto& line : log->Lines())
            if (line.level != engine::LogLevel::Normal) lines.push_back(line.text);
        return lines;
    }

    engine::ScopedLogCapture log;
    std::vector<std::string> events;
};

// Two opens need two closes. After the first Close the count is 1 and the flag stays on; after the
// second it is 0, and only then does the close event fire.
TEST_F(ImageFlipperTest, TheFlagStaysOnWhileAnyHolderHasItOpenAndEachChangeFiresOnce) {
    ImageFlipper* f = Noted(engine::SceneObject::Create("Cam")->AddComponent<ImageFlipper>());
    f->Open();
    f->Open();
    f->Close();
    EXPECT_TRUE(f->isOpen());
    EXPECT_TRUE(UIFeature::enableFlip);
    f->Close();
    EXPECT_FALSE(f->isOpen());
    EXPECT_FALSE(UIFeature::enableFlip);
    // The open event comes before the flag goes on, the close event after it went off.
    EXPECT_EQ(events, (std::vector<std::string>{"open off", "close off"}));

    // A close without a matching open leaves the count at 0 and fires no event. If it went to -1,
    // the next Open would merely bring it back to 0.
    f->Close();
    EXPECT_EQ(Logged(), std::vector<std::string>{"[ImageFlipper]refCount已经为0"});
    EXPECT_EQ(f->refCount(), 0);
    EXPECT_EQ(events.size(), 2u);
}

// Reset drops every hold at once, yet the close event fires a single time although the flipper was
// opened twice. The listeners must still be attached at that point, or "close off" would be
// missing from the events.
TEST_F(ImageFlipperTest, ResetWhileOpenClosesBeforeTheListenersGo) {
    ImageFlipper* f = Noted(engine::SceneObject::Create("Cam")->AddComponent<ImageFlipper>());
    f->Open();
    f->Open();
    f->Reset();
    EXPECT_FALSE(UIFeature::enableFlip);
    EXPECT_EQ(events, (std::vector<std::string>{"open off", "close off"}));
    EXPECT_EQ(f->OnImageFlipClose.listenerCount(), 0u);
    // Nobody holds it any more: one open opens it again.
    f->Open();
    EXPECT_TRUE(UIFeature::enableFlip);
    // One Close is enough here only because Reset put the count back to 0. With the two old holds
    // left, Open would make 3 and this Close 2, and the flag would stay on.
    f->Close();
    EXPECT_FALSE(UIFeature::enableFlip);
}

TEST_F(ImageFlipperTest, ScriptsHoldTheFlipperAndHearItsEvents) {
    ImageFlipper* f = engine::SceneObject::Create("Cam")->AddComponent<ImageFlipper>();
    engine::LuaState lua;
    lua.PublishClasses();
    // The script works on the same component as the C++ code, so its two opens and one close leave
    // a count of 1 that the next script call brings to 0.
    lua.SetGlobal("flipper", engine::LuaObject(f));
    lua.DoString(R"(
        closed = 0
        flipper.OnImageFlipClose:AddListener(function() closed = closed + 1 end)
        flipper:Open()
        flipper:Open()
        flipper:Close()
    )");
    EXPECT_TRUE(UIFeature::enableFlip);
    lua.DoString("flipper:Close()");
    EXPECT_FALSE(UIFeature::enableFlip);
    EXPECT_EQ(lua.GetPath("closed").AsNumber(), 1);
    // Destroying the component resets it: the scripts' listeners go with it.
    f->Open();
    engine::DestroyImmediate(f->sceneObject());
    EXPECT_FALSE(UIFeature::enableFlip);
    // The count went from 1 to 2, so destruction closed the open flipper while the script's
    // listener was still attached, and removed the listener afterwards.
    EXPECT_EQ(lua.GetPath("closed").AsNumber(), 2);
}

TEST_F(ImageFlipperTest, AMirrorLogicDestroysOnlyAFlipperItAdded) {
    engine::Camera* bare = engine::SceneObject::Create("Bare")->AddComponent<engine::Camera>();
    auto added = CameraMirrorLogic::Create(bare);
    ASSERT_NE(added, nullptr);
    // False means that the camera had no flipper of its own when the logic was created. Dispose
    // relies on this to decide whether the flipper it finds may be destroyed.
    EXPECT_FALSE(added->hasComponent());
    added->OnEnter();
    EXPECT_TRUE(UIFeature::enableFlip);
    // Disposed while still open: the flipper goes, and with it the flag.
    CameraMirrorLogic::Dispose(added.get());
    EXPECT_EQ(bare->sceneObject()->GetComponent<ImageFlipper>(), nullptr);
    EXPECT_FALSE(UIFeature::enableFlip);

    engine::Camera* owned = engine::SceneObject::Create("Owned")->AddComponent<engine::Camera>();
    ImageFlipper* own = owned->sceneObject()->AddComponent<ImageFlipper>();
    auto kept = CameraMirrorLogic::Create(owned);
    EXPECT_TRUE(kept->hasComponent());
    EXPECT_EQ(kept->flipper(), own);
    CameraMirrorLogic::Dispose(kept.get());
    // This flipper was on the camera beforehand and belongs to someone else, so it must survive
    // with the same address.
    EXPECT_EQ(owned->sceneObject()->GetComponent<ImageFlipper>(), own);

    EXPECT_EQ(CameraMirrorLogic::Create(nullptr), nullptr);
    CameraMirrorLogic none(nullptr);
    EXPECT_EQ(none.flipper(), nullptr);
    // Entering without a flipper has to do nothing, as must disposing null. The comparison below
    // expects a single log line for the whole run of null cases.
    none.OnEnter();
    CameraMirrorLogic::Dispose(nullptr);
    EXPECT_EQ(Logged(), std::vector<std::string>{"camera == null"});
}

}  // namespace
