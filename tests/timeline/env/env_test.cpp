/*
 * Checks the default timeline environment piece by piece: cameras, audio, formation centres,
 * runtime, actors, resource loading and UI roots. Scenes are built from nothing in the engine's
 * world, which the fixture resets before and after a test, and frames advance by explicit calls to
 * Player::Step under a manual clock. The environment reaches the scene through a TmlAssetHolder,
 * which Holder() sets up where a test needs one. Two tests also destroy what a module was built
 * over and ask the environment again, because a module must follow the holder to its new objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/Camera.h"
#include "tests/support/ManualClock.h"
#include "timeline/env/DefaultEnv.h"
#include "tools/uicanvas/BuiltInCanvas.h"

namespace {

using namespace YarvTimeline;

class EnvTest : public ::testing::Test {
protected:
    // Resetting before as well as after keeps leftovers of other tests in the same program out of
    // the first lookups.
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        // The resource registry is separate from the world, so a template registered by one test
        // has to be cleared here or the next test could still find it.
        YarvGame::LocalResources::Clear();
        engine::World::Reset();
    }
    // A scene holder with a brain (and its camera) and a formation root.
    TmlAssetHolder* Holder() {
        auto* rig = engine::SceneObject::Create("Rig");
        auto* holder = rig->AddComponent<TmlAssetHolder>();
        auto* brainObject = engine::SceneObject::Create("Brain");
        // Kept in the fixture so that tests can compare against it; it stays null in a test that
        // does not call Holder().
        camera = brainObject->AddComponent<engine::Camera>();
        holder->CamBrain = brainObject->AddComponent<engine::CameraBrain>();
        holder->FormationRoot = engine::SceneObject::Create("Formations")->transform();
        return holder;
    }
    // As a member it is in place before SetUp and is removed after TearDown, so both resets run
    // under the manual clock.
    testsupport::ScopedManualClock clock;
    engine::Camera* camera = nullptr;
};

TEST_F(EnvTest, TheCameraModuleWorksOnTheBrainsActivePlainVirtualCamera) {
    TmlAssetHolder* holder = Holder();
    DefaultTmlEnv env;
    ICameraModule* module = env.CameraModule();
    EXPECT_FALSE(module->enable());
    EXPECT_EQ(module->scaleOfParent(), glm::vec3(0.0f));
    EXPECT_EQ(module->GetCamera(), camera) << "without a camera of its own, the brain's";
    EXPECT_EQ(module->GetActiveVirtualCamera(), nullptr);

    auto* mixing = engine::SceneObject::Create("Mixing")->AddComponent<engine::MixingCamera>();
    // The brain chooses its active camera during a frame, so a step follows each change to the
    // cameras before the module is asked.
    engine::Player::Step(0.016f);
    EXPECT_EQ(holder->CamBrain->ActiveVirtualCamera(), mixing);
    EXPECT_EQ(module->GetActiveVirtualCamera(), nullptr) << "a mixing camera is not a plain virtual camera";
    EXPECT_EQ(module->fov(), 0.0f);
    module->SetPositionOfParent({1, 2, 3});  // nothing to move

    auto* parent = engine::SceneObject::Create("Arm");
    auto* vcam = engine::SceneObject::Create("VCam", parent->transform())->AddComponent<engine::VirtualCamera>();
    // Puts this camera ahead of the mixing camera, which stays in the scene with its default
    // priority.
    vcam->priority = 50;
    engine::Player::Step(0.016f);
    ASSERT_EQ(module->GetActiveVirtualCamera(), vcam);
    module->SetFov(40);
    EXPECT_EQ(vcam->m_Lens.FieldOfView, 40);
    // The module moves the camera's parent, not the camera, which is why the camera was created
    // below "Arm".
    module->SetPositionOfParent({1, 2, 3});
    EXPECT_EQ(parent->transform()->position(), glm::vec3(1, 2, 3));
    module->SetScaleOfParent({2, 2, 2});
    EXPECT_EQ(module->scaleOfParent(), glm::vec3(2, 2, 2));
    EXPECT_EQ(parent->transform()->localScale(), glm::vec3(1, 1, 1)) << "the parent's scale is a stored value";
    // The default module returns the requested field of view unchanged.
    EXPECT_EQ(module->GetAdaptiveFov(33), 33);

    // Destroyed at once, so the brain is already gone at the next call with no frame in between.
    // The module is then fetched through `env` again, since the earlier pointer belongs to the
    // lost brain.
    engine::DestroyImmediate(holder->CamBrain->sceneObject());
    auto* brain2 = engine::SceneObject::Create("Brain2")->AddComponent<engine::CameraBrain>();
    holder->CamBrain = brain2;
    EXPECT_EQ(env.CameraModule()->GetBrain(), brain2) << "a module over a lost brain is made again";
}

TEST_F(EnvTest, SoundsHaveIdsNoOtherModuleGivesAndDieOnceTheyStopPlaying) {
    TmlAssetHolder* holder = Holder();
    DefaultTmlEnv env;
    auto clip = engine::AudioClip::Create("hit", 2.0f);
    // Plays between two sounds of the first module. If each module counted for itself, `a` and `b`
    // would get the same id and the comparison below would fail.
    DefaultAudioModule other;
    auto* audio = static_cast<DefaultAudioModule*>(env.AudioModule());
    const int32_t a = audio->Play(1, clip.get(), {1, 0, 0}, false, 0.5f, "SFX");
    const int32_t b = other.Play(1, clip.get(), {}, true, 1, "");
    const int32_t c = audio->Play(1, clip.get(), {}, true, 1, "");
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    // 0 stands for "no sound", which is why a real id has to be greater than 0.
    EXPECT_EQ(audio->Play(1, nullptr, {}, false, 1, ""), 0) << "nothing to play starts nothing";
    ASSERT_NE(audio->Source(a), nullptr);
    EXPECT_EQ(audio->Source(a)->sceneObject()->name(), "hit");
    EXPECT_FLOAT_EQ(audio->Source(a)->volume(), 0.5f);

    // The clip lasts 2 seconds and the step just 0.016, so it is the pause and not the clip's end
    // that gets the sound cleaned up.
    audio->Pause(a);
    engine::Player::Step(0.016f);  // the holder's frame runs the clean-up
    EXPECT_EQ(audio->Source(a), nullptr) << "a paused sound is not playing, so it is cleaned up";
    // Of this module's sounds `c` is left: `a` was cleaned up, the null clip started nothing, and
    // `b` belongs to `other`.
    EXPECT_EQ(audio->playingCount(), 1u);
    audio->Pause(a);  // an id it no longer holds is ignored
    // The handle turns false when its object is destroyed, which a plain pointer could not show.
    engine::Handle<engine::SceneObject> playing(audio->Source(c)->sceneObject());
    audio->Stop(c);
    EXPECT_EQ(audio->playingCount(), 0u);
    EXPECT_FALSE(playing) << "a stopped sound's object is destroyed at once";
    (void)holder;
}

TEST_F(EnvTest, FormationCentresAverageTheMarkersOfTheirForce) {
    TmlAssetHolder* holder = Holder();
    DefaultTmlEnv env;
    IFormation* formation = env.Formation();
    engine::ScopedLogCapture cap;
    EXPECT_EQ(formation->GetFormationCenterPos(3), glm::vec3(0.0f));
    // The message says that formation number 1 does not exist. The 1 is the formation looked up,
    // not the force 3 that was asked for.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "不存在阵型编号：1"));

    auto* markers = engine::SceneObject::Create("Formation_1", holder->FormationRoot.Get());
    struct Marker {
        const char* name;
        glm::vec3 at;
    };
    // The force number may stand on either side of the underscore. "13_back" checks that the
    // number is compared whole: counted for force 3 it would pull the average x from 3 to 106/3.
    for (const Marker& m : {Marker{"role_3", {2, 0, 0}}, Marker{"3_front", {4, 0, 2}}, Marker{"13_back", {100, 0, 0}},
                            Marker{"role_1", {-6, 0, 0}}})
        engine::SceneObject::Create(m.name, markers->transform())->transform()->SetPosition(m.at);
    struct Case {
        int32_t force;
        glm::vec3 centre;
    };
    // Force 3 averages (2,0,0) and (4,0,2) to (3,0,1). -1 takes all four markers: x is
    // (2+4+100-6)/4 = 25 and z is 2/4 = 0.5. Force 7 has no markers and gives zero instead of a
    // division by zero.
    for (const Case& c :
         {Case{3, {3, 0, 1}}, Case{1, {-6, 0, 0}}, Case{13, {100, 0, 0}}, Case{-1, {25, 0, 0.5f}}, Case{7, {0, 0, 0}}})
        EXPECT_EQ(formation->GetFormationCenterPos(c.force), c.centre) << c.force;
    EXPECT_EQ(formation->sceneCenter(), glm::vec3(25, 0, 0.5f));
    EXPECT_EQ(formation->GetForceForwardDir(2), glm::vec3(1, 0, 0));
    EXPECT_EQ(formation->defaultDistance(), 1.0f);
    EXPECT_THROW(formation->GetPos(nullptr), engine::NotImplementedException);

    engine::Transform* centre = formation->GetTransformOfFormationCenterPos(3);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->sceneObject()->name(), "FormationCenter_3");
    // The centre object hangs beside "Formation_1", not inside it, so the 3 in its own name does
    // not make it a marker in later averages.
    EXPECT_EQ(centre->parent(), holder->FormationRoot.Get());
    EXPECT_EQ(centre->position(), glm::vec3(3, 0, 1));
    EXPECT_EQ(formation->GetTransformOfFormationCenterPos(3), centre) << "found again by name, not made twice";
    EXPECT_EQ(formation->GetTransformOfFormationCenterPos(-1)->sceneObject()->name(), "FormationCenter");

    // The formation must notice that its root is gone and take the holder's new one, as the camera
    // module does with its brain.
    engine::DestroyImmediate(holder->FormationRoot->sceneObject());
    auto* root2 = engine::SceneObject::Create("Formations2");
    holder->FormationRoot = root2->transform();
    EXPECT_EQ(static_cast<DefaultFormation*>(env.Formation())->root(), root2->transform());
}

TEST_F(EnvTest, WithoutAHolderTheEnvironmentSaysWhatIsMissing) {
    DefaultTmlEnv env;
    engine::ScopedLogCapture cap;
    EXPECT_EQ(env.Holder(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[DefaultTmlEnv] 请准备好TML播放的环境配置：TmlAssetHolder"));
    // The module itself exists without a holder and has no brain, so callers can use it without a
    // null check.
    EXPECT_EQ(env.CameraModule()->GetBrain(), nullptr);
    // The same runtime must come back on each call, or the callback registered below would sit on
    // an object that no frame drives.
    EXPECT_EQ(env.GameRuntime(), env.GameRuntime());

    Holder();
    // The earlier failed lookup must not be remembered, so the same `env` finds a holder made
    // later.
    ASSERT_NE(env.Holder(), nullptr) << "a holder of a later scene is found";
    int frames = 0;
    float seen = 0;
    env.GameRuntime()->RegUpdate(FloatCallback::Of([&](float dt) {
        ++frames;
        seen = dt;
    }));
    // The holder's frame drives the runtime's callbacks, one call per step with that step's time.
    engine::Player::Step(0.25f);
    EXPECT_EQ(frames, 1);
    EXPECT_FLOAT_EQ(seen, 0.25f);
}

TEST_F(EnvTest, TheStandAloneRuntimeOnlyLogsScriptCalls) {
    DefaultGameRuntime runtime;
    engine::ScopedLogCapture cap;
    runtime.CallMethod("f", "m", {engine::LuaValue(1)});
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Normal, "[CallMethod f,m]"));
    runtime.SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    // The time scale is global engine state, so it is put back for the tests that follow.
    engine::Time::SetTimeScale(1);
}

TEST_F(EnvTest, AStandAloneActorIsItsObjectAndPassesItsAnimatorsNotices) {
    auto* object = engine::SceneObject::Create("Hero");
    auto* actor = object->AddComponent<DefaultActor>();
    auto* animator = engine::SceneObject::Create("Model", object->transform())->AddComponent<engine::Animator>();
    animator->AddLayer("Base", true);
    DefaultTmlEnv env;
    EXPECT_EQ(env.GetActor(object), actor);
    EXPECT_EQ(env.GetActor(nullptr), nullptr);
    // The lookup does not climb: "Model" is a child of the actor's object and still has no actor.
    EXPECT_EQ(env.GetActor(animator->sceneObject()), nullptr);
    EXPECT_EQ(actor->GetRoot(0), object);
    // Two unrelated root numbers give the same object, as a stand-alone actor has no separate
    // roots.
    EXPECT_EQ(actor->GetRoot(17), object);
    EXPECT_EQ(actor->Animator(), animator) << "found among the object and its children";
    actor->SetForceId(2);
    EXPECT_EQ(actor->forceId(), 2);
    actor->SetTmlPos({1, 2, 3});
    EXPECT_EQ(object->transform()->position(), glm::vec3(1, 2, 3));
    actor->SetVisible(false);
    EXPECT_FALSE(object->activeSelf());
    actor->SetVisible(true);

    // The notices come from an animator on the actor's own object.
    auto* own = object->AddComponent<engine::Animator>();
    own->AddLayer("Base", true);
    std::vector<std::string> notices;
    actor->AnimatorMoveEvent().Add(engine::Event<>::Handler::Of([&] { notices.push_back("move"); }));
    actor->AnimatorIKEvent().Add(
        engine::Event<int32_t>::Handler::Of([&](int32_t layer) { notices.push_back("ik" + std::to_string(layer)); }));
    engine::Player::Step(0.016f);
    // "ik0" carries the index of the single layer "Base". The child's animator has a layer too,
    // yet one pair of notices arrives, so the child's are not passed on.
    EXPECT_EQ(notices, (std::vector<std::string>{"move", "ik0"}));
}

TEST_F(EnvTest, TheLoaderSpawnsPreloadedTemplatesThatAreNeverSaved) {
    auto* templ = engine::SceneObject::CreateTemplate("Spark");
    auto* other = engine::SceneObject::CreateTemplate("Spark");
    auto* builtIn = engine::SceneObject::CreateTemplate("Glow");
    YarvGame::LocalResources::Register("Effects/Glow", builtIn);
    DefaultTmlEnv env;
    auto loader = env.CreateResLoader();
    // `loader` is still alive during the comparison, so a different address proves a different
    // object.
    EXPECT_NE(loader, env.CreateResLoader()) << "a new loader for each player";
    loader->Preload(templ);
    loader->Preload(other);
    loader->Preload("Effects/Glow");
    // An empty path is accepted and adds nothing the test has to deal with.
    loader->Preload("");
    EXPECT_EQ(static_cast<DefaultResLoader*>(loader.get())->Find("Spark"), templ) << "the first of a name stays";
    EXPECT_EQ(loader->Generate("Nothing", {}, {}), nullptr);

    auto parent = engine::SceneObject::Create("Parent");
    // glm takes w first, so (1, 0, 0, 0) is the identity rotation.
    auto res = loader->Generate("Spark", glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->ResLoader(), loader.get());
    EXPECT_EQ(res->SceneObject()->transform()->position(), glm::vec3(0, 1, 0));
    EXPECT_TRUE(engine::HasFlag(res->SceneObject()->hideFlags(), engine::HideFlags::DontSave));
    // A template preloaded by path is generated by that whole path, although the object itself is
    // named "Glow".
    auto under = loader->Generate("Effects/Glow", parent->transform());
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->SceneObject()->transform()->parent(), parent->transform());

    EXPECT_FALSE(res->isReleased());
    res->Release();
    EXPECT_TRUE(res->isReleased());
    EXPECT_EQ(res->SceneObject(), nullptr);
    res->Release();  // nothing more
    // Destroys the object behind the resource's back, without Release, so isReleased has to look
    // at the object and not just at a flag.
    engine::DestroyImmediate(under->SceneObject());
    EXPECT_TRUE(under->isReleased()) << "an instance that is gone reads as released";
}

TEST_F(EnvTest, TheProviderFindsTheUiRootsUnderTheBuiltInCanvas) {
    DefaultTrackProvider provider;
    engine::ScopedLogCapture cap;
    EXPECT_EQ(provider.UIEffectRoot(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, DefaultTrackProvider::kUIEffectRootPath));

    engine::SceneObject* templ = YarvGame::UI::BuiltInCanvas::Register();
    ASSERT_NE(templ, nullptr);
    engine::SceneObject* canvas = engine::Instantiate(templ);
    // The lookup goes by object names, so the copy is given a fixed name, and the test builds the
    // panel and node below GUIRoot itself.
    canvas->SetName("UICanvas");
    engine::Transform* guiRoot = canvas->transform()->Find("GUIRoot");
    ASSERT_NE(guiRoot, nullptr) << "the canvas's child tagged GUIRoot is named so";
    EXPECT_EQ(guiRoot->sceneObject()->tag(), "GUIRoot");
    auto* panel = engine::SceneObject::Create("UI_Effects_Panel", guiRoot);
    auto* effects = engine::SceneObject::Create("Node_EffectsParent", panel->transform());
    // The same provider failed before the canvas existed, so this also shows that a miss is not
    // remembered.
    EXPECT_EQ(provider.UIEffectRoot(), effects);
    EXPECT_EQ(provider.UIRoot(), guiRoot->sceneObject());
}

}  // namespace
