#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;
using coretest::Probe;
using coretest::TakeEvents;
using Strings = std::vector<std::string>;

namespace {

class Scenario : public coretest::WorldTest {};

// Destroys its target (deferred) during its Update and records whether the target is still there.
struct Destroyer : Component {
    Handle<SceneObject> target;
    bool foundAfterDestroy = false;
    bool handleAfterDestroy = false;
    void Update() override {
        if (!target) return;
        Destroy(target.Get());
        foundAfterDestroy = SceneObject::Find("target") != nullptr;
        handleAfterDestroy = bool(target);
        target = nullptr;
    }
};

struct WaitsTwoSeconds : Component {
    int64_t resumedOnFrame = -1;
    Routine Wait() {
        co_await WaitSeconds(2.0f);
        resumedOnFrame = Time::frameCount();
    }
};

}  // namespace

TEST_F(Scenario, EngineCoreLifecycleDestroySceneChangeAndRoutine) {
    // Creation hook inside the add call, first-frame hook on the next frame.
    SceneObject* host = SceneObject::Create("host");
    Probe* probe = host->AddComponent<Probe>("p");
    EXPECT_EQ(TakeEvents(), (Strings{"p:Awake", "p:OnEnable"}));
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"p:Start", "p:Update", "p:LateUpdate"}));
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"p:Update", "p:LateUpdate"}));

    // A deferred destroy is still found until the frame ends; its handles read empty after.
    SceneObject* target = SceneObject::Create("target");
    target->AddComponent<Probe>("t");
    Handle<SceneObject> targetHandle(target);
    Handle<Probe> targetProbe(target->GetComponent<Probe>());
    auto* destroyer = SceneObject::Create("destroyer")->AddComponent<Destroyer>();
    destroyer->target = target;
    TakeEvents();
    Frame();
    EXPECT_TRUE(destroyer->foundAfterDestroy);
    EXPECT_TRUE(destroyer->handleAfterDestroy);
    EXPECT_FALSE(targetHandle);
    EXPECT_FALSE(targetProbe);
    EXPECT_TRUE(targetHandle == nullptr);
    EXPECT_EQ(SceneObject::Find("target"), nullptr);
    Strings events = TakeEvents();
    // t started this frame and still ran its Update before the end of the frame took it away.
    EXPECT_EQ(events, (Strings{"t:Start", "p:Update", "t:Update", "p:LateUpdate", "t:LateUpdate", "t:OnDisable",
                               "t:OnDestroy"}));

    // Only objects kept across scene loads survive a scene change.
    SceneObject* kept = SceneObject::Create("kept");
    SceneObject* keptChild = SceneObject::Create("keptChild", kept->transform());
    DontDestroyOnLoad(kept);
    Handle<SceneObject> keptHandle(kept), keptChildHandle(keptChild), hostHandle(host);
    Handle<Probe> probeHandle(probe);
    World::Get().ChangeScene();
    Frame();
    EXPECT_TRUE(keptHandle);
    EXPECT_TRUE(keptChildHandle);
    EXPECT_FALSE(hostHandle);
    EXPECT_FALSE(probeHandle);
    ASSERT_EQ(World::Get().sceneRoots().size(), 1u);
    EXPECT_EQ(World::Get().sceneRoots()[0]->sceneObject(), kept);

    // A routine waiting 2 s at time scale 0.5 with 1/60 s frames resumes on frame 240.
    World::Reset();
    auto* waiter = SceneObject::Create("waiter")->AddComponent<WaitsTwoSeconds>();
    Time::SetTimeScale(0.5f);
    waiter->StartRoutine(waiter->Wait());
    for (int i = 0; i < 300 && waiter->resumedOnFrame < 0; ++i) Frame(1.0f / 60);
    EXPECT_EQ(waiter->resumedOnFrame, 240);
}
