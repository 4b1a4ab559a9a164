/*
 * Checks when component hooks run, in which order, and when they are held back, by stepping frames
 * and comparing the recorded hook names with exact lists. Probes and several local components push
 * strings into one shared event log, and TakeEvents empties it, so a comparison covers only what
 * happened since the previous call; a bare TakeEvents() throws away the noise of setting up. The
 * local components do awkward things from inside their hooks, such as adding, destroying, moving,
 * throwing or resetting, to show that the running pass survives. World, Player and Time are
 * global, so objects, frame systems and the frame count last until a reset.
 */
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/jobs/JobSystem.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;
using coretest::Events;
using coretest::Probe;
using coretest::TakeEvents;
using Strings = std::vector<std::string>;

namespace {

class Lifecycle : public coretest::WorldTest {};

TEST_F(Lifecycle, InactiveObjectWakesOnFirstActivationAndStartsOnTheFrameAfter) {
    SceneObject* o = SceneObject::Create("o");
    o->SetActive(false);
    // Adding to an inactive object wakes nothing: Awake is put off too, not just OnEnable, so the
    // frame below records no event.
    o->AddComponent<Probe>("p");
    Frame();
    EXPECT_TRUE(TakeEvents().empty());
    // Awake and OnEnable run inside SetActive, before it returns. Start waits for the next frame,
    // where it comes ahead of the first Update.
    o->SetActive(true);
    EXPECT_EQ(TakeEvents(), (Strings{"p:Awake", "p:OnEnable"}));
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"p:Start", "p:Update", "p:LateUpdate"}));
    o->SetActive(false);
    EXPECT_EQ(TakeEvents(), (Strings{"p:OnDisable"}));
    // Runs while the object is inactive and must add nothing; a stray Update here would show up in
    // the list compared below.
    Frame();
    o->SetActive(true);
    Frame();
    // Awake and Start happen once in a component's life.
    EXPECT_EQ(TakeEvents(), (Strings{"p:OnEnable", "p:Update", "p:LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentWaitsForStartAndGetsNoFrames) {
    SceneObject* o = SceneObject::Create("o");
    Probe* p = o->AddComponent<Probe>("p");
    // The component was enabled when it was added, so Awake and OnEnable have already run. Its
    // Start stays owed through the disabled frames and is paid on the first frame after enabling.
    p->SetEnabled(false);
    EXPECT_EQ(TakeEvents(), (Strings{"p:Awake", "p:OnEnable", "p:OnDisable"}));
    Frame();
    Frame();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(p->isActiveAndEnabled());
    p->SetEnabled(true);
    EXPECT_TRUE(p->isActiveAndEnabled());
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"p:OnEnable", "p:Start", "p:Update", "p:LateUpdate"}));
    // Toggling within one frame neither duplicates nor loses frames.
    p->SetEnabled(false);
    p->SetEnabled(true);
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"p:OnDisable", "p:OnEnable", "p:Update", "p:LateUpdate"}));
}

TEST_F(Lifecycle, ParentDeactivationReachesChildrenButKeepsTheirOwnFlags) {
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject* child = SceneObject::Create("child", parent->transform());
    SceneObject* grandchild = SceneObject::Create("grandchild", child->transform());
    child->AddComponent<Probe>("c");
    grandchild->AddComponent<Probe>("g");
    TakeEvents();
    // Hooks go from the top down, the child before the grandchild, and run before SetActive
    // returns.
    parent->SetActive(false);
    EXPECT_EQ(TakeEvents(), (Strings{"c:OnDisable", "g:OnDisable"}));
    // activeSelf is the object's own flag, which a parent never writes; activeInHierarchy also
    // takes the ancestors into account.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    // The grandchild is already disabled through its ancestor, so this fires no hook. It only
    // clears the object's own flag, which is why the parent's return enables c and not g.
    grandchild->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(TakeEvents(), (Strings{"c:OnEnable"}));
    EXPECT_FALSE(grandchild->activeInHierarchy());
    // Moving an object under an inactive parent deactivates it.
    SceneObject* sleeper = SceneObject::Create("sleeper");
    sleeper->SetActive(false);
    child->transform()->SetParent(sleeper->transform());
    EXPECT_EQ(TakeEvents(), (Strings{"c:OnDisable"}));
}

struct AddsInAwake : Component {
    Probe* added = nullptr;
    // Runs while the outer AddComponent is still at work, so `added` is set by the time that call
    // returns to the test.
    void Awake() override { added = sceneObject()->AddComponent<Probe>("added"); }
};

struct AddsInUpdate : Component {
    bool done = false;
    void Update() override {
        // Without this guard, every frame would add another pair of probes and the second frame's
        // list would not match.
        if (done) return;
        done = true;
        sceneObject()->AddComponent<Probe>("late");
        SceneObject::Create("made")->AddComponent<Probe>("made");
    }
};

TEST_F(Lifecycle, ComponentsAddedFromHooksFollowTheUsualOrder) {
    auto* a = SceneObject::Create("a")->AddComponent<AddsInAwake>();
    ASSERT_NE(a->added, nullptr);
    EXPECT_EQ(TakeEvents(), (Strings{"added:Awake", "added:OnEnable"}));

    SceneObject::Create("u")->AddComponent<AddsInUpdate>();
    // The probe on "a" is older, so it starts and updates before this Update adds the others. The
    // newcomers miss this frame's LateUpdate as well, since they have not started.
    Frame();
    // Added during Update: woken at once, but no Start or Update until the next frame.
    EXPECT_EQ(TakeEvents(), (Strings{"added:Start", "added:Update", "late:Awake", "late:OnEnable", "made:Awake",
                                     "made:OnEnable", "added:LateUpdate"}));
    // Both owed Starts run before the first Update of the frame, so a component can count on its
    // neighbours having started. Within a phase the order is that of creation.
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"late:Start", "made:Start", "added:Update", "late:Update", "made:Update",
                                     "added:LateUpdate", "late:LateUpdate", "made:LateUpdate"}));
}

// Destroys its victims right away from inside Update, then itself.
struct Killer : Component {
    // Handles to Object can name either a whole scene object or a single component, and the test
    // uses one of each.
    std::vector<Handle<Object>> victims;
    bool killSelf = false;
    void Update() override {
        Events().push_back("killer:Update");
        // OnDisable and OnDestroy run before DestroyImmediate returns, which puts them between the
        // killer's Update and that of the next living component.
        for (auto& v : victims) DestroyImmediate(v.Get());
        victims.clear();
        if (killSelf) {
            DestroyImmediate(sceneObject());
            // Still safe to touch our own members: memory goes at the end of the frame.
            killSelf = false;
        }
    }
};

TEST_F(Lifecycle, DestroyDuringIterationSkipsTheDeadAndKeepsTheRest) {
    auto* killer = SceneObject::Create("killer")->AddComponent<Killer>();
    SceneObject* a = SceneObject::Create("a");
    a->AddComponent<Probe>("a");
    SceneObject* b = SceneObject::Create("b");
    Probe* bp = b->AddComponent<Probe>("b");
    SceneObject* c = SceneObject::Create("c");
    c->AddComponent<Probe>("c");
    Frame();
    TakeEvents();

    // The first victim is the whole object a, the second only the Probe on b. Object b therefore
    // stays, active but without its component.
    killer->victims = {Handle<Object>(a), Handle<Object>(bp)};
    killer->killSelf = true;
    // Taken before the frame because the raw pointer can't be used after it, while the handle can
    // still be asked and reads as empty.
    Handle<Killer> killerHandle(killer);
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"killer:Update", "a:OnDisable", "a:OnDestroy", "b:OnDisable", "b:OnDestroy",
                                     "c:Update", "c:LateUpdate"}));
    EXPECT_FALSE(killerHandle);
    EXPECT_EQ(b->GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(b->activeInHierarchy());
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"c:Update", "c:LateUpdate"}));
    // The killer and a are gone; b, now without its probe, and c are left.
    EXPECT_EQ(World::Get().objectCount(), 2u);
}

// From its OnEnable, destroys a sibling component and a child and moves another child out of the tree.
struct Saboteur : Component {
    Handle<Component> sibling;
    Handle<SceneObject> doomedChild;
    Handle<SceneObject> runaway;
    // Also runs when the component is first attached, before the test has filled the handles. Get
    // then gives null, so `runaway` is checked, and DestroyImmediate has to accept a null
    // argument.
    void OnEnable() override {
        DestroyImmediate(sibling.Get());
        DestroyImmediate(doomedChild.Get());
        if (SceneObject* r = runaway.Get()) r->transform()->SetParent(nullptr);
    }
};

TEST_F(Lifecycle, AnActivationSkipsWhatItsOwnHooksDestroyOrMoveAway) {
    SceneObject* root = SceneObject::Create("root");
    root->AddComponent<Probe>("a");
    auto* saboteur = root->AddComponent<Saboteur>();
    Probe* b = root->AddComponent<Probe>("b");
    std::vector<SceneObject*> children;
    for (const char* name : {"c1", "c2", "c3"}) {
        children.push_back(SceneObject::Create(name, root->transform()));
        children.back()->AddComponent<Probe>(name);
    }
    // Switched off so that the handles can be filled in first; the activation under test is the
    // next one.
    root->SetActive(false);
    TakeEvents();

    saboteur->sibling = b;
    saboteur->doomedChild = children[1];
    saboteur->runaway = children[2];
    // The order is a, then the saboteur, whose hook does the rest. b and c2 were already disabled,
    // so they get OnDestroy without OnDisable. Leaving the inactive-so-far tree enables c3 inside
    // SetParent, ahead of c1, which the activation reaches only after the hook returns.
    root->SetActive(true);
    // The destroyed get no OnEnable, the runaway is enabled once, as a root of its own.
    EXPECT_EQ(TakeEvents(), (Strings{"a:OnEnable", "b:OnDestroy", "c2:OnDestroy", "c3:OnEnable", "c1:OnEnable"}));
    EXPECT_EQ(root->GetComponent<Probe>()->id, "a");
    EXPECT_TRUE(children[0]->activeInHierarchy());
    // Only c1 is left: c2 was destroyed and c3 moved out.
    EXPECT_EQ(root->transform()->childCount(), 1u);

    root->SetActive(false);
    EXPECT_EQ(TakeEvents(), (Strings{"a:OnDisable", "c1:OnDisable"}));
    EXPECT_TRUE(children[2]->activeInHierarchy());
}

// Overrides its activation hooks where AddComponent cannot see them.
class Secretive : public Component {
    // Members of a class are private by default, so these overrides can't be named from outside
    // the type. Virtual calls still reach them, which is how they must be found.
    void Awake() override { Events().push_back("secretive:Awake"); }
    void OnEnable() override { Events().push_back("secretive:OnEnable"); }
    void OnDisable() override { Events().push_back("secretive:OnDisable"); }
};

// Overrides nothing, but its copies are of a type that does.
struct Plain : Component {
    // Only declared here, because the body builds a LoudCopy, which derives from Plain and is not
    // yet complete.
    std::unique_ptr<Component> Clone() const override;
};
struct LoudCopy : Plain {
    explicit LoudCopy(const Plain& from) : Plain(from) {}
    void Awake() override { Events().push_back("copy:Awake"); }
    void OnEnable() override { Events().push_back("copy:OnEnable"); }
    void Update() override { Events().push_back("copy:Update"); }
    void OnDisable() override { Events().push_back("copy:OnDisable"); }
};
// Returns a derived type, so the hooks a copy needs can't be worked out from the type of its
// original.
std::unique_ptr<Component> Plain::Clone() const { return std::make_unique<LoudCopy>(*this); }

TEST_F(Lifecycle, ActivationHooksRunWhereverTheyAreOverridden) {
    SceneObject* hidden = SceneObject::Create("hidden");
    hidden->AddComponent<Secretive>();
    hidden->SetActive(false);
    hidden->SetActive(true);
    EXPECT_EQ(TakeEvents(),
              (Strings{"secretive:Awake", "secretive:OnEnable", "secretive:OnDisable", "secretive:OnEnable"}));

    SceneObject* original = SceneObject::Create("original");
    original->AddComponent<Plain>();
    SceneObject* copy = Instantiate(original);
    // Finding a LoudCopy shows that Instantiate went through Clone. The original overrides no
    // hook, so the events below come from the copy alone.
    ASSERT_NE(copy->GetComponent<LoudCopy>(), nullptr);
    Frame();
    copy->SetActive(false);
    EXPECT_EQ(TakeEvents(), (Strings{"copy:Awake", "copy:OnEnable", "copy:Update", "copy:OnDisable"}));
}

TEST_F(Lifecycle, DeferredDestroyOfAParentTakesChildrenAndIsIdempotent) {
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject* child = SceneObject::Create("child", parent->transform());
    child->AddComponent<Probe>("c");
    Handle<SceneObject> childHandle(child);
    // Only marks the object. The child's handle still resolves until the frame below carries out
    // the destruction.
    Destroy(parent);
    Destroy(parent);
    // Overlaps with the two requests for the parent, which takes this child along anyway. However
    // many requests reach it, OnDestroy must run once.
    Destroy(child->transform());
    EXPECT_TRUE(parent->IsDestroyPending());
    EXPECT_TRUE(childHandle);
    Frame();
    EXPECT_FALSE(childHandle);
    EXPECT_TRUE(World::Get().sceneRoots().empty());
    Strings events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "c:OnDestroy"), 1);
}

struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(Lifecycle, AHookThatThrowsIsLoggedAndTheFrameGoesOn) {
    ScopedLogCapture log;
    // Created before "good", so its exception is thrown first and would cost the probe its Update
    // if it ended the pass.
    SceneObject::Create("bad")->AddComponent<Thrower>();
    SceneObject::Create("good")->AddComponent<Probe>("good");
    TakeEvents();
    Frame();
    Frame();
    EXPECT_EQ(log->Count(LogLevel::Exception), 2u);
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "boom"));
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "'bad'"));
    Strings events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "good:Update"), 2);
}

// An engine error names its kind in the one log line of the boundary it reaches, whether a hook threw it itself or
// it came back from a worker thread through the job it completes; the frame, the other components and the pool go on.
struct JobCompleter : Component {
    JobSystem* pool = nullptr;
    int frame = 0;
    // Atomic because the job's indices may be counted from several threads at once.
    std::atomic<int> ran{0};
    void Update() override {
        const bool failing = ++frame == 1;
        auto h = pool->ScheduleParallelFor(8, 1, [this, failing](int32_t i) {
            // Throws before the count goes up, so the failing frame adds 7 of its 8 indices.
            if (failing && i == 5) throw IOException("disk gone");
            ++ran;
        });
        // The worker's exception comes out here, on the thread running Update, and leaves through
        // the hook. Waiting also keeps `this` valid for the lambda that captured it.
        h.Complete();
    }
};

struct EngineThrower : Component {
    void Update() override { throw FormatException("bad table"); }
};

TEST_F(Lifecycle, AnEngineErrorFromAHookOrAWorkerIsLoggedOnceWithItsKindAndTheFrameGoesOn) {
    // The completer keeps a bare pointer to this local pool, so no frame may run once the test
    // body has returned.
    JobSystem pool(2);
    ScopedLogCapture log;
    auto* completer = SceneObject::Create("jobs")->AddComponent<JobCompleter>();
    completer->pool = &pool;
    SceneObject::Create("bad")->AddComponent<EngineThrower>();
    SceneObject::Create("good")->AddComponent<Probe>("good");
    TakeEvents();
    Frame();
    EXPECT_EQ(log->Count(LogLevel::Exception), 2u);
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "IOException: disk gone"));
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "FormatException: bad table"));
    EXPECT_EQ(completer->ran, 7);  // every other index of the failed job still ran
    log->Clear();
    Frame();
    EXPECT_EQ(log->Count(LogLevel::Exception), 1u);  // only the hook that throws every frame
    // 7 from the failed frame and 8 from this one; a pool damaged by the exception would fall
    // short.
    EXPECT_EQ(completer->ran, 15);
    Strings events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "good:Update"), 2);
}

TEST_F(Lifecycle, AnEngineErrorOfAFrameSystemIsLoggedOnceWithItsKindAndTheNextSystemsRun) {
    coretest::Events().clear();
    // Registered ahead of "after", so the second system's events prove that the exception did not
    // end the list.
    Player::AddFrameSystem("failing", [] { throw InvalidOperationException("no device"); });
    Player::AddFrameSystem("after", [] { coretest::Events().push_back("after"); });
    ScopedLogCapture log;
    Frame();
    Frame();
    EXPECT_EQ(log->Count(LogLevel::Exception), 2u);
    EXPECT_TRUE(
        log->Contains(LogLevel::Exception, "frame system 'failing' threw: InvalidOperationException: no device"));
    EXPECT_EQ(TakeEvents(), (Strings{"after", "after"}));
}

TEST_F(Lifecycle, FixedStepsFollowScaledTime) {
    Player::SetFixedDeltaTime(0.02f);
    auto* p = SceneObject::Create("o")->AddComponent<Probe>("p");
    (void)p;
    auto count = [] {
        Strings e = TakeEvents();
        return std::count(e.begin(), e.end(), "p:FixedUpdate");
    };
    TakeEvents();
    // Sixty frames make 1 s of scaled time, which is 50 steps of 0.02 s. At half scale the same
    // frames make 0.5 s, so 25 steps.
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60);
    EXPECT_EQ(count(), 50);
    Time::SetTimeScale(0.5f);
    for (int i = 0; i < 60; ++i) Frame(1.0f / 60);
    EXPECT_EQ(count(), 25);
    // A stall of 10 s catches up at most maximumDeltaTime of fixed steps.
    Time::SetTimeScale(1.0f);
    // Uncapped, 10 s would need 500 steps of 0.02 s; the bound of 17 allows 0.34 s.
    Frame(10.0f);
    EXPECT_LE(count(), 17);
}

TEST_F(Lifecycle, PauseFocusAndQuitReachAwakeComponentsOnActiveObjects) {
    SceneObject::Create("on")->AddComponent<Probe>("on");
    SceneObject* off = SceneObject::Create("off");
    off->SetActive(false);
    // Added to an inactive object, so it is never woken, and none of the broadcasts below may
    // reach it.
    off->AddComponent<Probe>("off");
    TakeEvents();
    Player::SetPaused(true);
    // Repeats the current state, so it sends nothing: the list holds a single Pause.
    Player::SetPaused(true);
    Player::SetPaused(false);
    Player::SetFocused(false);
    World::Get().BroadcastQuit();
    EXPECT_EQ(TakeEvents(), (Strings{"on:Pause", "on:Resume", "on:Blur", "on:Quit"}));
}

TEST_F(Lifecycle, RunStopsOnQuitAndSendsQuitOnce) {
    struct Quitter : Component {
        int frames = 0;
        void Update() override {
            // Asked for in the middle of the fifth frame, which still counts: Run returns 5 and
            // the frame count agrees. The Quit hook comes after it, as the last event.
            if (++frames == 5) Player::Quit();
        }
    };
    auto* q = SceneObject::Create("q")->AddComponent<Quitter>();
    q->sceneObject()->AddComponent<Probe>("p");
    TakeEvents();
    Player::RunOptions run;
    run.fps = 0;
    EXPECT_EQ(Player::Run(run), 5);
    Strings events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "p:Quit"), 1);
    EXPECT_EQ(events.back(), "p:Quit");
    EXPECT_EQ(Time::frameCount(), 5);
}

TEST_F(Lifecycle, ResetDestroysEverythingWithHooksAndEmptiesHandles) {
    SceneObject* o = SceneObject::Create("o");
    o->AddComponent<Probe>("p");
    Handle<SceneObject> h(o);
    SceneObject* tmpl = SceneObject::CreateTemplate("tmpl");
    tmpl->AddComponent<Probe>("t");
    Handle<SceneObject> th(tmpl);
    Frame();
    TakeEvents();
    World::Reset();
    // The template was never woken, so it gets no OnDestroy either.
    EXPECT_EQ(TakeEvents(), (Strings{"p:OnDisable", "p:OnDestroy"}));
    EXPECT_FALSE(h);
    EXPECT_FALSE(th);
    EXPECT_EQ(World::Get().objectCount(), 0u);
    EXPECT_EQ(Time::frameCount(), 0);
}

TEST_F(Lifecycle, ResetAndStepAreRefusedFromInsideAFrame) {
    struct Meddler : Component {
        void Update() override {
            // Both calls are refused with an error in the log. A reset that went through would
            // empty the handle, and a nested step would push the frame count past 2.
            World::Reset();
            Player::Step(1.0f);
        }
    };
    ScopedLogCapture log;
    SceneObject* o = SceneObject::Create("o");
    o->AddComponent<Meddler>();
    Handle<SceneObject> h(o);
    Frame();
    Frame();
    EXPECT_TRUE(h);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_EQ(log->Count(LogLevel::Error), 4u);  // two refusals in each of two frames
}

TEST_F(Lifecycle, FrameSystemsRunEarlyInOrderAndGoWithAReset) {
    coretest::Events().clear();
    SceneObject::Create("o")->AddComponent<Probe>("p");
    TakeEvents();
    Player::AddFrameSystem("first", [] { coretest::Events().push_back("first"); });
    Player::AddFrameSystem("second", [] {
        coretest::Events().push_back("second");
        // Added while the list runs: it comes last and runs in this same pass.
        Player::AddFrameSystem("third", [] { coretest::Events().push_back("third"); });
        // Replacing itself while running is safe.
        Player::AddFrameSystem("second", [] { coretest::Events().push_back("second'"); });
    });
    // Stands before "third" in the list, since that one is added only during the pass, so "third"
    // running shows that the throw was contained.
    Player::AddFrameSystem("thrower", [] { throw std::runtime_error("system down"); });
    ScopedLogCapture log;
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"first", "second", "third", "p:Start", "p:Update", "p:LateUpdate"}));
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "system down"));
    Player::RemoveFrameSystem("first");
    EXPECT_FALSE(Player::HasFrameSystem("first"));
    // The replacement made during the last pass takes effect now, in the old entry's place ahead
    // of "third". It logs only its own name and adds nothing further.
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"second'", "third", "p:Update", "p:LateUpdate"}));
    World::Reset();
    EXPECT_FALSE(Player::HasFrameSystem("third"));
    TakeEvents();  // the reset's OnDisable/OnDestroy
    // Neither a system nor a component outlived the reset, so this frame must record nothing.
    Frame();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(Lifecycle, MainThreadIsTheOneRunningFrames) {
    EXPECT_TRUE(Player::IsMainThread());
    // Starts out true so that a false afterwards can only have been written by the other thread.
    bool other = true;
    std::thread([&] { other = Player::IsMainThread(); }).join();
    EXPECT_FALSE(other);

    // Making and destroying objects from another thread is refused, not raced.
    ScopedLogCapture log;
    SceneObject* o = SceneObject::Create("o");
    // Both results start non-null, so the nulls checked after the join prove that the refused
    // calls returned them. The five calls on the thread leave one error each.
    SceneObject* made = o;
    Component* added = o->transform();
    std::thread([&] {
        made = SceneObject::Create("off");
        added = o->AddComponent<Probe>("off");
        Destroy(o);
        DestroyImmediate(o);
        EXPECT_EQ(Instantiate(o), nullptr);
    }).join();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(added, nullptr);
    EXPECT_FALSE(o->IsDestroyPending());
    EXPECT_EQ(log->Count(LogLevel::Error), 5u);
}

TEST_F(Lifecycle, ReadsAsAbsentAfterDestroyAcrossHandleTypes) {
    SceneObject* o = SceneObject::Create("o");
    Probe* p = o->AddComponent<Probe>("p");
    Handle<Probe> hp(p);
    // Handles convert to a base type implicitly, while going back down takes Cast, which gives an
    // empty handle when the object is of another type.
    Handle<Component> hc = hp;
    Handle<Object> ho = hc;
    EXPECT_TRUE(ho == hp);
    EXPECT_EQ(hc.Cast<Probe>().Get(), p);
    EXPECT_FALSE(hc.Cast<coretest::Idle>());
    DestroyImmediate(p);
    EXPECT_TRUE(hp == nullptr);
    EXPECT_TRUE(ho == nullptr);
    // A handle whose object is gone compares equal to one that never had an object.
    EXPECT_TRUE(hp == Handle<Object>());
    // A new object in the same slot is not reached by old handles.
    Probe* again = o->AddComponent<Probe>("again");
    EXPECT_EQ(hp.Get(), nullptr);
    EXPECT_EQ(Handle<Probe>(again).Get(), again);
}

}  // namespace
