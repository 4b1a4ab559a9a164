/*
 * Gives battle scripts pooled effects and timelines under scene roots that are looked up lazily
 * and cached in one static set of handles. A play by name takes an instance from CreateTimeline,
 * configures it in PlayByName, then starts it in InitAndPlayYarvTimeline; the player's Stopped
 * event carries it back to the pool. Effects take a shorter path, where PoolCtrl holds the release
 * function and may start a timer. Pause and stop requests are broadcast through two static events,
 * so no list of running players is kept here. The Lua binding at the end supplies the defaults for
 * omitted arguments.
 */
#include "actor/battle/BattleEngine.h"

#include <memory>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "assets/pool/PoolCtrl.h"
#include "assets/pool/PoolModule.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/ResourceModule.h"
#include "engine/common/Exceptions.h"
#include "engine/common/ScopeGuard.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/RectTransform.h"
#include "host/lua/LuaManager.h"
#include "timeline/markers/TimelineSegmentCtrl.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "ui/root/UIManager.h"

namespace YarvGame::Battle {

namespace {

using engine::SceneObject;
using Ctrl = BattleEngine::Ctrl;

// Handles rather than raw pointers, because a scene object can be destroyed while this cache lives
// on. An emptied handle makes the next getter look the root up again.
struct Roots {
    engine::Handle<SceneObject> actor, effect, skill, publicPrefab, ui;
};
// The function-local static is built on first use, so it does not depend on the order in which
// other statics are initialised. It is returned by reference because the getters fill the slots in
// place and ResetStatics overwrites the whole set.
Roots& roots() {
    static Roots r;
    return r;
}

// Found by name or made and kept across scene loads; one found in an ordinary scene is used all the same,
// with an error on every access.
SceneObject* PersistentRoot(const std::string& name, engine::Handle<SceneObject>& cache) {
    // The search by name runs only while the handle is empty, so later calls skip it. Only a root
    // created here is marked to survive scene loads; one that was found keeps whatever setting it
    // had.
    if (!cache) {
        SceneObject* found = SceneObject::Find(name);
        if (!found) {
            found = SceneObject::Create(name);
            engine::DontDestroyOnLoad(found);
        }
        cache = engine::Handle<SceneObject>(found);
    }
    SceneObject* root = cache.Get();
    // The flag is read from the topmost ancestor, not from the root itself, so a root nested under
    // another object is judged by the object at the top of its hierarchy.
    const SceneObject* top = root->transform()->root()->sceneObject();
    if (!top->keptAcrossLoads()) engine::Log::Error(root->name() + "可以被销毁，这是不被允许的！");
    return root;
}

// Returns the instance to its pool while the pool lives.
std::function<bool(SceneObject*)> BackToPool(SceneObjectPool* pool) {
    // The lambda holds the pool as a raw pointer, and this weak token tells whether that pointer
    // may still be used. Once the token has expired, the && stops before UnSpawn and the result is
    // false, so a late release never touches a dead pool.
    std::weak_ptr<const void> alive = ScriptLifeToken(pool);
    return [pool, alive](SceneObject* instance) { return !alive.expired() && pool->UnSpawn(instance); };
}

// With doSetup both values go to Setup as they are, null included. Without it a null argument
// leaves the player's field alone: owner A with a null target sets ownerActor to A and keeps the
// targetActor already there.
void SetOwnerAndTarget(Ctrl* ctrl, SceneObject* owner, SceneObject* target, bool doSetup) {
    if (doSetup) {
        ctrl->Setup(owner, target, nullptr);
        return;
    }
    if (owner) ctrl->ownerActor = engine::Handle<SceneObject>(owner);
    if (target) ctrl->targetActor = engine::Handle<SceneObject>(target);
}

}  // namespace

SceneObject* BattleEngine::GetActorRoot() { return PersistentRoot("ActorRoot", roots().actor); }
// Besides being the default pool parent for effects, this root supplies the spawn position when
// CreateEffect gets no node.
SceneObject* BattleEngine::GetPSRoot() { return PersistentRoot("ParticleSystemRoot", roots().effect); }
SceneObject* BattleEngine::GetSkillRoot() { return PersistentRoot("SkillRoot", roots().skill); }
// The name is used both for the search and for the creation. Changing PublicPrefabRootName after
// the root is cached has no effect until the handle empties or ResetStatics runs.
SceneObject* BattleEngine::GetPublicPrefabRoot() { return PersistentRoot(PublicPrefabRootName, roots().publicPrefab); }

SceneObject* BattleEngine::GetUIRoot() {
    engine::Handle<SceneObject>& cache = roots().ui;
    // A cached root is returned before the canvas is looked at, so the exception below can only
    // occur while the handle is empty.
    if (cache) return cache.Get();
    SceneObject* canvas = UIManager::UICanvasObj();
    if (!canvas) throw engine::InvalidOperationException("BattleEngine.GetUIRoot: the UI canvas does not exist");
    // Only direct children of the canvas are examined, and the first one with the name wins. An
    // object called UIRoot elsewhere in the scene is not picked up, unlike in PersistentRoot.
    engine::Transform* child = nullptr;
    for (size_t i = 0; i < canvas->transform()->childCount() && !child; ++i) {
        engine::Transform* t = canvas->transform()->GetChild(i);
        if (t->sceneObject()->name() == "UIRoot") child = t;
    }
    SceneObject* root = child ? child->sceneObject() : nullptr;
    if (!root) {
        root = SceneObject::Create("UIRoot");
        auto* rect = root->AddComponent<engine::RectTransform>();
        root->transform()->SetParent(canvas->transform(), false);
        root->transform()->SetLocalScale(glm::vec3(1.0f));
        // Anchors at (0,0) and (1,1) with zero offsets tie each edge to the matching canvas edge:
        // on a 1920 by 1080 canvas the root covers 1920 by 1080, and it follows when the canvas is
        // resized.
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetOffsets({0, 0}, {0, 0});
    }
    cache = engine::Handle<SceneObject>(root);
    return root;
}

// The node plays two separate parts, pool parent and spawn position. With a node and isFollow the
// instance is parented to the node; with a node but no isFollow it starts at the node's position
// under the particle root; without a node the particle root serves for both. Null is returned,
// after an error line, when there is no pool or no instance.
PoolCtrl* BattleEngine::CreateEffect(const std::string& name, SceneObject* posNode, bool isFollow, float releaseTime,
                                     bool allowPause, SceneObject* templ) {
    SceneObject* parent = isFollow && posNode ? posNode : GetPSRoot();
    PoolModule* pools = ResourceModule::GetPoolModule();
    SceneObjectPool* pool = pools ? pools->CreatePool(name, templ, 1, false, parent, 10) : nullptr;
    // This fallback has to come after the parent and the pool are settled, since those steps need
    // to know whether the caller really passed a node.
    if (!posNode) posNode = GetPSRoot();
    if (!pool) {
        engine::Log::Error("CreateEffect:kPool == null");
        return nullptr;
    }
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation: the effect does not take
    // on the node's rotation.
    SceneObject* instance = pool->Spawn(posNode->transform()->position(), glm::quat(1, 0, 0, 0));
    if (!instance) {
        engine::Log::Error("Create ParticleSystem Spawn failed:" + name);
        return nullptr;
    }
    // A pooled instance may still carry the PoolCtrl from an earlier use, so one is added only
    // when it is absent.
    auto* ctrl = instance->GetComponent<PoolCtrl>();
    if (!ctrl) ctrl = instance->AddComponent<PoolCtrl>();
    // The release function is set before any timer is started, so a timed release already knows
    // the pool it has to return to.
    ctrl->SetReleaseFunc(BackToPool(pool));
    ctrl->Initialize(allowPause);
    for (engine::ParticleSystem* ps : instance->GetComponentsInChildren<engine::ParticleSystem>()) ps->Play(false);
    // A time of 0 starts no timer here, and the instance then stays out until someone releases it
    // through the returned PoolCtrl. With the default of 15 the release is scheduled at once.
    if (releaseTime != 0) ctrl->Release(releaseTime);
    return ctrl;
}

PoolCtrl* BattleEngine::PlayEffectOnPosition(const std::string& name, float x, float y, float z, float releaseTime) {
    PoolCtrl* ctrl = CreateEffect(name, nullptr, false, releaseTime, false, nullptr);
    // CreateEffect accepts a node but no coordinates, so the instance first appears at the
    // particle root and is moved here. The null check covers a failed spawn, which CreateEffect
    // has already logged.
    if (ctrl) ctrl->transform()->SetPosition({x, y, z});
    return ctrl;
}

// Returns a player that is configured for its return but not yet started. Callers set owner,
// target, actors or track data on it and then pass it to InitAndPlayYarvTimeline, as PlayByName
// does.
Ctrl* BattleEngine::CreateTimeline(const std::string& name) {
    PoolModule* pools = ResourceModule::GetPoolModule();
    // A pool that was not prepared beforehand is reported but does not end the call, because the
    // pool is created on demand just below.
    if (pools && !pools->CheckPoolExist(name))
        engine::Log::Error("[PlayTimeLine] 播放TML:" + name + "，没有提前创建池对象");
    SceneObject* skillRoot = GetSkillRoot();
    SceneObjectPool* pool = ResourceModule::CreateSceneObjectPool(name, nullptr, skillRoot, 1);
    if (!pool) {
        engine::Log::Error("[PlayTimeLine]PlayTimeLine:kPool == null");
        return nullptr;
    }
    SceneObject* instance = pool->Spawn(skillRoot->transform()->position(), glm::quat(1, 0, 0, 0));
    if (!instance) {
        engine::Log::Error("[PlayTimeLine]Create TimeLine Spawn failed:" + name);
        return nullptr;
    }
    auto* ctrl = instance->GetComponent<Ctrl>();
    if (!ctrl) {
        // Nothing will ever stop it: it goes back at once.
        pool->UnSpawn(instance);
        engine::Log::Error("[PlayTimeLine]no YarvTimelineCtrl:" + name);
        return nullptr;
    }
    auto back = BackToPool(pool);
    engine::Handle<SceneObject> handle(instance);
    // Attached before anything can play, because the failure path of InitAndPlayYarvTimeline
    // relies on Stop to bring the instance back. The handler keeps a handle instead of the
    // pointer, so an instance destroyed in the meantime is simply skipped.
    ctrl->Stopped.Add(engine::Event<>::Handler::Of([back, handle] {
        if (SceneObject* object = handle.Get()) back(object);
    }));
    return ctrl;
}

void BattleEngine::InitAndPlayYarvTimeline(Ctrl* timeline, bool playFromLoopStart, bool isSegmentPlay,
                                           const engine::LuaFunction& onCreate) {
    // Scripts hand in what they hold: nil, or a player whose object went away.
    if (!timeline || timeline->IsDestroyed() || !timeline->sceneObject()) {
        engine::Log::Error("[PlayTimeLine]InitAndPlayYarvTimeline:timeline == null");
        return;
    }
    // Written on every start, so a reused player does not keep the choice made for its previous
    // play.
    timeline->PlayFromLoopStart = playFromLoopStart;
    // A start that fails leaves nothing registered: the player ends the play it began (a pooled instance
    // goes back to its pool) before the error goes on.
    engine::ScopeFail endPlay([timeline] { timeline->Stop(true); });
    // onCreate is captured by reference, so this callback must run while the call to Play is still
    // in progress; storing it for later would leave the reference dangling.
    timeline->Play([timeline, isSegmentPlay, &onCreate] {
        if (isSegmentPlay) {
            SceneObject* object = timeline->sceneObject();
            auto* segments = object->GetComponent<YarvTimeline::TimelineSegmentCtrl>();
            if (!segments) {
                engine::Log::Warning("[PlayTimeLine]no TimelineSegmentCtrl:" + object->name());
                segments = object->AddComponent<YarvTimeline::TimelineSegmentCtrl>();
            }
            // Segment data is prepared before the script callback runs, so onCreate finds it
            // ready.
            segments->InitSegmentData();
        }
        if (onCreate) {
            std::string error;
            // Call reports a script error through its return value and the error text. Turning
            // that into an exception is what triggers endPlay above and lets Caught, where it is
            // used, log the failure.
            if (!onCreate.Call({engine::LuaObject(timeline)}, &error)) throw engine::LuaException(error);
        }
    });
}

// The shared path of all plays by name. The variant is the step in which the public forms differ
// (actors, track data, muting); it runs after owner and target are set and before the start, so
// its changes are in place when the player initialises. Without an instance the variant is never
// called and the result is null.
template <class Variant>
Ctrl* BattleEngine::PlayByName(const std::string& name, SceneObject* owner, SceneObject* target, bool setOwnerAndTarget,
                               bool doSetup, bool playFromLoopStart, bool isSegmentPlay,
                               const engine::LuaFunction& onCreate, Variant&& variant) {
    Ctrl* ctrl = CreateTimeline(name);
    if (!ctrl) return nullptr;
    if (setOwnerAndTarget) SetOwnerAndTarget(ctrl, owner, target, doSetup);
    variant(ctrl);
    InitAndPlayYarvTimeline(ctrl, playFromLoopStart, isSegmentPlay, onCreate);
    return ctrl;
}

// Runs a play and turns an exception derived from std::exception into a log entry and a null
// result. Only the owner-and-target form of PlayTimeLine by name and PlayTimeLineWithActors go
// through it; from the other forms exceptions reach the caller.
template <class F>
Ctrl* BattleEngine::Caught(const std::string& name, F&& play) {
    try {
        return play();
    } catch (const std::exception& e) {
        // The traceback is requested from Lua itself, and only if a LuaManager exists, so plays
        // started without the script host still get the plain error line below.
        if (auto* lua = LuaFramework::LuaManager::Find()) lua->DoString("Debug.LogError(debug.traceback())");
        engine::Log::Error(fmt::format("[PlayTimeLine] {}: {}", name, engine::DescribeException(e)));
        return nullptr;
    }
}

Ctrl* BattleEngine::PlayTimeLine(const std::string& name, SceneObject* owner, SceneObject* target,
                                 bool playFromLoopStart, bool doSetup, bool isSegmentPlay,
                                 const engine::LuaFunction& onCreate) {
    return Caught(name, [&] {
        return PlayByName(name, owner, target, true, doSetup, playFromLoopStart, isSegmentPlay, onCreate, [](Ctrl*) {});
    });
}

// Passes false for setOwnerAndTarget, so the player's owner and target stay untouched and only its
// actor list is replaced.
Ctrl* BattleEngine::PlayTimeLine(const std::string& name, const SceneObjects& actors, bool playFromLoopStart,
                                 bool isSegmentPlay, const engine::LuaFunction& onCreate) {
    return PlayByName(name, nullptr, nullptr, false, false, playFromLoopStart, isSegmentPlay, onCreate,
                      [&](Ctrl* c) { c->actors = actors; });
}

Ctrl* BattleEngine::PlayTimeLine(Ctrl* timeline, SceneObject* owner, SceneObject* target, bool playFromLoopStart,
                                 const TrackData* trackData, bool isSegmentPlay, bool doSetup) {
    if (!timeline) return nullptr;
    // Undoes the deactivation that the Stopped handler below performed after an earlier play, so
    // the same timeline can be started again.
    timeline->sceneObject()->SetActive(true);
    SetOwnerAndTarget(timeline, owner, target, doSetup);
    // Without track data an empty map is assigned, which removes entries left by a previous play
    // of this caller-owned player.
    timeline->TrackData = trackData ? *trackData : TrackData{};
    InitAndPlayYarvTimeline(timeline, playFromLoopStart, isSegmentPlay, {});
    engine::Handle<SceneObject> handle(timeline->sceneObject());
    timeline->Stopped.Add(engine::Event<>::Handler::Of([handle] {
        if (SceneObject* object = handle.Get()) object->SetActive(false);
    }));
    return timeline;
}

Ctrl* BattleEngine::PlayTimeLineWithData(const std::string& name, const TrackData& trackData, SceneObject* owner,
                                         SceneObject* target, bool playFromLoopStart, bool doSetup, bool isSegmentPlay,
                                         const engine::LuaFunction& onCreate) {
    return PlayByName(name, owner, target, true, doSetup, playFromLoopStart, isSegmentPlay, onCreate,
                      [&](Ctrl* c) { c->TrackData = trackData; });
}

// Sets owner and target as well as the actor list, whereas the PlayTimeLine form that takes actors
// sets only the list.
Ctrl* BattleEngine::PlayTimeLineWithActors(const std::string& name, const SceneObjects& actors, SceneObject* owner,
                                           SceneObject* target, bool playFromLoopStart, bool doSetup,
                                           bool isSegmentPlay, const engine::LuaFunction& onCreate) {
    return Caught(name, [&] {
        return PlayByName(name, owner, target, true, doSetup, playFromLoopStart, isSegmentPlay, onCreate,
                          [&](Ctrl* c) { c->actors = actors; });
    });
}

// The mute state is changed on the instance before it starts. doSetup is fixed to false, so a null
// owner or target leaves the player's current one in place.
Ctrl* BattleEngine::PlayTimeLineAndMuteTrack(const std::string& name, SceneObject* owner, SceneObject* target,
                                             bool playFromLoopStart, const std::string& trackName, bool isSegmentPlay) {
    return PlayByName(name, owner, target, true, false, playFromLoopStart, isSegmentPlay, {},
                      [&](Ctrl* c) { c->MuteTrack(trackName, true); });
}

Ctrl* BattleEngine::PlayTimeLineAndUnMuteTrack(const std::string& name, SceneObject* owner, SceneObject* target,
                                               bool playFromLoopStart, const std::string& trackName,
                                               bool isSegmentPlay) {
    return PlayByName(name, owner, target, true, false, playFromLoopStart, isSegmentPlay, {},
                      [&](Ctrl* c) { c->MuteTrack(trackName, false); });
}

// Only raises the event: the flag is not stored, so a handler added after the call does not learn
// that a pause is in force.
void BattleEngine::Pause(bool isPause) {
    if (!OnPause.empty()) OnPause.Raise(isPause);
}

void BattleEngine::StopAllTimeLine() {
    if (!OnStop.empty()) OnStop.Raise();
}

void BattleEngine::Clear() {
    // Stopping comes first, while the pools still exist, so that stopped timelines can hand their
    // instances back. After the pools are gone, the life token in BackToPool turns later returns
    // into no-ops.
    StopAllTimeLine();
    if (PoolModule* pools = ResourceModule::GetPoolModule()) pools->Clear(true);
}

void BattleEngine::Release() {
    // Same order as in Clear: timelines end through their own Stopped handlers before the pools
    // take back what is still out.
    StopAllTimeLine();
    if (PoolModule* pools = ResourceModule::GetPoolModule()) pools->Release();
}

void BattleEngine::ResetStatics() {
    // Only the handles are dropped; the root objects stay in their scene, so the next getter finds
    // them again by name. The handlers below are removed without being called.
    roots() = Roots{};
    OnPause.Clear();
    OnStop.Clear();
    PublicPrefabRootName = "PublicPrefabRoot";
}

namespace {
using OptionalObjects = std::optional<BattleEngine::SceneObjects>;
// Lets a nil list from Lua count as no actors. The empty list is static because a reference is
// returned, and a local one would be gone by then.
const BattleEngine::SceneObjects& OrEmpty(const OptionalObjects& list) {
    static const BattleEngine::SceneObjects empty;
    return list ? *list : empty;
}
}  // namespace

// Default arguments are lost when a function is bound to Lua, so the lambdas take optionals and
// fill in the values themselves. These must be kept in step with the defaults in the header.
// PlayTimeLine is registered three times under one name, and the forms differ in their leading
// arguments: name and object, name and list, or an existing player.
YARV_LUA_PUBLISH(BattleEngine) {
    using B = BattleEngine;
    using O = SceneObject*;
    using F = engine::LuaFunction;
    using Flag = std::optional<bool>;
    engine::LuaClass<B>("BattleEngine")
        .Constructor<>()
        .Static("GetActorRoot", &B::GetActorRoot)
        .Static("GetPSRoot", &B::GetPSRoot)
        .Static("GetSkillRoot", &B::GetSkillRoot)
        .Static("GetPublicPrefabRoot", &B::GetPublicPrefabRoot)
        .Static("GetUIRoot", &B::GetUIRoot)
        .Static("CreateEffect",
                [](const std::string& name, O posNode, Flag isFollow, std::optional<float> releaseTime, Flag allowPause,
                   O templ) {
                    // An omitted release time becomes 15, while an explicit 0 passes through
                    // value_or unchanged and so starts no timer.
                    return B::CreateEffect(name, posNode, isFollow.value_or(false), releaseTime.value_or(15),
                                           allowPause.value_or(false), templ);
                })
        .Static("PlayEffectOnPosition",
                [](const std::string& name, float x, float y, float z, std::optional<float> releaseTime) {
                    return B::PlayEffectOnPosition(name, x, y, z, releaseTime.value_or(15));
                })
        .Static("CreateTimeline", &B::CreateTimeline)
        .Static("InitAndPlayYarvTimeline",
                [](Ctrl* timeline, bool playFromLoopStart, Flag isSegmentPlay, F onCreate) {
                    B::InitAndPlayYarvTimeline(timeline, playFromLoopStart, isSegmentPlay.value_or(false), onCreate);
                })
        .Static("PlayTimeLine",
                [](const std::string& name, O owner, O target, Flag playFromLoopStart, Flag doSetup, Flag isSegmentPlay,
                   F onCreate) {
                    return B::PlayTimeLine(name, owner, target, playFromLoopStart.value_or(false),
                                           doSetup.value_or(false), isSegmentPlay.value_or(false), onCreate);
                })
        .Static("PlayTimeLine",
                [](const std::string& name, B::SceneObjects actors, Flag playFromLoopStart, Flag isSegmentPlay,
                   F onCreate) {
                    return B::PlayTimeLine(name, actors, playFromLoopStart.value_or(false),
                                           isSegmentPlay.value_or(false), onCreate);
                })
        .Static("PlayTimeLine",
                [](Ctrl* timeline, O owner, O target, Flag playFromLoopStart, std::optional<B::TrackData> trackData,
                   Flag isSegmentPlay, Flag doSetup) {
                    // The pointer refers to the lambda's own parameter, which lives until the call
                    // returns; PlayTimeLine copies the map into the player. In this form
                    // isSegmentPlay comes before doSetup, the reverse of the forms that take a
                    // name.
                    return B::PlayTimeLine(timeline, owner, target, playFromLoopStart.value_or(false),
                                           trackData ? &*trackData : nullptr, isSegmentPlay.value_or(false),
                                           doSetup.value_or(false));
                })
        .Static("PlayTimeLineWithData",
                [](const std::string& name, B::TrackData trackData, O owner, O target, Flag playFromLoopStart,
                   Flag doSetup, Flag isSegmentPlay, F onCreate) {
                    return B::PlayTimeLineWithData(name, trackData, owner, target, playFromLoopStart.value_or(false),
                                                   doSetup.value_or(false), isSegmentPlay.value_or(false), onCreate);
                })
        .Static("PlayTimeLineWithActors",
                [](const std::string& name, OptionalObjects actors, O owner, O target, Flag playFromLoopStart,
                   Flag doSetup, Flag isSegmentPlay, F onCreate) {
                    return B::PlayTimeLineWithActors(name, OrEmpty(actors), owner, target,
                                                     playFromLoopStart.value_or(false), doSetup.value_or(false),
                                                     isSegmentPlay.value_or(false), onCreate);
                })
        .Static("PlayTimeLineAndMuteTrack",
                [](const std::string& name, O owner, O target, Flag playFromLoopStart,
                   std::optional<std::string> trackName, Flag isSegmentPlay) {
                    return B::PlayTimeLineAndMuteTrack(name, owner, target, playFromLoopStart.value_or(false),
                                                       trackName.value_or(""), isSegmentPlay.value_or(false));
                })
        .Static("PlayTimeLineAndUnMuteTrack",
                [](const std::string& name, O owner, O target, Flag playFromLoopStart,
                   std::optional<std::string> trackName, Flag isSegmentPlay) {
                    return B::PlayTimeLineAndUnMuteTrack(name, owner, target, playFromLoopStart.value_or(false),
                                                         trackName.value_or(""), isSegmentPlay.value_or(false));
                })
        .Static("Pause", &B::Pause)
        .Static("StopAllTimeLine", &B::StopAllTimeLine)
        .Static("Clear", &B::Clear)
        .Static("Release", &B::Release)
        .StaticProperty("PublicPrefabRootName", &B::PublicPrefabRootName)
        .StaticProperty(
            "OnPause", [] { return engine::LuaEvent::OfStatic(&B::OnPause, "BattleEngine.OnPause"); },
            [](const engine::LuaValue&) { engine::LuaEvent::RefuseAssignment("BattleEngine.OnPause"); })
        .StaticProperty(
            "OnStop", [] { return engine::LuaEvent::OfStatic(&B::OnStop, "BattleEngine.OnStop"); },
            [](const engine::LuaValue&) { engine::LuaEvent::RefuseAssignment("BattleEngine.OnStop"); });
}

}  // namespace YarvGame::Battle
