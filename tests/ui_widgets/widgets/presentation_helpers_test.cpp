/*
 * Exercises helpers for timed messages, delayed calls, particle fading and area effects by
 * stepping the player, mostly in frames of 0.1 s, and looking at what has happened by then.
 * Callbacks are counted or logged in a list, so a repeated call shows up as well as a missing one.
 * Checks made after a due time leave at least one spare frame, so they do not hang on the exact
 * frame in which it falls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "tests/support/ManualClock.h"
#include "ui_widgets/widgets/PresentationHelpers.h"

namespace {

using engine::SceneObject;
using namespace YarvGame::UI;

class PresentationHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // The time scale is global; a value left by another test could stretch or stop the waits.
        engine::Time::SetTimeScale(1.0f);
    }
    void TearDown() override { engine::World::Reset(); }
    static void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine::Player::Step(dt);
    }
    testsupport::ScopedManualClock clock;
};

TEST_F(PresentationHelpersTest, MessageFinishesAfterItsAnimation) {
    auto clip = engine::AnimationClip::Create("pop", 0.25f);
    // The clip lasts 0.25 s, so nothing has finished after two frames and it is over by the fifth.
    // The cases differ in what is left then: a hidden object, none, or one still shown.
    struct Case {
        CompleteEventTypeEnum type;
        bool activeAfter;
        bool alive;
    } cases[] = {{CompleteEventTypeEnum::Hide, false, true},
                 {CompleteEventTypeEnum::Destory, true, false},
                 {CompleteEventTypeEnum::None, true, true}};
    for (const Case& c : cases) {
        SceneObject* o = SceneObject::Create("Message");
        // The raw pointer dangles once the object is destroyed, so the handle is asked first
        // whether it still lives.
        engine::Handle<SceneObject> handle(o);
        // An odd scale, so that the reset to 1 on adding the component can be seen.
        o->transform()->SetLocalScale(glm::vec3(3.0f));
        auto* ani = o->AddComponent<engine::Animation>();
        ani->AddClip(clip.get(), "pop");
        auto* label = SceneObject::Create("Text", o->transform())->AddComponent<engine::Text>();
        auto* message = o->AddComponent<UI_MessageInfo_Update>();
        EXPECT_EQ(o->transform()->localScale(), glm::vec3(1.0f));
        message->m_ani = ani;
        message->m_Text = label;
        message->m_CompleteType = c.type;
        int calls = 0;
        message->SetCompleteFunc([&calls] { ++calls; });
        message->SetMessageInfoText("hello");
        EXPECT_EQ(label->text(), "hello");
        Frames(2);
        EXPECT_EQ(calls, 0) << int(c.type);
        Frames(3);
        EXPECT_EQ(handle.Get() != nullptr, c.alive) << int(c.type);
        if (c.type == CompleteEventTypeEnum::None) {
            // Stays up after its animation, so the finish repeats every frame.
            EXPECT_GE(calls, 2);
        } else {
            EXPECT_EQ(calls, 1) << int(c.type);
        }
        if (handle.Get()) {
            EXPECT_EQ(o->activeSelf(), c.activeAfter);
        }
    }
}

TEST_F(PresentationHelpersTest, MessageWithoutAnimationWaitsForTheScripts) {
    // With no animation set there is no end to wait for: five frames pass without a call, and
    // FinishEvent then calls back and hides the object at once.
    auto* message = SceneObject::Create("Message")->AddComponent<UI_MessageInfo_Update>();
    message->m_CompleteType = CompleteEventTypeEnum::Hide;
    int calls = 0;
    message->SetCompleteFunc([&calls] { ++calls; });
    message->SetMessageInfoText("x");
    Frames(5);
    EXPECT_EQ(calls, 0);
    message->FinishEvent();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(message->sceneObject()->activeSelf());
}

TEST_F(PresentationHelpersTest, DelayedCallbacksByIdAndCleared) {
    auto* delay = SceneObject::Create("Delay")->AddComponent<DelayTimeRemove>();
    std::vector<std::string> calls;
    delay->SetDelayCallBackById(
        0.5f, [&] { calls.push_back("first"); }, 7);
    // The same id replaces the earlier entry, so "first" does not run although its 0.5 s pass
    // within the ten frames. The call without an id is independent, and at 0.2 s it comes before
    // the one at 0.3 s.
    delay->SetDelayCallBackById(
        0.3f, [&] { calls.push_back("second"); }, 7);
    delay->SetDelayCallBack(0.2f, [&] { calls.push_back("plain"); });
    Frames(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"plain", "second"}));
    ASSERT_TRUE(delay->Func);

    calls.clear();
    delay->SetDelayCallBack(0.2f, [&] { calls.push_back("a"); });
    delay->SetDelayCallBackById(
        0.2f, [&] { calls.push_back("b"); }, 1);
    // Drops calls with and without an id alike, before either is due.
    delay->ClearDelayCallBack();
    Frames(5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(delay->pending(), 0u);
    // The id map survives the clear: the same id arms afresh.
    delay->SetDelayCallBackById(
        0.1f, [&] { calls.push_back("again"); }, 1);
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"again"}));
}

TEST_F(PresentationHelpersTest, ParticleGroupScalesEachMaterialsOwnAlpha) {
    auto shader = engine::Shader::Create("Particles", {""});
    shader->AddColor("_Color", {1, 0.5f, 0.25f, 0.8f});
    auto material = engine::Material::Create("Fx", shader.get());
    auto bare = engine::Material::Create("Bare", nullptr);
    SceneObject* root = SceneObject::Create("Effect");
    auto* group = root->AddComponent<ParticleGroup>();
    group->alpha = 1.0f;
    engine::ParticleSystemRenderer* renderers[2];
    for (int i = 0; i < 2; ++i) {
        SceneObject* child = SceneObject::Create("P", root->transform());
        child->AddComponent<engine::ParticleSystem>();
        renderers[i] = child->AddComponent<engine::ParticleSystemRenderer>();
        // The second material has no shader and so no _Color; the group must carry it along
        // without adding one.
        renderers[i]->sharedMaterials = {i == 0 ? material.get() : bare.get()};
    }
    Frames(1);
    // The first frame has noted each material's own alpha: 0.8, and 0 where there is no colour.
    ASSERT_EQ(group->m_list.size(), 2u);
    EXPECT_FLOAT_EQ(group->m_list[0].alpha, 0.8f);
    EXPECT_FLOAT_EQ(group->m_list[1].alpha, 0.0f);
    // Scaling starts from the noted alpha, 0.5 x 0.8 = 0.4. Scaling the current value instead
    // would let it sink further with each frame.
    group->alpha = 0.5f;
    Frames(1);
    const glm::vec4 c = renderers[0]->materials()[0]->GetColor("_Color");
    EXPECT_FLOAT_EQ(c.a, 0.4f);
    EXPECT_FLOAT_EQ(c.g, 0.5f) << "colour kept";
    EXPECT_FALSE(renderers[1]->materials()[0]->HasProperty("_Color"));
}

TEST_F(PresentationHelpersTest, AreaEffectStopSwitchReleasesAtRest) {
    SceneObject* o = SceneObject::Create("Area");
    auto* animator = o->AddComponent<engine::Animator>();
    animator->AddLayer("Base");
    animator->AddState(0, {"Default", "", 1.0f, true});
    animator->AddState(0, {"Loop", "", 1.0f, true});
    animator->AddParameter("Start", engine::AnimatorControllerParameterType::Bool);
    animator->AddParameter("Stop", engine::AnimatorControllerParameterType::Bool);
    auto* area = o->AddComponent<AreaEffectConfigObj>();
    area->m_Configs.resize(2);
    area->m_Configs[0].m_EffectAnimator = animator;
    // The configs were filled in after the component was added, so Awake is called by hand with
    // them in place; it names the unnamed one after the object and its index.
    area->SetEnabled(false);
    area->Awake();
    EXPECT_EQ(area->m_Configs[1].m_Name, "Area_1");
    area->SetEnabled(true);

    area->m_Configs[0].StartEffect();
    EXPECT_TRUE(animator->GetBool("Start"));
    // No transitions are set up, so the test switches the states itself.
    animator->Play("Loop");
    area->m_Configs[0].StopEffect();
    EXPECT_FALSE(animator->GetBool("Start"));
    // Stop stays raised while the animator is in Loop and is lowered on the frame after it is back
    // in Default, so it is not left set for the next start.
    Frames(1);
    EXPECT_TRUE(animator->GetBool("Stop")) << "still playing the effect";
    animator->Play("Default");
    Frames(1);
    EXPECT_FALSE(animator->GetBool("Stop"));
}

}  // namespace
