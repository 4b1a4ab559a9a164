/*
 * Exercises small UI widgets one at a time in a fresh world: hit areas, the look of a toggle,
 * pointer event filtering, two drop-down helpers, a sprite animation and the members visible to
 * scripts. A test builds its scene objects, steps the player by hand where the widget needs
 * frames, then acts on it. Results are read back from the widget, the engine component beside it,
 * a callback or the Lua state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/script/LuaState.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptSurface.h"
#include "ui_widgets/widgets/SmallWidgets.h"

namespace {

using engine::SceneObject;
using namespace YarvGame::UI;

// The world is reset on both sides of a test so that no object carries over, and the time scale is
// put back to 1 so that a step of 0.35 s counts as 0.35 s for an animation.
class SmallWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Time::SetTimeScale(1.0f);
    }
    void TearDown() override { engine::World::Reset(); }
    testsupport::ScopedManualClock clock;
};

TEST_F(SmallWidgetsTest, IrregularAreasLimitHits) {
    SceneObject* o = SceneObject::Create("Button");
    o->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 200});
    auto* button = o->AddComponent<IrregularButton>();
    button->Shape = IrregularType::Circle;
    button->radius = 50.0f;
    struct Case {
        glm::vec2 point;
        // The edge belongs to the circle: (0, -50) lies exactly on the radius and hits. (40, 40)
        // misses although both coordinates are below 50, because its distance from the centre is
        // about 56.6.
        bool hit;
    } circle[] = {{{49, 0}, true}, {{0, -50}, true}, {{51, 0}, false}, {{40, 40}, false}};
    for (const Case& c : circle) EXPECT_EQ(button->IsRaycastLocationValid(c.point, nullptr), c.hit) << c.point.x;

    button->Shape = IrregularType::Polygon;
    EXPECT_FALSE(button->IsRaycastLocationValid({0, 0}, nullptr)) << "no polygon: no area";
    auto* polygon = o->AddComponent<engine::PolygonCollider2D>();
    polygon->points = {{-60, -60}, {60, -60}, {0, 60}};
    // The bottom edge counts as inside. Both misses lie within the triangle's bounding box, so a
    // plain box test would fail here: at y = 55 the triangle reaches just 2.5 to either side of
    // the middle, and at y = 50 just 5.
    Case triangle[] = {{{0, 0}, true}, {{0, -60}, true}, {{55, 55}, false}, {{-59, 50}, false}};
    for (const Case& c : triangle) EXPECT_EQ(button->IsRaycastLocationValid(c.point, nullptr), c.hit) << c.point.x;
}

TEST_F(SmallWidgetsTest, ToggleLookMarksTheLabel) {
    SceneObject* o = SceneObject::Create("Toggle");
    auto* toggle = o->AddComponent<engine::Toggle>();
    auto* background = SceneObject::Create("Bg", o->transform())->AddComponent<engine::UiImage>();
    toggle->targetGraphic = background;
    auto* label = SceneObject::Create("Label", o->transform())->AddComponent<engine::RichText>();
    label->SetText("Tab");
    auto* look = o->AddComponent<ZQToggle>();
    look->mRichTextLabel = label;
    // Steps a frame before the first change, so the look has already given the label its off
    // colour when the toggle is switched.
    engine::Player::Step(0.1f);
    EXPECT_TRUE(background->enabled());
    EXPECT_EQ(label->color(), look->mColorBlack);
    toggle->SetIsOn(true);
    EXPECT_FALSE(background->enabled());
    // The mark tag uses the label's own green with a low alpha: 19, ff and 9f in hex are 0.098, 1
    // and 0.6235 as fractions of 255, and 40 is about 0.25. Switching off must take the tag away
    // again and leave the bare text.
    EXPECT_EQ(label->text(), "<mark=#19ff9f40>Tab</mark>");
    EXPECT_EQ(label->color(), glm::vec4(0.09803922f, 1.0f, 0.62352943f, 1.0f));
    toggle->SetIsOn(false);
    EXPECT_TRUE(background->enabled());
    EXPECT_EQ(label->text(), "Tab");
    EXPECT_EQ(label->color(), glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
}

TEST_F(SmallWidgetsTest, EventForwardsOnlyItsKind) {
    auto* forward = SceneObject::Create("E")->AddComponent<UIEvent>();
    int calls = 0;
    forward->OnEvent = [&calls] { ++calls; };
    engine::PointerEventData data;
    forward->OnPointerClick(data);
    EXPECT_EQ(calls, 0);
    // Type 1 lets clicks through and type 2 drags. The total goes from 0 to 1, as the drag under
    // type 1 is ignored, and then to 3 with two drags under type 2.
    forward->SetListenType(1);
    forward->OnPointerClick(data);
    forward->OnDrag(data);
    EXPECT_EQ(calls, 1);
    forward->SetListenType(2);
    forward->OnDrag(data);
    forward->OnDrag(data);
    EXPECT_EQ(calls, 3);
}

TEST_F(SmallWidgetsTest, DropDownRefilledShowsTheSecondSetOnly) {
    SceneObject* o = SceneObject::Create("Drop");
    auto* dropdown = o->AddComponent<engine::Dropdown>();
    auto* helper = o->AddComponent<DropDownHelper>();
    std::vector<int> picked;
    helper->OnOptionsChanged = [&picked](int i) { picked.push_back(i); };
    engine::Player::Step(0.1f);
    // The two flags mark the first and the last entry of a set. The entry flagged as first starts
    // the list anew, which is why x and y replace a, b and c instead of following them.
    for (const char* t : {"a", "b", "c"}) helper->AddOption(t, std::string(t) == "a", std::string(t) == "c");
    for (const char* t : {"x", "y"}) helper->AddOption(t, std::string(t) == "x", std::string(t) == "y");
    ASSERT_EQ(dropdown->options().size(), 2u);
    EXPECT_EQ(dropdown->options()[0].text, "x");
    helper->SetValue(1);
    EXPECT_EQ(helper->GetDropDownValue(), 1);
    EXPECT_EQ(dropdown->captionText(), "y");
    // The callback was in place before both fills, so a single entry shows that filling the list
    // does not report a pick; SetValue does.
    EXPECT_EQ(picked, (std::vector<int>{1}));
}

TEST_F(SmallWidgetsTest, RichDropDownPassesItsTablesBack) {
    engine::LuaState lua;
    lua.PublishClasses();
    // OnPick appends its three arguments to seen, writing the name of a table passed first, so the
    // final string tells which argument order was used for each pick.
    lua.DoString(R"lua(
        seen = ""
        owner = { name = "panel" }
        function OnPick(a, b, c) seen = seen .. tostring(type(a) == "table" and a.name or a) .. "," .. tostring(b) .. "," .. tostring(c) .. ";" end
    )lua");
    SceneObject* o = SceneObject::Create("Drop");
    auto* dropdown = o->AddComponent<engine::RichDropdown>();
    dropdown->AddOptions(std::vector<std::string>{"a", "b", "c"});
    auto* helper = o->AddComponent<DropDownRichTextHelper>();
    engine::Player::Step(0.1f);
    helper->SetValue(2);  // no function yet: nothing
    helper->OnOptionsChanged = lua.GetFunction("OnPick");
    helper->Data = engine::LuaValue("d");
    helper->SetValue(1);
    helper->Self = lua.GetPath("owner");
    helper->SetValue(0);
    // Without Self the function gets the index, then Data, which gives 1,d,nil. Once Self is set
    // it moves to the front and shifts the others along, which gives panel,0,d. The pick of 2 left
    // no trace because no function was set.
    EXPECT_EQ(lua.GetPath("seen").AsString(), "1,d,nil;panel,0,d;");
}

TEST_F(SmallWidgetsTest, SpriteRollCarriesTimeOneFrameAtATime) {
    // Owning pointers keep each sprite at a fixed address while the vector grows, so the
    // references already handed to the roll stay good.
    std::vector<std::unique_ptr<engine::RectSprite>> sprites;
    SceneObject* o = SceneObject::Create("Roll");
    auto* image = o->AddComponent<engine::UiImage>();
    auto* roll = o->AddComponent<SpriteRoll>();
    for (int i = 0; i < 4; ++i) {
        sprites.push_back(std::make_unique<engine::RectSprite>("f" + std::to_string(i), glm::vec2(8)));
        roll->SpriteArray.emplace_back(sprites.back().get());
    }
    engine::Player::Step(0.0f);
    // The default interval is 0.1 s, and a step advances one frame at most. Of the 0.35 s, 0.25 s
    // stays in animTimer; the two empty steps that follow use it up to 0.15 s and then 0.05 s,
    // reaching frame 3.
    engine::Player::Step(0.35f);
    EXPECT_EQ(roll->frameIndex, 1);
    EXPECT_NEAR(roll->animTimer, 0.25f, 1e-5f);
    EXPECT_EQ(image->sprite.Get(), sprites[1].get());
    engine::Player::Step(0.0f);
    engine::Player::Step(0.0f);
    EXPECT_EQ(roll->frameIndex, 3);
    EXPECT_NEAR(roll->animTimer, 0.05f, 1e-5f);
    engine::Player::Step(0.0f);
    EXPECT_EQ(roll->frameIndex, 3) << "under one interval left";
    // The 0.05 s left over plus 0.06 s makes 0.11 s, enough for one more interval, and the index
    // after the last of four sprites is 0.
    engine::Player::Step(0.06f);
    EXPECT_EQ(roll->frameIndex, 0) << "wraps";

    // No sprites shows nothing; no speed never advances.
    auto* empty = SceneObject::Create("Empty")->AddComponent<SpriteRoll>();
    auto* still = SceneObject::Create("Still")->AddComponent<SpriteRoll>();
    still->animSpeed = 0.0f;
    still->SpriteArray = roll->SpriteArray;
    engine::Player::Step(0.0f);
    // A full second is ten default intervals, so an index still at 0 comes from the missing
    // sprites or the zero speed and not from too little time.
    engine::Player::Step(1.0f);
    EXPECT_EQ(empty->frameIndex, 0);
    EXPECT_EQ(still->frameIndex, 0);
}

TEST_F(SmallWidgetsTest, ScriptsSeeTheWidgets) {
    // Pairs each class name with the member names scripts use. An entry with an empty list names
    // the class alone. Renaming a listed member on the script side means changing it here as well.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"UIEvent", {"ListenType", "OnEvent", "SetListenType", "OnPointerClick", "OnDrag"}},
        {"DropDownHelper", {"AddOption", "GetDropDownValue", "SetValue", "OnOptionsChanged"}},
        {"DropDownRichTextHelper", {"AddOption", "GetDropDownValue", "SetValue", "OnOptionsChanged", "Self", "Data"}},
        {"LanguageImage", {"SpriteName"}},
        {"HexagramMesh", {"Draw", "ModifySize"}},
        {"UILineRenderer", {"pointer", "radio", "AddPointer", "ReDraw"}},
        {"UIPolygon", {"DrawPolygon", "fill", "thickness", "sides", "rotation", "VerticesDistances", "mainTexture", "texture"}},
        {"UIPolygonWithVertex", {"ClearVertex"}},
        {"CircleSegment", {"segmentNum", "segmentMat"}},
        {"NoDrawBlock", {}},
        {"DigitSlotGroup", {"SetNumber", "AddNewSlot", "SetIgnoreTimeScale", "slot", "slot_List"}},
        {"UI_MessageInfo_Update", {"SetMessageInfoText", "SetCompleteFunc", "FinishEvent", "Update", "m_CompleteType"}},
        {"DelayTimeRemove", {"SetDelayCallBack", "SetDelayCallBackById", "ClearDelayCallBack", "Func"}},
        {"CompleteEventTypeEnum", {}},
        {"CityNoticeScreenCtrl", {"Prepare", "PlayVideo", "Stop", "Pause", "RegisterEvent", "SetTextShow", "ReleaseTextRT",
            "Release", "imageScreen", "isForbidClickEvent", "GetVideoPlayer"}},
        {"MeshNotice", {"ClearResources", "AddResource", "OnUpdateResourceFinish", "enableTextScreen", "duration",
            "slideDuration", "indicators", "imageScreen", "textScreen", "textRTSize", "textScale", "richTextLabel",
            "isForbidClickEvent", "OnTapCallback"}},
    })"),
              "");
}

}  // namespace
