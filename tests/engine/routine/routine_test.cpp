/*
 * Exercises routines, coroutines that belong to a component and are resumed by the scheduler once
 * per frame. Most tests start one or more on a host, step frames, and compare the shared event
 * list that Note fills and TakeEvents empties. Trackers inside the routine frames add an event
 * when a frame is destroyed, which makes early stops visible as well as normal ends. Frame numbers
 * written into the events pin down the exact pass in which a wait is over, so the number of frames
 * stepped before a start matters.
 */
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;
using coretest::Events;
using coretest::TakeEvents;
using Strings = std::vector<std::string>;

namespace {

class Routines : public coretest::WorldTest {};

// Made before any routine runs, so it goes after the scheduler's own statics at exit, as a loader held by an
// installed module does; its stop must find the scheduler still there (ASan reports the exit otherwise).
struct HostGoneAtExit {
    ~HostGoneAtExit() { RoutineScheduler::StopHost(this); }
} hostGoneAtExit;

// Components, routine bodies and trackers write to the same list, which is what lets a test
// compare their order with one another.
void Note(const std::string& what) { Events().push_back(what); }

// Writes "<tag>:gone" when the routine frame holding it is destroyed.
struct Tracker {
    std::string tag;
    explicit Tracker(std::string t) : tag(std::move(t)) {}
    // A moved-from string has an unspecified value, so it is cleared explicitly; otherwise the
    // source could write a second ":gone" for the same tag.
    Tracker(Tracker&& other) noexcept : tag(std::move(other.tag)) { other.tag.clear(); }
    ~Tracker() {
        if (!tag.empty()) Note(tag + ":gone");
    }
};

// A host that also marks where Update and LateUpdate fall.
struct Host : Component {
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
};

Host* MakeHost(const char* name = "host") { return SceneObject::Create(name)->AddComponent<Host>(); }

// The tag is taken by value because a coroutine copies its parameters into its frame; a reference
// to the caller's temporary would dangle after the first wait. The tracker is destroyed after the
// last note, so "r" gives r:0, r:1, r:2, r:gone.
Routine Steps(std::string tag) {
    Tracker t(tag);
    Note(tag + ":0");
    co_await NextFrame();
    Note(tag + ":1");
    co_await NextFrame();
    Note(tag + ":2");
}

TEST_F(Routines, RunAtOnceThenOncePerFrameBetweenUpdateAndLateUpdate) {
    Host* host = MakeHost();
    RoutineHandle h = host->StartRoutine(Steps("r"));
    // StartRoutine runs the body up to its first wait before it returns, so r:0 is there without a
    // frame.
    EXPECT_EQ(TakeEvents(), (Strings{"r:0"}));
    EXPECT_TRUE(h.IsRunning());
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"Update", "r:1", "LateUpdate"}));
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"Update", "r:2", "r:gone", "LateUpdate"}));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

struct StartsInUpdate : Component {
    RoutineHandle started;
    void Update() override {
        // The empty handle becomes true with the first start, so the second Update does not start
        // another routine.
        if (!started) started = StartRoutine(Steps("u"));
    }
};

// The routine pass comes after Update, so a routine started in Update could be resumed in the same
// frame. It must not be: frame 1 gives only u:0 and frame 2 gives u:1.
TEST_F(Routines, StartedDuringAFrameNextResumesOnTheFollowingFrame) {
    SceneObject::Create("s")->AddComponent<StartsInUpdate>();
    Frame();
    Frame();
    EXPECT_EQ(TakeEvents(), (Strings{"u:0", "u:1"}));
}

// The two waits run one after the other, so the real wait starts counting in the frame in which
// the scaled one ends.
Routine Timed(float scaled, float real) {
    co_await WaitSeconds(scaled);
    Note("scaled@" + std::to_string(Time::frameCount()));
    co_await WaitRealSeconds(real);
    Note("real@" + std::to_string(Time::frameCount()));
}

TEST_F(Routines, ScaledAndRealWaitsCountTheirOwnClock) {
    Host* host = MakeHost();
    Time::SetTimeScale(2.0f);
    host->StartRoutine(Timed(1.0f, 0.5f));
    // The two waits need 20 frames together; the other ten would show a note that came late or
    // twice.
    for (int i = 0; i < 30; ++i) Frame(0.05f);
    Strings e = TakeEvents();
    e.erase(std::remove_if(e.begin(), e.end(), [](auto& s) { return s == "Update" || s == "LateUpdate"; }), e.end());
    // 1 s scaled at x2 is 10 frames of 0.05 s; then 0.5 s real is 10 more, whatever the scale.
    EXPECT_EQ(e, (Strings{"scaled@10", "real@20"}));

    // Time scale 0 holds a scaled wait but not a real one.
    Time::SetTimeScale(0.0f);
    host->StartRoutine(Timed(0.1f, 0.0f));
    // These frames add up to 5 s of unscaled time, fifty times the 0.1 s asked for, yet the scaled
    // clock stands still and the first note is never reached.
    for (int i = 0; i < 100; ++i) Frame(0.05f);
    e = TakeEvents();
    EXPECT_EQ(std::count_if(e.begin(), e.end(), [](auto& s) { return s.rfind("scaled@", 0) == 0; }), 0);
}

TEST_F(Routines, WaitUntilAndWhileAskOncePerFrame) {
    Host* host = MakeHost();
    auto flag = std::make_shared<bool>(false);
    auto asked = std::make_shared<int>(0);
    // The shared state is passed as parameters and not captured. Captures live in the lambda
    // object, a temporary that is gone after this statement, while parameters are copied into the
    // routine's frame and last as long as it does.
    host->StartRoutine([](std::shared_ptr<bool> f, std::shared_ptr<int> n) -> Routine {
        auto set = [f, n] {
            ++*n;
            return *f;
        };
        co_await WaitUntil(set);
        Note("until");
        auto stillSet = [f] { return *f; };
        co_await WaitWhile(stillSet);
        Note("while");
        // Captures without destructors may go straight in.
        bool* raw = f.get();
        co_await WaitUntil([raw] { return *raw; });
        Note("raw");
    }(flag, asked));
    Frame();
    Frame();
    Frame();
    // Three frames give exactly three questions: starting the routine does not ask, and no frame
    // asks twice.
    EXPECT_EQ(*asked, 3);
    *flag = true;
    // The first of these frames ends WaitUntil. WaitWhile then holds for as long as the flag stays
    // true, so "while" is not written until the flag has been cleared below.
    Frame();
    Frame();
    *flag = false;
    // With the flag false WaitWhile ends, and the last WaitUntil begins to wait for the flag to
    // become true once more.
    Frame();
    Frame();
    *flag = true;
    Frame();
    Strings e = TakeEvents();
    e.erase(std::remove_if(e.begin(), e.end(), [](auto& s) { return s == "Update" || s == "LateUpdate"; }), e.end());
    EXPECT_EQ(e, (Strings{"until", "while", "raw"}));
}

// Waits the given number of frames, notes the frame it ended in, and then writes ":gone" as its
// tracker is destroyed. With 0 frames the loop never waits and the body runs through in one go.
Routine Child(std::string tag, int frames) {
    Tracker t(tag);
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    Note(tag + ":done@" + std::to_string(Time::frameCount()));
}

// Covers both kinds of waiting for a routine: a nested one that is created right here, and one
// that already runs on another host and is known only by its handle.
Routine Parent(RoutineHandle other) {
    co_await Child("child", 2);
    Note("after child@" + std::to_string(Time::frameCount()));
    co_await other;
    Note("after other@" + std::to_string(Time::frameCount()));
}

// Takes the collected events and drops the Update and LateUpdate marks of the hosts, leaving only
// what the routines wrote.
Strings RoutineEvents() {
    Strings e = TakeEvents();
    e.erase(std::remove_if(e.begin(), e.end(), [](auto& s) { return s == "Update" || s == "LateUpdate"; }), e.end());
    return e;
}

TEST_F(Routines, AwaitingNestedAndOtherRoutines) {
    Host* a = MakeHost("a");
    Host* b = MakeHost("b");
    // Both countdowns start at frame 0: the child's two waits end in frame 2, and the five waits
    // of the other routine end in frame 5, while Parent is already waiting on it.
    RoutineHandle other = b->StartRoutine(Child("other", 5));
    a->StartRoutine(Parent(other));
    for (int i = 0; i < 8; ++i) Frame();
    // A waiter goes on in the pass in which its target ends, though the nested child was started after it.
    EXPECT_EQ(RoutineEvents(),
              (Strings{"child:done@2", "child:gone", "after child@2", "other:done@5", "other:gone", "after other@5"}));
}

// Depth 2 makes four routines: levels 2, 1 and 0, each waiting on the next, and a Child at the
// bottom. The notes come from the inside out, level 0 first, as each wait is released.
Routine Nest(std::string tag, int depth, int frames) {
    if (depth == 0) {
        co_await Child(tag, frames);
    } else {
        co_await Nest(tag, depth - 1, frames);
    }
    Note(tag + ":level " + std::to_string(depth) + "@" + std::to_string(Time::frameCount()));
}

TEST_F(Routines, AChainOfNestedRoutinesUnwindsInThePassItsInnermostEnds) {
    struct Case {
        const char* what;
        int frames;
        Strings events;
    };
    for (const Case& c : {
             // Never waiting: the whole chain runs inside StartRoutine, without a frame.
             Case{"no wait", 0, {"n:done@0", "n:gone", "n:level 0@0", "n:level 1@0", "n:level 2@0"}},
             Case{"two frames", 2, {"n:done@2", "n:gone", "n:level 0@2", "n:level 1@2", "n:level 2@2"}},
         }) {
        SCOPED_TRACE(c.what);
        engine::World::Reset();
        Host* host = MakeHost();
        RoutineHandle h = host->StartRoutine(Nest("n", 2, c.frames));
        // With 0 frames this loop does not step at all, so the expected events can only have come
        // from within StartRoutine.
        for (int i = 0; i < c.frames; ++i) Frame();
        EXPECT_EQ(RoutineEvents(), c.events);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
    }
}

TEST_F(Routines, AWaiterStartedBeforeItsTargetStillGoesOnInThePassTheTargetEnds) {
    Host* host = MakeHost();
    // The waiter is started before its target exists, so it shares a handle that is filled in
    // afterwards.
    auto target = std::make_shared<RoutineHandle>();
    host->StartRoutine([](std::shared_ptr<RoutineHandle> t) -> Routine {
        // This wait gives the test time to store the target's handle; without it the routine would
        // await a handle that is still empty.
        co_await NextFrame();
        co_await *t;
        Note("waiter@" + std::to_string(Time::frameCount()));
    }(target));
    *target = host->StartRoutine(Child("target", 3));
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(RoutineEvents(), (Strings{"target:done@3", "target:gone", "waiter@3"}));

    // A routine that has already ended is no wait at all.
    host->StartRoutine([](std::shared_ptr<RoutineHandle> t) -> Routine {
        // The target ended in frame 3 and four frames have been stepped. The note carries frame 4
        // and is there as soon as StartRoutine returns, with no further frame.
        co_await *t;
        Note("late waiter@" + std::to_string(Time::frameCount()));
    }(target));
    EXPECT_EQ(RoutineEvents(), (Strings{"late waiter@4"}));
}

// Ends when a test sets the flag. Progress is not overridden, so the check below reads the value
// the base class gives for an unfinished operation.
struct Operation : IAsyncOperation {
    bool done = false;
    bool IsDone() const override { return done; }
};

TEST_F(Routines, AwaitingAnAsyncOperationKeepsASharedOneAlive) {
    Host* host = MakeHost();
    auto op = std::make_shared<Operation>();
    std::weak_ptr<Operation> weak = op;
    host->StartRoutine([](std::shared_ptr<Operation> o) -> Routine {
        co_await o;
        Note("loaded");
    }(op));
    Operation plain;
    host->StartRoutine([](const Operation* o) -> Routine {
        // Awaited by reference, so nothing keeps this operation alive for the routine; it has to
        // outlive the wait, which the local in the test does.
        co_await *o;
        Note("plain");
    }(&plain));
    Operation* raw = op.get();
    // From here on only the routine holds the operation. The raw pointer below stays usable just
    // because of that, and the weak pointer expires once the routine has ended and its frame is
    // gone.
    op.reset();
    Frame();
    EXPECT_FALSE(weak.expired());
    EXPECT_FLOAT_EQ(raw->Progress(), 0.0f);
    raw->done = true;
    plain.done = true;
    Frame();
    Frame();
    Strings e = TakeEvents();
    EXPECT_EQ(std::count(e.begin(), e.end(), "loaded"), 1);
    EXPECT_EQ(std::count(e.begin(), e.end(), "plain"), 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Routines, StopWithTheirHostWhenDestroyedOrDeactivatedButNotWhenDisabled) {
    Host* host = MakeHost();
    RoutineHandle h = host->StartRoutine(Child("destroyed", 100));
    Host* watcher = MakeHost("watcher");
    // Shows that a wait on another routine also ends when the target is stopped along with its
    // host, not only when it runs to its end.
    watcher->StartRoutine([](RoutineHandle target) -> Routine {
        co_await target;
        Note("watcher saw the end");
    }(h));
    Frame();
    Destroy(host->sceneObject());
    EXPECT_TRUE(h.IsRunning());  // until the end of the frame
    Frame();
    EXPECT_FALSE(h.IsRunning());
    Frame();
    Strings e = TakeEvents();
    EXPECT_EQ(std::count(e.begin(), e.end(), "destroyed:gone"), 1);
    EXPECT_EQ(std::count(e.begin(), e.end(), "watcher saw the end"), 1);

    Host* sleeper = MakeHost("sleeper");
    RoutineHandle s = sleeper->StartRoutine(Child("deactivated", 100));
    SceneObject* parent = SceneObject::Create("parent");
    // The sleeper is deactivated through its parent, so being inactive by way of the hierarchy has
    // to stop its routines too. Activating the parent again does not bring them back.
    sleeper->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    EXPECT_FALSE(s.IsRunning());
    parent->SetActive(true);
    Frame();
    EXPECT_FALSE(s.IsRunning());

    RoutineHandle d = sleeper->StartRoutine(Child("disabled", 2));
    // Disabling the component leaves its routine running. Four frames have passed by now, so a
    // wait of two frames ends in frame 6, as checked below.
    sleeper->SetEnabled(false);
    Frame();
    Frame();
    e = TakeEvents();
    EXPECT_EQ(std::count(e.begin(), e.end(), "deactivated:gone"), 1);
    EXPECT_EQ(std::count(e.begin(), e.end(), "disabled:done@6"), 1);
    EXPECT_FALSE(d.IsRunning());
}

TEST_F(Routines, TransformsHostRoutinesToo) {
    SceneObject* a = SceneObject::Create("a");
    RoutineHandle ha = a->transform()->StartRoutine(Child("a", 100));
    SceneObject* b = SceneObject::Create("b");
    RoutineHandle hb = b->transform()->StartRoutine(Child("b", 100));
    b->SetActive(false);
    EXPECT_FALSE(hb.IsRunning());
    EXPECT_TRUE(ha.IsRunning());
    // Unlike Destroy, which lets routines run until the end of the frame, this ends the routine
    // before the call returns.
    DestroyImmediate(a);
    EXPECT_FALSE(ha.IsRunning());
}

TEST_F(Routines, StartOnAnUnfitHostIsRefusedAndDropsTheRoutine) {
    ScopedLogCapture log;
    SceneObject* off = SceneObject::Create("off");
    off->SetActive(false);
    Host* inactive = off->AddComponent<Host>();
    EXPECT_FALSE(inactive->StartRoutine(Child("inactive", 1)));
    SceneObject* tmpl = SceneObject::CreateTemplate("tmpl");
    Host* onTemplate = tmpl->AddComponent<Host>();
    EXPECT_FALSE(onTemplate->StartRoutine(Child("template", 1)));
    // A host destroyed within this frame: its memory is still there, its routines are refused.
    struct SelfDestroyer : Component {
        bool refused = false;
        void Update() override {
            DestroyImmediate(this);
            refused = !StartRoutine(Child("dead", 1));
        }
    };
    auto* self = SceneObject::Create("self")->AddComponent<SelfDestroyer>();
    // The raw pointer must not be followed once the frame has removed the component, so the handle
    // is used to ask whether it still exists.
    Handle<SelfDestroyer> selfHandle(self);
    Frame();
    EXPECT_FALSE(selfHandle);
    // One error for each refusal: the inactive object, the template, and the component that
    // destroyed itself in Update.
    EXPECT_EQ(log->Count(LogLevel::Error), 3u);
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
    // Never started, so no body ran and no local was made.
    Strings e = TakeEvents();
    for (auto& s : e) EXPECT_EQ(s.find(":gone"), std::string::npos) << s;
}

TEST_F(Routines, StoppedByHandleFromOutsideOrFromInside) {
    Host* host = MakeHost();
    RoutineHandle a = host->StartRoutine(Child("a", 100));
    RoutineHandle b = host->StartRoutine(Child("b", 100));
    // Stopping from outside destroys the suspended frame at once, so a:gone is written without
    // another frame.
    a.Stop();
    EXPECT_EQ(TakeEvents(), (Strings{"a:gone"}));
    EXPECT_FALSE(a.IsRunning());
    a.Stop();  // again: nothing
    host->StopAllRoutines();
    EXPECT_EQ(TakeEvents(), (Strings{"b:gone"}));
    EXPECT_FALSE(b.IsRunning());

    auto self = std::make_shared<RoutineHandle>();
    *self = host->StartRoutine([](std::shared_ptr<RoutineHandle> me) -> Routine {
        Tracker t("self");
        co_await NextFrame();
        // A running body cannot have its frame destroyed beneath it, so this stop takes effect at
        // the next wait: the following note is still written, then the frame goes, and "never" is
        // not reached.
        me->Stop();
        Note("still runs to its next wait");
        co_await NextFrame();
        Note("never");
    }(self));
    Frame();
    Frame();
    Strings e = TakeEvents();
    e.erase(std::remove_if(e.begin(), e.end(), [](auto& s) { return s == "Update" || s == "LateUpdate"; }), e.end());
    EXPECT_EQ(e, (Strings{"still runs to its next wait", "self:gone"}));
    EXPECT_FALSE(self->IsRunning());
}

TEST_F(Routines, AnExceptionEndsOnlyItsRoutine) {
    ScopedLogCapture log;
    Host* host = MakeHost();
    // Throws on its first resumption, in frame 1. Its frame is still destroyed properly, as the
    // single thrower:gone shows, and the other routine on the same host goes on to finish in frame
    // 3.
    host->StartRoutine([]() -> Routine {
        Tracker t("thrower");
        co_await NextFrame();
        throw std::runtime_error("routine failed");
    }());
    RoutineHandle ok = host->StartRoutine(Child("ok", 3));
    Frame();
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "routine failed"));
    EXPECT_TRUE(ok.IsRunning());
    Frame();
    Frame();
    Strings e = TakeEvents();
    EXPECT_EQ(std::count(e.begin(), e.end(), "thrower:gone"), 1);
    EXPECT_EQ(std::count(e.begin(), e.end(), "ok:done@3"), 1);
}

TEST_F(Routines, AnEngineErrorEndsOnlyItsRoutineAndIsLoggedOnceWithItsKind) {
    ScopedLogCapture log;
    Host* host = MakeHost();
    host->StartRoutine([]() -> Routine {
        co_await NextFrame();
        throw ArgumentOutOfRangeException("slot 9");
    }());
    RoutineHandle ok = host->StartRoutine(Child("ok", 4));
    Frame();
    Frame();
    Frame();
    // Thrown in frame 1 and counted after frame 3, so the two further frames show that the failed
    // routine is not resumed or reported again.
    EXPECT_EQ(log->Count(LogLevel::Exception), 1u);
    EXPECT_TRUE(log->Contains(LogLevel::Exception, "ArgumentOutOfRangeException: slot 9"));
    EXPECT_TRUE(ok.IsRunning());
    Frame();
    Strings e = TakeEvents();
    EXPECT_EQ(std::count(e.begin(), e.end(), "ok:done@4"), 1);
}

TEST_F(Routines, WorldResetEndsEveryRoutine) {
    Host* host = MakeHost();
    RoutineHandle h = host->StartRoutine(Child("r", 100));
    World::Reset();
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
    // The frame is destroyed during the reset itself, with no frame stepped, so its tracker has
    // already written its event.
    EXPECT_EQ(TakeEvents(), (Strings{"r:gone"}));
}

}  // namespace
