// The effect motion helpers on the frame clock: the icon flight with its stages and hide path, the scale
// along a curve with a projector, and one alpha over an effect's materials.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/motion/EffectAlphaCtrl.h"
#include "effects/motion/EffectPlayer.h"
#include "effects/motion/ZQRFX4_ScaleCurves.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/time/Time.h"
#include "tests/support/ManualClock.h"
#include "ui_widgets/widgets/PresentationHelpers.h"

namespace {

using engine::SceneObject;
using YarvGame::Effects::EffectAlphaCtrl;
using YarvGame::Effects::EffectPlayer;
using YarvGame::Effects::ZQRFX4_ScaleCurves;

// The time scale is global and one test sets it to zero, so the teardown restores it. Otherwise a
// later test would run on a stopped clock.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        engine::Time::SetTimeScale(1.0f);
        engine::World::Reset();
    }
    void Frame(float dt) {
        clock->Advance(dt);
        engine::Player::Step(dt);
    }
    testsupport::ScopedManualClock clock;
};

// Builds one reward icon with a child for each stage, plus the control and target objects that
// shape its flight.
class EffectPlayerTest : public MotionTest {
protected:
    // The positions must be set before the component is added and woken, since the flight path is
    // worked out from them at that time. The icon starts its path at the given point, bends toward
    // (5, 5) and ends at (0, 10).
    EffectPlayer* Make(glm::vec3 at) {
        control = SceneObject::Create("Control");
        control->transform()->SetPosition({5.0f, 5.0f, 0.0f});
        target = SceneObject::Create("Target");
        target->transform()->SetPosition({0.0f, 10.0f, 0.0f});
        icon = SceneObject::Create("Reward");
        icon->transform()->SetPosition(at);
        animator = icon->AddComponent<engine::Animator>();
        hold = SceneObject::Create("Hold", icon->transform());
        move = SceneObject::Create("Move", icon->transform());
        high = SceneObject::Create("High", icon->transform());
        high->AddComponent<YarvGame::UI::DelayTimeRemove>();
        image = SceneObject::Create("Image_Icon", icon->transform());
        // Hidden at first, so that its appearance at the start of a play can be seen.
        image->SetActive(false);
        // Switched off while the component is added, so that it first runs with its stage objects
        // and transforms assigned.
        icon->SetActive(false);
        auto* player = icon->AddComponent<EffectPlayer>();
        player->holdEffect = hold;
        player->moveEffect = move;
        player->highlightEffect = high;
        player->intervalTrans = control->transform();
        player->toTrans = target->transform();
        icon->SetActive(true);
        return player;
    }
    glm::vec3 At() const { return icon->transform()->position(); }
    // Hold (one quarter-second frame) then `segments` flight frames of 0.05 s.
    void HoldThenFly(int segments) {
        // These times fit a play with a hold of 0.25 s and a flight of one second: twenty segments
        // in one second are 0.05 s each, so each short frame completes one segment.
        Frame(0.25f);
        for (int i = 0; i < segments; ++i) Frame(0.05f);
    }
    // Returns the number of quarter-second frames until the icon is hidden, or -1 when the limit
    // is reached, so that an icon that stays visible fails the test and does not hang it.
    int FramesUntilHidden(int limit = 6) {
        for (int i = 1; i <= limit; ++i) {
            Frame(0.25f);
            if (!icon->activeSelf()) return i;
        }
        return -1;
    }

    // Plain pointers to objects of the world, valid until the teardown empties it.
    SceneObject *control = nullptr, *target = nullptr, *icon = nullptr;
    SceneObject *hold = nullptr, *move = nullptr, *high = nullptr, *image = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(EffectPlayerTest, ThePathIsTwentyCurvePointsEndingAtTheTarget) {
    EffectPlayer* player = Make({10.0f, 0.0f, 0.0f});
    ASSERT_EQ(player->points.size(), 20u);
    // The parameter runs from 1/20 to 20/20. The start itself is not a point of the path, as the
    // icon is already there, and the last point falls on the target.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(player->points[i],
                  EffectPlayer::CalculateCubicBezierPoint(float(i + 1) / 20.0f, {10, 0, 0}, {5, 5, 0}, {0, 10, 0}))
            << i;
    EXPECT_EQ(player->points.back(), glm::vec3(0.0f, 10.0f, 0.0f));
    // Halfway, the weights of start, control and end are 0.25, 0.5 and 0.25. That gives x = 0.5 *
    // 2 + 0.25 * 4 = 2 and y = 0.5 * 2 = 1.
    EXPECT_EQ(EffectPlayer::CalculateCubicBezierPoint(0.5f, {0, 0, 0}, {2, 2, 0}, {4, 0, 0}), glm::vec3(2, 1, 0));
    target->transform()->SetPosition({100.0f, 0.0f, 0.0f});
    EXPECT_EQ(player->points.back(), glm::vec3(0.0f, 10.0f, 0.0f)) << "fixed when created";
}

TEST_F(EffectPlayerTest, APlayHoldsFliesTwentyLinearSegmentsHighlightsThenHidesAtTheOrigin) {
    EffectPlayer* player = Make({10.0f, 0.0f, 0.0f});
    EXPECT_FALSE(hold->activeSelf());
    // The last three arguments are the seconds of flight, hold and highlight. The checks below do
    // not depend on the first three.
    player->PlayEffect(1, 2, 3, 1.0f, 0.25f, 0.5f);
    EXPECT_TRUE(hold->activeSelf());
    EXPECT_TRUE(image->activeSelf());
    EXPECT_TRUE(animator->enabled());
    // One frame as long as the hold ends it: the hold object, the image and the animator go off
    // and the move object comes on. The icon has not left its place yet.
    Frame(0.25f);
    EXPECT_FALSE(hold->activeSelf());
    EXPECT_FALSE(image->activeSelf());
    EXPECT_FALSE(animator->enabled());
    EXPECT_TRUE(move->activeSelf());
    for (size_t i = 0; i < 20; ++i) {
        // An assertion and not an expectation, because one segment out of step would make all the
        // following ones fail too.
        Frame(0.05f);
        ASSERT_EQ(At(), player->points[i]) << "segment " << i << " ends on its point";
    }
    EXPECT_FALSE(move->activeSelf());
    EXPECT_TRUE(high->activeSelf());
    EXPECT_EQ(player->highlightTime, 0.5f);
    // Two quarter-second frames use up the half second, and the icon is hidden on the third.
    EXPECT_EQ(FramesUntilHidden(), 3) << "the highlight lasts its half second";
    EXPECT_FALSE(high->activeSelf());
    EXPECT_TRUE(player->isPlayFinish);
    EXPECT_EQ(At(), glm::vec3(10.0f, 0.0f, 0.0f));
}

TEST_F(EffectPlayerTest, HidingDuringTheFlightStopsAtTheNextStepBackAtTheOriginAndTheNextPlayRunsCleanly) {
    EffectPlayer* player = Make({10.0f, 0.0f, 0.0f});
    player->PlayEffect(0, 0, 0, 1.0f, 0.25f, 0.5f);
    HoldThenFly(5);
    // Hidden from outside and not by the player at its own end, which is what the flag checked
    // next records. The position is reset at once, while the tween of the sixth segment is still
    // running.
    icon->SetActive(false);
    EXPECT_TRUE(player->isHideByOthers);
    EXPECT_FALSE(move->activeSelf());
    EXPECT_EQ(At(), glm::vec3(10.0f, 0.0f, 0.0f));
    // One more step lets that segment finish. It must not carry the icon on to its point, and no
    // tween may be left over to disturb the next play.
    Frame(0.05f);
    EXPECT_EQ(At(), glm::vec3(10.0f, 0.0f, 0.0f)) << "the running segment ends back at the origin";
    EXPECT_EQ(engine::Tweens::RunningCount(), 0u);

    // The icon is still inactive here, so playing has to switch it on again as well as clear the
    // flag from the last hide.
    player->PlayEffect(0, 0, 0, 1.0f, 0.25f, 0.5f);
    EXPECT_FALSE(player->isHideByOthers);
    HoldThenFly(20);
    EXPECT_TRUE(high->activeSelf());
    EXPECT_EQ(FramesUntilHidden(), 3);
    EXPECT_EQ(At(), glm::vec3(10.0f, 0.0f, 0.0f));
}

TEST_F(EffectPlayerTest, HidingDuringTheHoldEndsThePlay) {
    EffectPlayer* player = Make({10.0f, 0.0f, 0.0f});
    // A hold of a full second, so that hiding after a quarter second falls well inside it.
    player->PlayEffect(0, 0, 0, 1.0f, 1.0f, 0.5f);
    Frame(0.25f);
    icon->SetActive(false);
    EXPECT_FALSE(hold->activeSelf());
    EXPECT_FALSE(animator->enabled());
    // Shown again without a new play. The eight frames make two seconds, far more than the 0.75 s
    // left of the hold, so a routine that had survived would have started the flight by then.
    icon->SetActive(true);
    for (int i = 0; i < 8; ++i) Frame(0.25f);
    EXPECT_FALSE(move->activeSelf()) << "the hold routine ended with the hide";
    EXPECT_EQ(At(), glm::vec3(10.0f, 0.0f, 0.0f));
}

TEST_F(EffectPlayerTest, AtTheWorldOriginTheHidePathLeavesItWhereItIsButANormalEndMovesItBack) {
    EffectPlayer* player = Make({0.0f, 0.0f, 0.0f});
    player->PlayEffect(0, 0, 0, 1.0f, 0.25f, 0.5f);
    HoldThenFly(5);
    icon->SetActive(false);
    Frame(0.05f);
    // Five segments had ended on points[4] and the sixth was under way. As nothing resets the
    // position, that segment finishes and leaves the icon on points[5].
    EXPECT_EQ(At(), player->points[5]) << "a zero origin reads as no origin";

    player->PlayEffect(0, 0, 0, 1.0f, 0.25f, 0.5f);
    // A full play takes the other way out: its end puts the icon back without asking whether the
    // origin is zero.
    HoldThenFly(20);
    EXPECT_EQ(FramesUntilHidden(), 3);
    EXPECT_EQ(At(), glm::vec3(0.0f));
}

TEST_F(EffectPlayerTest, TheScriptsPlayIt) {
    EffectPlayer* player = Make({10.0f, 0.0f, 0.0f});
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("player", engine::LuaObject(player));
    lua.DoString("player:PlayEffect(0, 0, 0, 1, 0.25, 0.75)", "play");
    EXPECT_TRUE(hold->activeSelf());
    EXPECT_EQ(player->highlightTime, 0.75f);
}

class ScaleCurvesTest : public MotionTest {
protected:
    // The object has a scale of 2 before the component first runs, so that the recorded start
    // scale differs from 1 and shows up in the results. The loop flag and the intensity are set
    // while it is off, for the same reason of order.
    ZQRFX4_ScaleCurves* Make(bool loop, float intensity) {
        fx = SceneObject::Create("Ring");
        fx->transform()->SetLocalScale(glm::vec3(2.0f));
        projector = fx->AddComponent<engine::Projector>();
        fx->SetActive(false);
        auto* s = fx->AddComponent<ZQRFX4_ScaleCurves>();
        s->IsLoop = loop;
        s->GraphIntensityMultiplier = intensity;
        fx->SetActive(true);
        return s;
    }
    float Scale() const { return fx->transform()->localScale().x; }
    SceneObject* fx = nullptr;
    engine::Projector* projector = nullptr;
};

TEST_F(ScaleCurvesTest, ScalesAlongTheCurveOnceThenHoldsTheEnd) {
    ZQRFX4_ScaleCurves* s = Make(false, 1.5f);
    // Enabling sets the scale to zero at once, before any frame. The start scale must be recorded
    // first, or it would be lost.
    EXPECT_EQ(fx->transform()->localScale(), glm::vec3(0.0f));
    EXPECT_EQ(s->startScale, glm::vec3(2.0f));
    for (int i = 1; i <= 4; ++i) {
        Frame(0.25f);
        // The curve value times the intensity is the common factor. The object multiplies it by
        // its start scale of 2, while the projector takes it as it is.
        const float a = s->FloatCurve.Evaluate(0.25f * float(i)) * 1.5f;
        EXPECT_FLOAT_EQ(Scale(), a * 2.0f) << i;
        EXPECT_FLOAT_EQ(projector->orthographicSize, a);
    }
    // A fifth frame goes beyond the one-second curve. The scale stays at 1 * 1.5 * 2 = 3 and the
    // component stops updating.
    Frame(0.25f);
    EXPECT_FLOAT_EQ(Scale(), 3.0f) << "frozen at the curve's end times the intensity";
    EXPECT_FALSE(s->canUpdate);
    fx->SetActive(false);
    fx->SetActive(true);
    EXPECT_EQ(Scale(), 0.0f) << "each enable starts from nothing";
}

TEST_F(ScaleCurvesTest, ALoopRestartsAndAStoppedClockFreezesIt) {
    ZQRFX4_ScaleCurves* s = Make(true, 1.0f);
    // Four frames reach exactly one second, where the end value still shows: 1 * 2 = 2. The frame
    // after that is a quarter second into the next round, not at its beginning.
    for (int i = 0; i < 4; ++i) Frame(0.25f);
    EXPECT_FLOAT_EQ(Scale(), 2.0f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(Scale(), s->FloatCurve.Evaluate(0.25f) * 2.0f);
    // Frames keep coming with a scale of zero, so a component that counted frames or read unscaled
    // time would move on.
    engine::Time::SetTimeScale(0.0f);
    const float frozen = Scale();
    for (int i = 0; i < 3; ++i) Frame(0.25f);
    EXPECT_FLOAT_EQ(Scale(), frozen);
}

class AlphaCtrlTest : public MotionTest {
protected:
    void SetUp() override {
        // The base version empties the world and has to be called here, since this override
        // replaces it.
        MotionTest::SetUp();
        withAlpha = engine::Shader::Create("Fx", {"UniversalForward"});
        // One shader has the alpha property and the other lacks it, so both kinds of material are
        // met.
        withAlpha->AddFloat("_GAlpha", 1.0f);
        without = engine::Shader::Create("Plain", {"UniversalForward"});
        shared = engine::Material::Create("Shared", withAlpha.get());
        plain = engine::Material::Create("Plain", without.get());
        hidden = engine::Material::Create("Hidden", withAlpha.get());
    }
    EffectAlphaCtrl* MakeEffect(const std::string& name) {
        SceneObject* root = SceneObject::Create(name);
        auto* r = SceneObject::Create("Mesh", root->transform())->AddComponent<engine::Renderer>();
        // The null slot and the material without the alpha property must both be passed over
        // without stopping the write to the shared one.
        r->sharedMaterials = {shared.get(), nullptr, plain.get()};
        SceneObject* off = SceneObject::Create("Off", root->transform());
        off->AddComponent<engine::Renderer>()->sharedMaterials = {hidden.get()};
        off->SetActive(false);
        // Added last, so that the children and their active states are settled before the
        // component looks for renderers.
        return root->AddComponent<EffectAlphaCtrl>();
    }
    // Members are destroyed in reverse order, so the materials go before the shaders they were
    // made from. Both outlive the world's objects, which the teardown removes first.
    std::unique_ptr<engine::Shader> withAlpha, without;
    std::unique_ptr<engine::Material> shared, plain, hidden;
};

TEST_F(AlphaCtrlTest, TheAlphaReachesTheSharedMaterialsOfActiveChildrenAndTheLastWriteWins) {
    EffectAlphaCtrl* a = MakeEffect("A");
    a->m_alpha = 0.3f;
    Frame(0.25f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_GAlpha"), 0.3f);
    EXPECT_FLOAT_EQ(hidden->GetFloat("_GAlpha"), 1.0f) << "inactive children are left alone";
    // The effect has two renderers, but the one on the inactive child is not collected.
    EXPECT_EQ(a->m_renderers.size(), 1u);

    // Both effects write to the same material in each frame, and the one created later writes
    // last.
    EffectAlphaCtrl* b = MakeEffect("B");
    b->m_alpha = 0.7f;
    Frame(0.25f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_GAlpha"), 0.7f) << "one material, the last write";
    // Disabling drops the collected renderers, so the component keeps no hold on them while it is
    // off.
    a->SetEnabled(false);
    EXPECT_TRUE(a->m_renderers.empty());
}

TEST_F(AlphaCtrlTest, TheScriptsAndTheAlphaTweenDriveIt) {
    EffectAlphaCtrl* a = MakeEffect("A");
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("ctrl", engine::LuaObject(a));
    lua.DoString("ctrl.m_alpha = 0.25 seen = ctrl.m_alpha", "alpha");
    EXPECT_FLOAT_EQ(a->m_alpha, 0.25f);
    EXPECT_DOUBLE_EQ(lua.GetPath("seen").AsNumber(), 0.25);

    // The tween starts from the current value: halfway from 0.25 to 0.75 is 0.5. The material
    // shows it in the same frame, so the tween has to run before the component writes its alpha.
    a->TweenAlpha(0.75f, 1.0f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(a->m_alpha, 0.5f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_GAlpha"), 0.5f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(a->m_alpha, 0.75f);
    // The first effect is removed so that the second is the one user of the shared material.
    engine::DestroyImmediate(a->sceneObject());
    a = MakeEffect("B");
    // The tween is kept in a variable so that it can still be asked after its target is gone. The
    // frame that follows must not let it write into the destroyed component.
    auto tween = a->TweenAlpha(0.0f, 1.0f);
    engine::DestroyImmediate(a->sceneObject());
    Frame(0.5f);
    EXPECT_FALSE(tween->IsPlaying()) << "a tween stops with its target";
}

}  // namespace
