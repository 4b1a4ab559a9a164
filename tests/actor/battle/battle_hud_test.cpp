// The battle HUD: pooled jump words released once by their animation (not by a forced hide) that follow
// their point on screen, unit picking by the nearest marker, and the whole-second countdown on fixed-step
// game time.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/battle/BattleHud.h"
#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Text.h"
#include "scene/camera/CameraModule.h"
#include "tests/actor/battle/HudFixture.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace hudtest {
namespace {

using engine::SceneObject;
using YarvGame::Battle::BattleCountDown;
using YarvGame::Battle::BattleJumpWordMgr;
using YarvGame::Battle::BattleUnitClickMgr;
using YarvGame::Battle::ClickHandCard;
using YarvGame::Battle::JumpWordConfig;

// Sets up a camera, an animated word template and a jump word manager with one filled and one
// empty slot. The words share one animation clip, as their prefab copies do, so changes to that
// clip are visible to all of them.
class JumpWordTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        Recorders();
        clip = engine::AnimationClip::Create("jump", 1.0f);
        controller = std::make_unique<engine::AnimatorController>("words", std::vector<uint8_t>{});
        controller->animationClips.emplace_back(clip.get());
        SceneObject* camera = SceneObject::Create("Main");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        // From here the world origin projects to the middle of the 1000 x 500 screen, (500, 250),
        // which the follow test counts on.
        camera->transform()->SetPosition({0, 0, -10});
        damage = Template("Damage", true);
        hudObj = SceneObject::Create("Hud");
        // The object is switched off while the manager is added, so that the manager wakes only
        // once its prefab list is filled. It builds its pools from that list on waking.
        hudObj->SetActive(false);
        hud = hudObj->AddComponent<BattleJumpWordMgr>();
        hud->jumpPrefabs = {engine::Handle<SceneObject>(damage), {}};
        hudObj->SetActive(true);
    }
    // A word template: a root 80 high whose child 0 carries the word, its label with a drop shadow and,
    // when asked, the animator playing the shared clip.
    SceneObject* Template(const std::string& name, bool animated) {
        SceneObject* root = SceneObject::CreateTemplate(name);
        root->AddComponent<engine::RectTransform>()->SetSizeDelta({200, 80});
        SceneObject* body = SceneObject::Create("Body", root->transform());
        body->AddComponent<engine::RectTransform>();
        SceneObject* label = SceneObject::Create("Label", body->transform());
        label->AddComponent<engine::Text>();
        label->AddComponent<engine::DropShadow>();
        if (animated) {
            auto* animator = body->AddComponent<engine::Animator>();
            animator->AddLayer("Base");
            animator->AddState(0, {"jump", "jump", 1.0f, false});
            animator->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(controller.get());
        }
        // The word component sits on the body, not on the template's root. The pool hands out the
        // root, which is why `WordOf` goes through child 0.
        body->AddComponent<JumpWordConfig>()->textObjs = {engine::Handle<SceneObject>(label)};
        return root;
    }
    static JumpWordConfig* WordOf(SceneObject* instance) {
        return instance->transform()->GetChild(0)->sceneObject()->GetComponent<JumpWordConfig>();
    }
    // Counts the end events on the shared clip, not those of one word. Each copy that wakes sees
    // the same clip, so a count above 1 would mean that one animation end fires several times.
    int EndEvents() const {
        int n = 0;
        for (const auto& e : clip->events) n += e.functionName == "OnTweenComplete";
        return n;
    }

    // The fixture owns the clip and the controller, while the engine objects hold plain handles to
    // them. Tear-down resets the world before these members are destroyed.
    std::unique_ptr<engine::AnimationClip> clip;
    std::unique_ptr<engine::AnimatorController> controller;
    SceneObject* damage = nullptr;
    SceneObject* hudObj = nullptr;
    BattleJumpWordMgr* hud = nullptr;
};

// With two slots the valid indices are 0 and 1, so 2 and -1 are out of range. Index 1 is in range
// but its slot is empty, which gives a different message.
TEST_F(JumpWordTest, BadIndicesAndEmptySlotsAreLoggedAndGiveNothing) {
    engine::ScopedLogCapture log;
    EXPECT_EQ(hud->GetJumpWord(2, nullptr, {0, 0}), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "战斗跳字索引【2】超过最大Index【2】"));
    EXPECT_EQ(hud->GetJumpWord(-1, nullptr, {0, 0}), nullptr);
    EXPECT_EQ(hud->GetJumpWord(1, nullptr, {0, 0}), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "战斗跳字索引【1】对象池为空"));
    ASSERT_NE(hud->PoolAt(0), nullptr);
    EXPECT_EQ(hud->PoolAt(0)->Name(), "Damage_Pool");
    // The copies are made when the manager wakes, and the failed requests above have added none.
    EXPECT_EQ(hud->PoolAt(0)->GetAllCount(), 3) << "three made up front";
}

TEST_F(JumpWordTest, AWordGoesBackOnceWhenItsAnimationEndsAndOnlyThenTellsTheScripts) {
    EXPECT_EQ(EndEvents(), 1) << "three pooled copies woke; the shared clip has one end event";
    SceneObject* target = SceneObject::Create("Unit");
    target->transform()->SetPosition({1, 2, 0});
    // The target's position is copied into the word as its point to follow, and the 2D offset is
    // widened with a depth of 0. The item height comes from the template root's 80.
    SceneObject* instance = hud->GetJumpWord(0, target, {0, 100}, Note("released"));
    ASSERT_NE(instance, nullptr);
    JumpWordConfig* word = WordOf(instance);
    EXPECT_EQ(word->FollowPos, glm::vec3(1, 2, 0));
    EXPECT_EQ(word->FollowOffset, glm::vec3(0, 100, 0));
    EXPECT_FLOAT_EQ(word->ItemHeight, 80.0f);
    // A word handed out becomes the last child, and so is drawn above the older ones.
    EXPECT_EQ(instance->transform()->GetSiblingIndex(), int(hudObj->transform()->childCount()) - 1);
    // This id is what the release callback receives, so the recorder shows "42;" once the word is
    // done.
    word->ExtraId = 42;
    word->Show("-120");
    EXPECT_EQ(word->Texts()[0]->text(), "-120");
    Frame(0.5f);
    EXPECT_TRUE(instance->activeSelf());
    // The two frames add up to 1.1 s, just past the clip's one second, so the end event has fired
    // by now.
    Frame(0.6f);
    EXPECT_FALSE(instance->activeSelf()) << "back in its pool";
    EXPECT_EQ(Calls("released"), "42;");
    // A late or repeated end event must not release the word twice. Calling the handler by hand on
    // a word already in its pool changes nothing.
    word->OnTweenComplete();
    EXPECT_EQ(Calls("released"), "42;") << "released once";

    SceneObject* again = hud->GetJumpWord(0, target, {0, 0}, Note("hidden"));
    JumpWordConfig* second = WordOf(again);
    second->Show("miss");
    // A forced hide returns the word to the pool like a finished animation does, but leaves the
    // script callback out.
    second->ForceHide();
    EXPECT_FALSE(again->activeSelf());
    EXPECT_TRUE(second->IsForceHide);
    EXPECT_EQ(Calls("hidden"), "") << "a forced hide does not tell the scripts";

    // A second manager pooling the same template adds no second end event.
    SceneObject* other = SceneObject::Create("Hud2");
    other->SetActive(false);
    other->AddComponent<BattleJumpWordMgr>()->jumpPrefabs = {engine::Handle<SceneObject>(damage)};
    other->SetActive(true);
    EXPECT_EQ(EndEvents(), 1);
}

// Without a target the word follows the world origin. Its position is the projected point plus the
// queue offset: (500, 250) plus (0, 60) gives (500, 310), with the depth set to 0.
TEST_F(JumpWordTest, AWordFollowsItsPointWithTheQueueOffsetAtDepthZero) {
    SceneObject* instance = hud->GetJumpWord(0, nullptr, {0, 0});
    JumpWordConfig* word = WordOf(instance);
    word->QueueOffset = {0, 60, 0};
    word->Show("crit");
    Frame(0.1f);
    EXPECT_EQ(word->transform()->localPosition(), glm::vec3(500, 310, 0)) << "60 above the screen centre";
    word->SetPause(true);
    // Moving the point makes the check meaningful: an unpaused word would leave the centre on the
    // next frame.
    word->FollowPos = {5, 0, 0};
    Frame(0.1f);
    EXPECT_EQ(word->transform()->localPosition(), glm::vec3(500, 310, 0)) << "paused: it stays";
    word->SetPause(false);
    // Following is switched off before the next frame runs. The point is still at (5, 0, 0), so
    // this flag alone keeps the word in place.
    word->SetFollowState(false);
    Frame(0.1f);
    EXPECT_EQ(word->transform()->localPosition(), glm::vec3(500, 310, 0)) << "not following: it stays";
}

TEST_F(JumpWordTest, ColoursReachEveryTextAndShadowAndAWordWithoutAnimatorGoesAtOnce) {
    SceneObject* instance = hud->GetJumpWord(0, nullptr, {0, 0});
    JumpWordConfig* word = WordOf(instance);
    word->SetColor({1, 0, 0, 1});
    word->SetShadowColor({0, 0, 1, 1});
    SceneObject* label = word->transform()->GetChild(0)->sceneObject();
    EXPECT_EQ(label->GetComponent<engine::Text>()->color(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(label->GetComponent<engine::DropShadow>()->effectColor, glm::vec4(0, 0, 1, 1));
    // The word has one text, so index 5 is out of range and is ignored. Text 0 is still empty
    // because the word has not been shown.
    word->SetText("ignored", 5);
    EXPECT_EQ(word->Texts()[0]->text(), "");

    SceneObject* still = Template("Still", false);
    SceneObject* other = SceneObject::Create("Hud2");
    other->SetActive(false);
    auto* mgr = other->AddComponent<BattleJumpWordMgr>();
    mgr->jumpPrefabs = {engine::Handle<SceneObject>(still)};
    other->SetActive(true);
    SceneObject* plain = mgr->GetJumpWord(0, nullptr, {0, 0}, Note("plain"));
    // Without an animator no end event will ever come, so showing the word releases it within the
    // same call and no frame is needed. The id was not set, hence the "0;" below.
    WordOf(plain)->Show("x");
    EXPECT_FALSE(plain->activeSelf());
    EXPECT_EQ(Calls("plain"), "0;");
}

TEST_F(JumpWordTest, AStoppedGameClockHoldsTheCountdownButNotTheWords) {
    // Frames and fixed steps are both 0.25 s long, so each frame runs one fixed step and four of
    // them make a second.
    engine::Player::SetFixedDeltaTime(0.25f);
    SceneObject* counter = SceneObject::Create("Count");
    auto* text = counter->AddComponent<engine::Text>();
    auto* countdown = counter->AddComponent<BattleCountDown>();
    std::vector<std::string> shown;
    auto step = [&] {
        Frame(0.25f);
        shown.push_back(text->text());
    };
    step();
    step();  // fixed-step time 0.5: inside the first second
    // Starting from 3 shows "4" first: the text is one above the number until the running second
    // is over.
    countdown->SetStartTime(3);
    EXPECT_EQ(countdown->GetCurrentTime(), "4");
    shown.clear();
    for (int i = 0; i < 20; ++i) step();
    // The count changes on whole seconds of the game clock, not a full second after the start. It
    // starts at 0.5 s, so "4" lasts two steps and "3", "2" and "1" last four each. That is 14 of
    // the 20 steps, and the other six show "0".
    const std::vector<std::string> expected{"4", "4", "3", "3", "3", "3", "2", "2", "2", "2",
                                            "1", "1", "1", "1", "0", "0", "0", "0", "0", "0"};
    EXPECT_EQ(shown, expected);
    // The counter runs one below the last number shown and rests there, while the text stays at
    // "0".
    EXPECT_EQ(countdown->m_countNumber, -1);

    countdown->SetStartTime(2);
    SceneObject* instance = hud->GetJumpWord(0, nullptr, {0, 0}, Note("late"));
    WordOf(instance)->Show("+5");
    engine::Time::SetTimeScale(0);
    // Six frames make 1.5 s of unscaled time, enough to finish the one-second clip while the
    // scaled clock does not move.
    for (int i = 0; i < 6; ++i) Frame(0.25f);
    EXPECT_EQ(countdown->GetCurrentTime(), "3") << "fixed-step time stands still";
    EXPECT_EQ(Calls("late"), "0;") << "the word's animation runs on unscaled time";
    // The time scale is global, so it is set back for whatever runs next.
    engine::Time::SetTimeScale(1);
}

// The delay counts from setting the value. After 0.5 s the text is still out, after 1.1 s it has
// been released once.
TEST_F(HudTest, APooledTextGoesBackItsDelayAfterItsValueIsSet) {
    SceneObject* object = SceneObject::Create("Tip");
    SceneObject* label = SceneObject::Create("Label", object->transform());
    label->AddComponent<engine::Text>();
    auto* tip = object->AddComponent<YarvGame::Battle::BattleTextPoolCtrl>();
    tip->textGo = engine::Handle<SceneObject>(label);
    int released = 0;
    // The increment counts the release, and the comparison turns it into the true result that
    // reports success.
    tip->SetReleaseFunc([&](SceneObject*) { return ++released > 0; });
    tip->Initialize(false);
    tip->SetValue("+30");
    EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "+30");
    Frame(0.5f);
    EXPECT_EQ(released, 0);
    Frame(0.6f);
    EXPECT_EQ(released, 1) << "one second after the value";
    // The object is initialised again as if taken from the pool anew. With the automatic release
    // off, 2.5 s pass without another release.
    tip->AutoRelease = false;
    tip->Initialize(false);
    tip->SetValue("+1");
    for (int i = 0; i < 5; ++i) Frame(0.5f);
    EXPECT_EQ(released, 1) << "kept without the automatic release";
}

// Sets up the camera module with a real camera at the origin and a click manager whose unit
// callback is recorded. The markers are plain scene objects, and clicks are sent to them directly.
class UnitClickTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        Recorders();
        // The rig is registered and any earlier module instance dropped before the module is first
        // asked for its camera.
        tools::BuiltInCameraRig::Register();
        YarvGame::CameraModule::ResetInstance();
        engine::Camera* real = YarvGame::CameraModule::Instance()->RealCamera();
        ASSERT_NE(real, nullptr);
        real->transform()->SetPosition({0, 0, 0});
        real->transform()->SetRotation(glm::quat(1, 0, 0, 0));
        // The screen point of something straight ahead. Markers on the same axis project there
        // too, whatever their distance.
        centre = glm::vec2(real->WorldToScreenPoint({0, 0, 5}));
        mgr = SceneObject::Create("Units")->AddComponent<BattleUnitClickMgr>();
        mgr->OnClickUnit = Note("unit");
    }
    void TearDown() override {
        // The camera module is a singleton that would outlive the world, so it is reset before the
        // world is.
        YarvGame::CameraModule::ResetInstance();
        HudTest::TearDown();
    }
    ClickHandCard* Marker(const std::string& name, glm::vec3 at) {
        SceneObject* object = SceneObject::Create(name);
        object->transform()->SetPosition(at);
        auto* marker = object->AddComponent<ClickHandCard>();
        // Gives each marker a script click of its own, so that the test can see whether clearing
        // the manager removes it.
        marker->OnPointerClickFun = Note("scriptClick");
        return marker;
    }
    glm::vec2 centre{0.0f};
    BattleUnitClickMgr* mgr = nullptr;
};

// All three markers lie under the tapped point, so their distance on screen is the same and depth
// decides: 5 beats 10. Near and Twin are equal, and the one registered first wins.
TEST_F(UnitClickTest, TheMarkerNearestToTheTapWinsWithDepthCountedAndTiesKeepTheFirst) {
    ClickHandCard* far = Marker("Far", {0, 0, 10});
    ClickHandCard* near = Marker("Near", {0, 0, 5});
    ClickHandCard* twin = Marker("Twin", {0, 0, 5});
    mgr->RegisterBattleUnit(1, far);
    mgr->RegisterBattleUnit(2, near);
    mgr->RegisterBattleUnit(3, twin);
    // The click goes to Far, yet unit 2 is reported. The clicked marker only brings the tap's
    // position, and the manager picks the nearest unit from its table.
    engine::Pointer::Click(far->sceneObject(), At(centre));
    EXPECT_EQ(Calls("unit"), "2;") << "nearer to the camera; the twin registered later loses the tie";
    // With unit 2 gone, Twin at depth 5 beats Far at depth 10. Removing the unknown id 99 does
    // nothing.
    mgr->UnRegisterUnit(2);
    mgr->UnRegisterUnit(99);
    EXPECT_EQ(mgr->NearestUnit(centre), 3);

    mgr->Clear();
    EXPECT_FALSE(far->OnPointerClickFun) << "the script click is dropped with the table";
    // The marker keeps its link to the manager after the clear. With an empty table there is no
    // nearest unit, so the callback gets -1.
    engine::Pointer::Click(far->sceneObject(), At(centre));
    EXPECT_EQ(Calls("unit"), "2;-1;") << "a marker clicked after the clear reports no unit";
}

}  // namespace
}  // namespace hudtest
