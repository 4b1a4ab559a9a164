/*
 * Exercises the facade that registers managers by name, the start-up pass that fills the manager
 * slots, and the smaller components around them: the start-up object, the view, the one-second
 * timer and the delayed wake-up. Managers live as components in the scene and the facade maps
 * names to them, so the tests check both sides: what the name returns and where the component
 * sits. An object named "GameManager" has to exist before a manager can be added. Frames are
 * stepped by hand, since start-up, destruction and timers take effect as frames pass.
 */
#include <stdexcept>
#include <typeinfo>

#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "engine/common/Exceptions.h"
#include "host/frame/AppView.h"
#include "host/frame/Main.h"
#include "host/frame/ManagerName.h"
#include "host/frame/TimerManager.h"

using namespace LuaFramework;

using LuaFramework::GameManager;
using LuaFramework::TimerManager;
using namespace frametest;

namespace {

// The number makes separate component types, each with its own `awakened` counter. That matters
// because a manager is looked for in the scene by type before a new one is made.
template <int N>
class SomeManager : public Manager {
public:
    void Awake() override { ++awakened; }
    static inline int awakened = 0;
};

class FacadeTest : public FrameTest {};

}  // namespace

TEST_F(FacadeTest, StartUpRegistersTheTwelveManagersInOrder) {
    EXPECT_EQ(std::vector<std::string>(StartUpCommand::kManagerOrder.begin(), StartUpCommand::kManagerOrder.end()),
              (std::vector<std::string>{"LuaManager", "SceneScheduler", "PanelManager", "TimeManager", "GameManager",
                                        "UserInput", "AudioMgr", "GMEManager", "TMLManager", "BubbleManager",
                                        "DownloadManager", "ABExtensionManager"}));
    // Every slot the frame does not fill itself records when it runs and what is registered by then.
    for (const char* name : StartUpCommand::kManagerOrder) {
        std::string n(name);
        if (n == "TimeManager" || n == "GameManager") continue;
        EXPECT_TRUE(StartUpCommand::Provide(n, [](AppFacade& f, const std::string& slot) {
            // Looking both managers up while a slot is being filled reveals the order. The first
            // three slots run before "TimeManager" and "GameManager" and write no suffix;
            // "UserInput", the sixth, already sees both and writes "UserInput T G".
            const bool timer = f.GetManager<TimerManager>("TimeManager") != nullptr;
            const bool game = f.GetManager<GameManager>("GameManager") != nullptr;
            Journal().push_back(slot + (timer ? " T" : "") + (game ? " G" : ""));
            f.AddManager<SomeManager<0>>(slot);
        }));
    }
    {
        engine::ScopedLogCapture cap;
        // Two kinds of name are refused with an error log: a slot that the frame fills itself, and
        // a name that is not in the order at all.
        EXPECT_FALSE(StartUpCommand::ProvideManager<SomeManager<1>>("GameManager"));
        EXPECT_FALSE(StartUpCommand::ProvideManager<SomeManager<1>>("LoginManager"));
        EXPECT_EQ(cap->Count(engine::LogLevel::Error), 2u);
    }
    engine::SceneObject* root = engine::SceneObject::Create("GameManager");
    AppFacade::Instance().StartUp();
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"LuaManager", "SceneScheduler", "PanelManager", "UserInput T G", "AudioMgr T G",
                                        "GMEManager T G", "TMLManager T G", "BubbleManager T G", "DownloadManager T G",
                                        "ABExtensionManager T G"}));
    EXPECT_NE(AppFacade::Instance().GetManager<TimerManager>(LuaFramework::ManagerName::Timer), nullptr);
    // One type behind several names: the later names adopt the component the first one added.
    EXPECT_EQ(root->GetComponents<SomeManager<0>>().size(), 1u);
    EXPECT_EQ(AppFacade::Instance().GetManager<SomeManager<0>>("AudioMgr"),
              AppFacade::Instance().GetManager<SomeManager<0>>("LuaManager"));
    // A name outside the start-up order was not registered, so the lookup gives null instead of
    // failing.
    EXPECT_EQ(AppFacade::Instance().GetManager<Manager>("BundleManager"), nullptr);

    // A later pass finds every name registered and adds nothing.
    const size_t before = root->componentCount();
    AppFacade::Instance().StartUp();
    EXPECT_EQ(root->componentCount(), before);
}

TEST_F(FacadeTest, AddManagerTwiceReturnsTheFirstAndWrongTypesFail) {
    engine::SceneObject* root = engine::SceneObject::Create("GameManager");
    AppFacade& f = AppFacade::Instance();
    auto* first = f.AddManager<SomeManager<2>>("Two");
    EXPECT_EQ(first->sceneObject(), root);
    EXPECT_EQ(f.AddManager<SomeManager<2>>("Two"), first);
    EXPECT_EQ(root->GetComponents<SomeManager<2>>().size(), 1u);
    EXPECT_EQ(f.GetManager<SomeManager<2>>("Two"), first);
    EXPECT_EQ(f.GetManager<SomeManager<2>>("Absent"), nullptr);
    // A taken name with another type throws on lookup and on adding alike. Null is kept for names
    // that are absent, so a wrong type can't be mistaken for a missing manager.
    EXPECT_THROW(f.GetManager<SomeManager<3>>("Two"), engine::InvalidCastException);
    EXPECT_THROW(f.AddManager<SomeManager<3>>("Two"), engine::InvalidCastException);

    // The plain form keeps a live entry.
    auto* other = root->AddComponent<SomeManager<2>>();
    f.AddManager("Two", other);
    EXPECT_EQ(f.GetManager<SomeManager<2>>("Two"), first);
    // A free name takes the pointer it is given without a search by type, so "Other" yields the
    // second component although `first` has the same type.
    f.AddManager("Other", other);
    EXPECT_EQ(f.GetManager<SomeManager<2>>("Other"), other);
}

TEST_F(FacadeTest, AComponentAlreadyInTheSceneIsAdoptedAndMovedUnderTheGameManager) {
    engine::SceneObject* root = engine::SceneObject::Create("GameManager");
    engine::SceneObject* elsewhere = engine::SceneObject::Create("Elsewhere");
    auto* existing = elsewhere->AddComponent<SomeManager<4>>();
    // The counter is cleared after the component was added, so a value above zero later could come
    // only from a second instance.
    SomeManager<4>::awakened = 0;
    EXPECT_EQ(AppFacade::Instance().AddManager<SomeManager<4>>("Four"), existing);
    EXPECT_EQ(SomeManager<4>::awakened, 0);
    // It is the scene object that moves in the hierarchy. The component stays on its own object,
    // which is why looking for it on the root itself finds nothing.
    EXPECT_EQ(elsewhere->transform()->parent(), root->transform());
    EXPECT_EQ(root->GetComponent<SomeManager<4>>(), nullptr);

    // One already on the GameManager object itself is adopted where it is.
    auto* onRoot = root->AddComponent<SomeManager<5>>();
    EXPECT_EQ(AppFacade::Instance().AddManager<SomeManager<5>>("Five"), onRoot);
    // Adopting a component that sits on the root must not hang the root under itself.
    EXPECT_EQ(root->transform()->parent(), nullptr);
}

TEST_F(FacadeTest, AddManagerWithoutAGameManagerObjectFails) {
    engine::ScopedLogCapture cap;
    EXPECT_THROW(AppFacade::Instance().AddManager<SomeManager<6>>("Six"), engine::InvalidOperationException);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "no GameManager object"));
    // The lookup finds nothing here, and this miss must not be remembered: an object created
    // afterwards has to be found.
    EXPECT_EQ(Facade::AppGameManager(), nullptr);
    // The object found later is used.
    engine::SceneObject* root = engine::SceneObject::Create("GameManager");
    EXPECT_EQ(Facade::AppGameManager(), root);
}

TEST_F(FacadeTest, RemoveManagerDestroysAtTheEndOfTheFrameAndForgetsTheName) {
    engine::SceneObject* root = engine::SceneObject::Create("GameManager");
    auto* m = AppFacade::Instance().AddManager<SomeManager<7>>("Seven");
    engine::Handle<SomeManager<7>> handle(m);
    AppFacade::Instance().RemoveManager("Seven");
    // The name is free at once, while the component lives on until the frame ends. In between the
    // facade returns null although the handle still reports a live object.
    EXPECT_EQ(AppFacade::Instance().GetManager<SomeManager<7>>("Seven"), nullptr);
    EXPECT_TRUE(handle);  // still there until the frame ends
    engine::Player::Step(0.0f);
    EXPECT_FALSE(handle);
    EXPECT_EQ(root->GetComponent<SomeManager<7>>(), nullptr);
    AppFacade::Instance().RemoveManager("Seven");  // absent: nothing

    // A name whose manager was destroyed some other way can be bound again.
    auto* again = AppFacade::Instance().AddManager<SomeManager<7>>("Seven");
    // The component is destroyed behind the facade's back, so its name still has an entry. The
    // next add must notice that the entry is dead and create a new manager instead of returning
    // it.
    engine::DestroyImmediate(again);
    auto* third = AppFacade::Instance().AddManager<SomeManager<7>>("Seven");
    // Comparing with `again` would prove nothing, since the memory of a destroyed object may be
    // given to the new one.
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(AppFacade::Instance().GetManager<SomeManager<7>>("Seven"), third);
}

TEST_F(FacadeTest, CreateGameManagerObjStartsTheFacadeOneFrameLaterThenAtOnce) {
    // This probe answers "StartUp" in place of the pass that builds the managers, so the journal
    // shows when the message is sent and with what content.
    AppFacade::Instance().RegisterCommand("StartUp", [] {
        struct Probe : ControllerCommand {
            void Execute(const IMessage& m) override { Journal().push_back("startup:" + m.ToString()); }
        };
        return std::unique_ptr<ICommand>(std::make_unique<Probe>());
    });
    LuaFramework::Main::CreateGameManagerObj();
    engine::SceneObject* root = engine::SceneObject::Find("GameManager");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->GetComponent<LuaFramework::Main>(), nullptr);
    EXPECT_TRUE(Journal().empty());
    engine::Player::Step(0.0f);
    EXPECT_EQ(Journal(), std::vector<std::string>{"startup:Notification Name: StartUp\nBody:null\nType:null"});

    // The object is already there, so the message goes out inside this call without a step, and no
    // second Main component is added.
    LuaFramework::Main::CreateGameManagerObj();
    EXPECT_EQ(Journal().size(), 2u);
    EXPECT_EQ(engine::World::Get().FindObjectsOfType<LuaFramework::Main>().size(), 1u);
}

TEST_F(FacadeTest, TheFrameComesUpAsTheStartUpControllerBuildsIt) {
    // Both providers have to be in place before the objects are made: the module one before the
    // game manager exists, the Lua one before the start-up pass runs.
    GameManager::ProvideModule("CameraModule", [] { return std::make_shared<RecordingModule>("cam"); });
    StartUpCommand::ProvideManager<FakeLuaManager>("LuaManager");
    // Start-up puts an AppView on the object of this name; the view is fetched from it below.
    engine::SceneObject::Create("GlobalGenerator");

    LuaFramework::Main::CreateGameManagerObj();
    // The game manager is registered by hand ahead of the start-up pass. The pass finds the name
    // taken and keeps this instance, so `gm` remains the registered one after the two frames.
    auto* gm = AppFacade::Instance().AddManager<GameManager>("GameManager");
    gm->Init();
    engine::Player::Step(1.0f / 60.0f);  // StartUp runs, then InitAsync's frame is over
    engine::Player::Step(1.0f / 60.0f);
    EXPECT_EQ(AppFacade::Instance().GetManager<GameManager>("GameManager"), gm);
    EXPECT_NE(AppFacade::Instance().GetManager<FakeLuaManager>("LuaManager"), nullptr);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "lua.InitStart"), 1);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "cam.start"), 1);

    auto* view = engine::SceneObject::Find("GlobalGenerator")->GetComponent<AppView>();
    ASSERT_NE(view, nullptr);
    AppFacade::Instance().SendMessageCommand("UpdateProgress", std::string("42%"));
    EXPECT_EQ(view->message, "42%");
    AppFacade::Instance().SendMessageCommand("UpdateMessage", std::string("unpacking"));
    EXPECT_EQ(view->message, "unpacking");

    // A view that goes away hears nothing more and leaves nothing dangling.
    engine::DestroyImmediate(view->sceneObject());
    engine::Player::Step(0.0f);
    AppFacade::Instance().SendMessageCommand("UpdateMessage", std::string("after"));
}

namespace {

struct CountingTarget : LuaFramework::ITimerBehaviour {
    void TimerUpdate() override { ++runs; }
    int runs = 0;
};

}  // namespace

TEST_F(FacadeTest, TimerManagerRunsItsEventsEverySecond) {
    engine::SceneObject::Create("GameManager");
    auto* timers = AppFacade::Instance().AddManager<TimerManager>("TimeManager");
    auto a = std::make_shared<CountingTarget>();
    auto b = std::make_shared<CountingTarget>();
    auto infoA = std::make_shared<LuaFramework::TimerInfo>("A", a);
    auto infoB = std::make_shared<LuaFramework::TimerInfo>("B", b);
    timers->AddTimerEvent(infoA);
    // Adding the same entry again changes nothing: three adds leave two objects. Without this `a`
    // would run twice per interval.
    timers->AddTimerEvent(infoA);
    timers->AddTimerEvent(infoB);
    EXPECT_EQ(timers->objects.size(), 2u);

    engine::Player::Step(0.0f);  // first frame: interval 1, a run at once
    EXPECT_EQ(timers->Interval(), 1.0f);
    EXPECT_EQ(a->runs, 1);
    // Ten steps of 0.1 make up the one-second interval, so each target gets its second run. `tick`
    // on the entry counts along with the runs.
    for (int i = 0; i < 10; ++i) engine::Player::Step(0.1f);
    EXPECT_EQ(a->runs, 2);
    EXPECT_EQ(infoA->tick, 2);

    // Stopping and removing both prevent the next run, but a stopped entry stays in the list and
    // can be resumed, while a removed one is taken out once the walk is over. After this Run the
    // list therefore holds A alone.
    timers->StopTimerEvent(infoA);
    timers->RemoveTimerEvent(infoB);
    timers->Run();
    EXPECT_EQ(a->runs, 2);
    EXPECT_EQ(b->runs, 2);
    EXPECT_EQ(timers->objects.size(), 1u);  // B dropped after the walk
    timers->ResumeTimerEvent(infoA);
    timers->Run();
    EXPECT_EQ(a->runs, 3);

    timers->StopTimer();
    // Two seconds pass, twice the interval, and no run is added because the timer itself is
    // stopped.
    for (int i = 0; i < 20; ++i) engine::Player::Step(0.1f);
    EXPECT_EQ(a->runs, 3);

    engine::ScopedLogCapture cap;
    // An interval this short is refused with an error, and the immediate run that normally comes
    // with starting the timer does not happen either.
    timers->StartTimer(0.000001f);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "too small"));
    EXPECT_EQ(a->runs, 3);
    // Starting runs the events at once, which gives run 4; five steps of 0.1 then fill the half
    // second and give run 5.
    timers->StartTimer(0.5f);
    EXPECT_EQ(a->runs, 4);
    for (int i = 0; i < 5; ++i) engine::Player::Step(0.1f);
    EXPECT_EQ(a->runs, 5);
}

TEST_F(FacadeTest, LazyMainWakesItsObjectsAfterTwoSeconds) {
    engine::SceneObject* skill = engine::SceneObject::Create("Skill");
    engine::SceneObject* game = engine::SceneObject::Create("Game");
    skill->SetActive(false);
    game->SetActive(false);
    auto* lazy = engine::SceneObject::Create("Lazy")->AddComponent<LuaFramework::LazyMain>();
    lazy->skillObj = skill;
    lazy->gameManager = game;
    // Nineteen steps make 1.9 seconds, just short of the two-second delay. The three steps after
    // the check reach 2.2, which leaves room for rounding in the summed frame times.
    for (int i = 0; i < 19; ++i) engine::Player::Step(0.1f);
    EXPECT_FALSE(skill->activeSelf());
    for (int i = 0; i < 3; ++i) engine::Player::Step(0.1f);
    EXPECT_TRUE(skill->activeSelf());
    EXPECT_TRUE(game->activeSelf());
}
