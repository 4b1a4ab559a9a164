// Blinking on the frame clock, and the scripts' one notice of an item effect going away.

#include <string>
#include <vector>

#include "effects/ui/NormalItemEffect.h"
#include "effects/ui/UIBlink.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "tests/effects/ui/EffectsFixture.h"

namespace {

using engine::SceneObject;
using YarvGame::Effects::NormalItemEffect;
using YarvGame::Effects::UIBlink;

// MakeBlink builds the element, Run steps the clock and collects one Alphas reading per frame. A
// test can then compare the whole blink pattern as a list instead of checking frame by frame.
class BlinkTest : public fxtest::EffectsTest {
protected:
    // An element with a graphic of its own and one on an inactive child.
    UIBlink* MakeBlink(bool infinite) {
        element = SceneObject::Create("Element");
        own = element->AddComponent<engine::UiImage>();
        // The two graphics start at different alphas, 0.8 here and 1.0 on the child, so a blink
        // that restored a fixed value instead of each graphic's own would show up.
        own->color.a = 0.8f;
        SceneObject* child = SceneObject::Create("Icon", element->transform());
        other = child->AddComponent<engine::UiImage>();
        child->SetActive(false);
        // The element is inactive while the component is added, so IsInfinite is already set when
        // the blink first becomes active.
        element->SetActive(false);
        auto* blink = element->AddComponent<UIBlink>();
        blink->IsInfinite = infinite;
        element->SetActive(true);
        return blink;
    }
    std::string Alphas() const {
        // Alphas are read in rounded tenths to keep float noise out of the comparison: 0.8 gives
        // int(8.5) = 8 and 1.0 gives int(10.5) = 10, hence "8,10".
        return std::to_string(int(own->color.a * 10 + 0.5f)) + "," + std::to_string(int(other->color.a * 10 + 0.5f));
    }
    // Quarter-second frames keep the clock exact.
    std::vector<std::string> Run(int frames) {
        std::vector<std::string> seen;
        for (int i = 0; i < frames; ++i) {
            Frame(0.25f);
            seen.push_back(Alphas());
        }
        return seen;
    }

    SceneObject* element = nullptr;
    engine::UiImage* own = nullptr;
    engine::UiImage* other = nullptr;
};

TEST_F(BlinkTest, EndlessBlinkHidesAndShowsEveryHalfSecond) {
    MakeBlink(true);
    // The state flips at each half second: frame 1 ends at 0.25 s and is still shown, frames 2 and
    // 3 (0.5 and 0.75 s) are hidden, 4 and 5 (1.0 and 1.25 s) are shown, and 6 (1.5 s) hides
    // again.
    EXPECT_EQ(Run(6), (std::vector<std::string>{"8,10", "0,0", "0,0", "8,10", "8,10", "0,0"}));
}

TEST_F(BlinkTest, AFiniteBlinkStopsAfterItsDurationWithTheAlphasBackAndRestartsWhenMadeEndless) {
    UIBlink* blink = MakeBlink(false);
    blink->Duration = 1.0f;
    // The fourth frame reaches the 1.0 s duration. Frame 6, which was hidden in the endless run,
    // now stays shown.
    EXPECT_EQ(Run(6), (std::vector<std::string>{"8,10", "0,0", "0,0", "8,10", "8,10", "8,10"}));
    EXPECT_FALSE(blink->m_IsPlaying);
    blink->IsInfinite = true;
    Frame(0.25f);
    EXPECT_TRUE(blink->m_IsPlaying) << "blinking again on the next frame";
    // The frame that restarted the blink counts as the first quarter second, so these two land on
    // 0.5 and 0.75 s, both hidden.
    EXPECT_EQ(Run(2), (std::vector<std::string>{"0,0", "0,0"}));
    // This stops in the middle of a hidden phase and reads the alphas without another frame, so
    // the restore has to happen inside the call.
    blink->StopPlaying();
    EXPECT_EQ(Alphas(), "8,10");
}

TEST_F(BlinkTest, ADestroyedGraphicIsSkippedAndDisablingRestoresTheRest) {
    UIBlink* blink = MakeBlink(true);
    Run(1);
    // From here on `other` points to a destroyed object, which is why the checks below read `own`
    // directly and don't call Alphas.
    engine::DestroyImmediate(other->sceneObject());
    Frame(0.25f);
    EXPECT_EQ(int(own->color.a * 10 + 0.5f), 0);
    // The graphic is hidden at this point, so 0.8 can only come back through the disable.
    blink->SetEnabled(false);
    EXPECT_FLOAT_EQ(own->color.a, 0.8f);
}

class ItemEffectTest : public fxtest::EffectsTest {
protected:
    void SetUp() override {
        fxtest::EffectsTest::SetUp();
        lua.PublishClasses();
        lua.DoString(R"(
            calls = {}
            function first(id, obj) calls[#calls + 1] = 'first:' .. id .. ':' .. obj.name end
            function second(id, obj) calls[#calls + 1] = 'second:' .. id .. ':' .. obj.name end
        )",
                     "fixture");
    }
    std::string Calls() {
        // The script joins its list into one global string, which leaves C++ a single value to
        // read, such as "first:5:Item".
        lua.DoString("joined = table.concat(calls, ';')", "read");
        return lua.GetPath("joined").AsString();
    }
    engine::LuaState lua;
};

TEST_F(ItemEffectTest, TheScriptHearsOnceOnTheDisableAndALaterSetupReplacesTheFirst) {
    SceneObject* item = SceneObject::Create("Item");
    auto* effect = item->AddComponent<NormalItemEffect>();
    lua.SetGlobal("effect", engine::LuaObject(effect));
    lua.DoString("effect:Setup(3, first)", "setup");
    lua.DoString("effect:Setup(7, second)", "setup again");
    item->SetActive(false);
    EXPECT_EQ(Calls(), "second:7:Item");
    // The callback was used up by the first disable, so another disable and the destruction add no
    // entry.
    item->SetActive(true);
    item->SetActive(false);
    engine::DestroyImmediate(item);
    EXPECT_EQ(Calls(), "second:7:Item") << "one call per set-up";
}

TEST_F(ItemEffectTest, DestroyingAnActiveItemTellsTheScriptOnce) {
    SceneObject* item = SceneObject::Create("Item");
    auto* effect = item->AddComponent<NormalItemEffect>();
    lua.SetGlobal("effect", engine::LuaObject(effect));
    lua.DoString("effect:Setup(5, first)", "setup");
    // The item is still active, so this one call both disables and destroys it, and the list must
    // still hold a single entry.
    engine::DestroyImmediate(item);
    EXPECT_EQ(Calls(), "first:5:Item");
}

}  // namespace
