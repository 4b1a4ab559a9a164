/*
 * Plays states by name on the Animator of the actor's "Model" child. Names listed in the
 * default-state table go through the integer parameter "Default"; other names are played or
 * cross-faded directly. The table is shared by all managers and read by the first one that finds a
 * model, while speed and pause belong to each manager and meet in the animator's speed. Without an
 * animator, calls that drive it do nothing and queries give 0 or false.
 */
#include "actor/animation/UnitAnimatorMgr.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "assets/resource/ResourceModule.h"
#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame::Actor {

namespace {

// These are checked after loading; a missing one is reported, but the load still counts as done.
const char* const kNecessaryDefaultStates[] = {"IDLE", "DIE"};
constexpr float kRestartTime = 0.12f;
constexpr float kFadeTime = 0.12f;

}  // namespace

// A null root or a missing "Model" child is logged and leaves the manager without an animator.
// Such a manager does not load the table either, so that falls to the next one built with a model.
UnitAnimatorMgr::UnitAnimatorMgr(engine::SceneObject* root) {
    engine::Transform* model = root ? root->transform()->Find("Model") : nullptr;
    if (!model) {
        engine::Log::Error("[GetNode]no this node On Actor:" + (root ? root->name() : std::string("null")) +
                           ",node: Model");
        return;
    }
    animator = engine::Handle<engine::Animator>(model->sceneObject()->GetComponent<engine::Animator>());
    if (!initted_) LoadDefaultStates();
}

void UnitAnimatorMgr::LoadDefaultStates() {
    // Loaded once per run; a reset of the world (a new run in tests) reads it again.
    engine::World::RegisterReset("actor.defaultStates", [] {
        defaultStateInfo_.clear();
        initted_ = false;
    });
    // Set before reading, so a failed load is not tried again for every new actor.
    initted_ = true;
    const std::string text = ResourceModule::LoadMultiVersionConfig("normal/BattleDefaultState");
    // Empty text skips the parser and ends in the same error as text that cannot be parsed.
    std::unique_ptr<Json::ConfigTable> table = text.empty() ? nullptr : Json::JsonManager::Parse2Table(text);
    if (!table) {
        engine::Log::Error("Load Config [BattleDefaultState] Failed!!!!");
        return;
    }
    try {
        ReadRows(*table);
    } catch (const std::exception& e) {
        // A row that does not fit the titles: what was read so far stays, the rest of the table is dropped.
        engine::Log::Exception(engine::DescribeException(e));
        engine::Log::Error("Load Config [BattleDefaultState] Failed!!!!");
    }
    // Also runs after a partly read table, where a needed state may lie in the rows that were
    // dropped.
    for (const char* necessary : kNecessaryDefaultStates)
        if (!DefaultValueOf(necessary)) engine::Log::ErrorF("Necessary Default State{} Must Be Configed!", necessary);
}

void UnitAnimatorMgr::ReadRows(Json::ConfigTable& table) {
    for (int i = 0; i < table.Count(); ++i) {
        Json::ConfigRow& row = table.UseRowByIndex(i);
        const auto text = row.Get<std::string>("stateName");
        const std::string name = text ? std::string(*text) : std::string();
        // Without the column the name is still registered, with -1, so CallAnim treats it as a
        // default state.
        const int value = row.Contains("stateValue") ? static_cast<int>(row.Get<int64_t>("stateValue")) : -1;
        if (name.empty()) continue;
        // A repeated name takes the later value but keeps its first place: IDLE with 0 and then
        // IDLE with 3 leaves one entry with 3. The order matters because DefaultStateOf returns
        // the first name with a matching value.
        auto it = std::find_if(defaultStateInfo_.begin(), defaultStateInfo_.end(),
                               [&](const auto& e) { return e.first == name; });
        if (it != defaultStateInfo_.end()) {
            it->second = value;
        } else {
            defaultStateInfo_.emplace_back(name, value);
        }
    }
}

// Returns a pointer because any integer may be a configured value, so none could stand for "not
// found". It points into the shared table and is meant to be used at once, before the table
// changes.
const int* UnitAnimatorMgr::DefaultValueOf(const std::string& stateName) {
    for (const auto& [name, value] : defaultStateInfo_)
        if (name == stateName) return &value;
    return nullptr;
}

// The reverse lookup. If two names share a value, the one read first is returned; an unknown value
// is logged and gives null.
const std::string* UnitAnimatorMgr::DefaultStateOf(int value) {
    for (const auto& [name, v] : defaultStateInfo_)
        if (v == value) return &name;
    engine::Log::Warning("Do not index of defaultState:" + std::to_string(value));
    return nullptr;
}

// Each name is hashed on first use and then served from the cache, as the comparison runs on every
// non-default CallAnim and every IsPlayingAnim.
const AnimInfo& UnitAnimatorMgr::GetAnimInfo(const std::string& stateName) {
    auto it = animInfoCache_.find(stateName);
    if (it == animInfoCache_.end())
        it = animInfoCache_.emplace(stateName, AnimInfo{stateName, engine::Animator::StringToHash(stateName)}).first;
    return it->second;
}

int UnitAnimatorMgr::CurrentStateNameHash() const {
    engine::Animator* a = animator.Get();
    // Reads the layer with index 1, not the base layer 0. The restart test in CallAnim and
    // IsPlayingAnim therefore see only states on that layer.
    return a ? a->GetCurrentAnimatorStateInfo(1).shortNameHash : 0;
}

void UnitAnimatorMgr::SetSpeed(float value) {
    speed = value;
    if (engine::Animator* a = animator.Get()) a->speed = value;
}

void UnitAnimatorMgr::SetPause(bool value) {
    pause = value;
    // The wanted speed stays in its own member during a pause: at 1.5 the animator goes to 0 and
    // returns to 1.5 on resuming.
    if (engine::Animator* a = animator.Get()) a->speed = value ? 0.0f : speed;
}

void UnitAnimatorMgr::CallAnim(const std::string& stateName) {
    engine::Animator* a = animator.Get();
    if (!a) return;
    if (const int* value = DefaultValueOf(stateName)) {
        // The controller's own transitions move to the state of that value.
        a->SetInteger("Default", *value);
        return;
    }
    // A state that is already current is restarted with Play, just past its beginning; a
    // cross-fade is used only to reach a different state.
    if (GetAnimInfo(stateName).nameHash == CurrentStateNameHash()) {
        a->Play(stateName, -1, kRestartTime);
    } else {
        a->CrossFadeInFixedTime(stateName, kFadeTime);
    }
}

void UnitAnimatorMgr::SetDefaultStateManual(int defaultValue, float crossFade) {
    engine::Animator* a = animator.Get();
    if (!a) return;
    const std::string* state = DefaultStateOf(defaultValue);
    // An unknown value leaves the parameter untouched, and asking for the value already set does
    // not restart its state.
    if (!state || a->GetInteger("Default") == defaultValue) return;
    a->SetInteger("Default", defaultValue);
    // Unlike CallAnim, this fades to the state itself instead of leaving the move to the
    // controller's transitions. A negative time counts as 0.
    a->CrossFade(*state, std::max(crossFade, 0.0f));
}

// Does not halt the animator: it fades back to the state that the "Default" parameter currently
// names. If the table has no such value, a warning is logged and the current state plays on.
void UnitAnimatorMgr::Stop() {
    engine::Animator* a = animator.Get();
    if (!a) return;
    if (const std::string* state = DefaultStateOf(a->GetInteger("Default"))) a->CrossFade(*state, kFadeTime);
}

void UnitAnimatorMgr::Stop(const std::string& stateName) {
    if (IsPlayingAnim(stateName)) Stop();
}

// Acts on the animator of the object passed in, not on the manager's own.
void UnitAnimatorMgr::Sample(engine::SceneObject* object, const std::string& stateName, float fadeTime) {
    engine::Animator* target = object ? object->GetComponent<engine::Animator>() : nullptr;
    if (!target) {
        engine::Log::Warning("目标物体上未发现Animator组件，无法播放动画");
        return;
    }
    target->PlayInFixedTime(stateName, -1, fadeTime);
    // Advances the animator at once by this frame's time, so the pose is applied without waiting
    // for its regular update.
    target->Step(engine::Time::deltaTime());
}

bool UnitAnimatorMgr::IsPlaying() const {
    engine::Animator* a = animator.Get();
    // Tells only whether the animator is enabled; it stays true during a pause, which changes the
    // speed alone.
    return a && a->enabled();
}

bool UnitAnimatorMgr::IsPlayingAnim(const std::string& stateName) const {
    // The animator is tested first because CurrentStateNameHash answers 0 without one, which is
    // not a real state.
    return animator && GetAnimInfo(stateName).nameHash == CurrentStateNameHash();
}

void UnitAnimatorMgr::SetCullingMode(engine::AnimatorCullingMode mode) {
    if (engine::Animator* a = animator.Get()) a->cullingMode = mode;
}

}  // namespace YarvGame::Actor

#include "engine/script/LuaClass.h"

namespace YarvGame::Actor {

YARV_LUA_PUBLISH(UnitAnimatorMgr) {
    using M = UnitAnimatorMgr;
    // Speed and Pause are bound to their setters, so a script assignment reaches the animator as
    // well as the stored value.
    engine::LuaClass<M>("UnitAnimatorMgr")
        .Constructor<engine::SceneObject*>()
        .Property("component", [](M& m) { return engine::Handle<engine::Animator>(m.GetAnimator()); })
        .Property("Speed", &M::Speed, &M::SetSpeed)
        .Property("Pause", &M::Pause, &M::SetPause)
        .Property("CurrentStateNameHash", &M::CurrentStateNameHash)
        .Method("SetDefaultStateManual", &M::SetDefaultStateManual)
        .Method("Stop", [](M& m) { m.Stop(); })
        .Method("Stop", [](M& m, const std::string& name) { m.Stop(name); })
        .Method("CallAnim", &M::CallAnim)
        .Method("Sample", &M::Sample)
        .Method("IsPlaying", &M::IsPlaying)
        .Method("IsPlayingAnim", &M::IsPlayingAnim)
        .Method("Dispose", &M::Dispose)
        .Method("SetCullingMode", &M::SetCullingMode);
}

}  // namespace YarvGame::Actor
