/*
 * Switches components, actors, health bars, pets and roles when a clip is entered, and reverses
 * that on leave unless the clip or track asks to leave things as they are. The mixers differ in
 * what they remember. The component mixer saves enabled states in OnInit and writes them back; the
 * actor mixer records what each clip hid. The health bar and pet mixers save no visibility: they
 * cache side ids in OnInit and run one Hide routine with its flag turned round. Their side-wide
 * changes go through CallBattle to the game runtime.
 */
#include "tracks/core/VisibilityTracks.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTimelineUtils.h"

namespace YarvTimeline {

namespace {

// A null owner gives a null player, which is passed on to the target lookup as it is.
YarvTimelineCtrl* PlayerOn(engine::SceneObject* owner) {
    return owner ? owner->GetComponent<YarvTimelineCtrl>() : nullptr;
}

// Cuts after the last "::": in "engine::Light" it is found at 6, so the name starts at 8 and gives
// "Light". A name without "::" is returned whole.
std::string ShortTypeName(const engine::Component& c) {
    std::string name = c.TypeName();
    const size_t at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

// Used for the error text only; a value outside the listed ones gives an empty name instead of
// failing.
const char* TargetName(CmtTarget target) {
    switch (target) {
        case CmtTarget::SELF: return "SELF";
        case CmtTarget::TARGET: return "TARGET";
        case CmtTarget::Index: return "Index";
        case CmtTarget::DynamicIndex: return "DynamicIndex";
    }
    return "";
}

// Without a game runtime the call is dropped silently, so the callers need no check of their own.
void CallBattle(const char* function, std::vector<engine::LuaValue> values) {
    if (IGameRuntime* runtime = YarvTimelineCtrl::gameRuntime()) runtime->CallMethod(function, "Battle", values);
}

// Sides are numbered 1 and 2 here: 1 gives 2, and everything else, including the unset value -1,
// gives 1.
int32_t EnemyForce(int32_t force) { return force == 1 ? 2 : 1; }

}  // namespace

// ---- components switched on and off ----

engine::Component* FindSwitchableComponent(engine::SceneObject* object, const std::string& typeName) {
    // The first match in component order wins, so an object with two components of the same type
    // yields only the first. An empty type name matches nothing.
    if (!object || typeName.empty()) return nullptr;
    for (size_t i = 0; i < object->componentCount(); ++i) {
        engine::Component* c = object->GetComponentAt(i);
        // A transform is part of its object and cannot be switched off.
        if (!c || dynamic_cast<engine::Transform*>(c)) continue;
        // Both spellings work: "Light" matches engine::Light by its short name, and
        // "engine::Light" matches by the full one.
        if (ShortTypeName(*c) == typeName || c->TypeName() == typeName) return c;
    }
    return nullptr;
}

engine::Playable YarvBehaviourActivateClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvBehaviourActivateData>(graph, *this);
}

// Collects at most one component per object, in three widths: the root alone, the root with its
// direct children, or the whole active subtree. allComponent counts only when includChildren is
// set. The root must not be null; OnInit checks that first.
void YarvBehaviourActivateMixer::GetBehaviours(engine::SceneObject* root) {
    auto add = [this](engine::SceneObject* o) {
        if (engine::Component* c = FindSwitchableComponent(o, componentType)) behaviours.emplace_back(c);
    };
    if (!includChildren) {
        add(root);
    } else if (!allComponent) {
        // This width does not look at the active state, so inactive children are included, unlike
        // in the full walk below.
        add(root);
        engine::Transform* t = root->transform();
        for (size_t i = 0; i < t->childCount(); ++i) add(t->GetChild(i)->sceneObject());
    } else {
        // Depth first, an object before its children; an inactive object hides its whole subtree.
        std::vector<engine::SceneObject*> stack{root};
        while (!stack.empty()) {
            engine::SceneObject* o = stack.back();
            stack.pop_back();
            // Skipping here also leaves the children unpushed, which is what drops the whole
            // subtree. An inactive root therefore yields nothing.
            if (!o->activeInHierarchy()) continue;
            add(o);
            engine::Transform* t = o->transform();
            // Children go on the stack in reverse so that they come off in order: for A, B, C the
            // pushes are C, B, A and A is visited next. Testing before decrementing lets the
            // unsigned index stop at 0, also for an object without children.
            for (size_t i = t->childCount(); i-- > 0;) stack.push_back(t->GetChild(i)->sceneObject());
        }
    }
}

void YarvBehaviourActivateMixer::OnInit() {
    engine::SceneObject* root = actor.Get();
    if (!root) {
        TMLDebug::LogError(timelineCtrl, "Failed to find target");
        // Once isValid is false, entering and leaving clips do nothing for this mixer.
        isValid = false;
        return;
    }
    behaviours.clear();
    GetBehaviours(root);
    // Finding no matching component is not logged, unlike a missing target.
    if (behaviours.empty()) {
        isValid = false;
        return;
    }
    oriValues.clear();
    // The states must be taken before any clip writes to the components, or leaving would restore
    // a clip's value instead of the original one.
    for (const auto& b : behaviours) oriValues.emplace_back(b, b->enabled());
}

void YarvBehaviourActivateMixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvBehaviourActivateData>();
    if (!isValid || !data) return;
    for (const auto& b : behaviours)
        if (b) b->SetEnabled(data->value);
}

// Goes back to the state saved in OnInit, not to the one found when this clip was entered. A
// component that began enabled and was switched off by a clip is enabled again here; with
// leaveAsIs it stays off.
void YarvBehaviourActivateMixer::OnLeaveClip(engine::Playable) {
    if (!isValid || leaveAsIs) return;
    for (const auto& [b, enabled] : oriValues)
        if (b) b->SetEnabled(enabled);
}

engine::Playable YarvBehaviourActivateTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                                              int inputCount) const {
    return CreateMixer<YarvBehaviourActivateMixer>(graph, inputCount, [&](YarvBehaviourActivateMixer& m) {
        // The target is resolved once, while the mixer is being set up. If nothing is found the
        // handle is empty, and OnInit reports that and disables the mixer.
        m.actor = engine::Handle<engine::SceneObject>(YarvTimelineUtils::GetTarget(targetSelect, PlayerOn(owner)));
        m.componentType = componentType;
        m.includChildren = includChildren;
        m.allComponent = allComponent;
        m.leaveAsIs = leaveAsIs;
    });
}

// ---- one actor hidden ----

engine::Playable YarvHideActorClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvHideActorData>(graph, *this);
}

// The actor is a raw pointer, so it may be used only while the handle to its scene object still
// resolves.
void YarvHideActorMixer::ShowAgain(const Hidden& hidden) {
    if (hidden.object) hidden.actor->SetVisible(true);
}

void YarvHideActorMixer::OnEnterClip(engine::Playable clip) {
    const auto* data = clip.GetBehaviourAs<YarvHideActorData>();
    if (!data) return;
    IActor* target = YarvTimelineUtils::GetActor(data->Target, timelineCtrl);
    if (!target) {
        engine::Log::ErrorF("[TML-HideActor] 找不到要隐藏的目标单位：{}", TargetName(data->Target.target));
        return;
    }
    target->SetVisible(false);
    // The data's address serves as the key that OnLeaveClip searches for. With LeaveAsIs nothing
    // is recorded, so neither leaving nor destroying the mixer shows the actor again.
    if (!data->LeaveAsIs)
        _targets.push_back({data, target, engine::Handle<engine::SceneObject>(target->sceneObject())});
}

void YarvHideActorMixer::OnLeaveClip(engine::Playable clip) {
    // The base type is enough, because the pointer is only compared with the recorded keys and no
    // field is read.
    const auto* data = clip.GetBehaviourAs<YarvDataBase>();
    auto it = std::find_if(_targets.begin(), _targets.end(), [data](const Hidden& h) { return h.clip == data; });
    if (it == _targets.end()) return;
    // Copied before the erase, which invalidates the iterator and removes the entry it points to.
    const Hidden hidden = *it;
    _targets.erase(it);
    ShowAgain(hidden);
}

// Covers clips that were entered but not left when the mixer goes away, so their actors do not
// stay hidden. The list is emptied before the actors are touched.
void YarvHideActorMixer::OnMixerDestroy() {
    std::vector<Hidden> left = std::move(_targets);
    _targets.clear();
    for (const Hidden& h : left) ShowAgain(h);
}

engine::Playable YarvHideActorTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                      int inputCount) const {
    return CreateMixer<YarvHideActorMixer>(graph, inputCount, [](YarvHideActorMixer&) {});
}

// ---- health bars ----

engine::Playable YarvHideHPBarClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvHideHPBarData>(graph, *this);
}

// The ids are taken once, so the calls on leave name the same side and position as those on enter.
// An id stays -1 when its actor is not found, which Hide uses as its test for a missing one.
void YarvHideHPBarMixer::OnInit() {
    if (!timelineCtrl) return;
    if (IActor* owner = timelineCtrl->GetActor(timelineCtrl->ownerActor.Get())) {
        ownerForce = owner->forceId();
        ownerFormationId = owner->formationId();
    }
    if (IActor* target = timelineCtrl->GetActor(timelineCtrl->targetActor.Get())) {
        targetForce = target->forceId();
        targetFormationId = target->formationId();
    }
}

void YarvHideHPBarMixer::Hide(const YarvHideHPBarData& data, bool isHide) {
    // The owner is required for every selection, even for those that name only the target.
    if (ownerForce == -1) {
        TMLDebug::LogWarning(timelineCtrl, "Can not find ownerActor");
        return;
    }
    const bool show = !isHide;
    // Asked only by selections that use the target, so the others neither fail nor warn when there
    // is none.
    auto needsTarget = [this] {
        if (targetForce != -1) return true;
        TMLDebug::LogWarning(timelineCtrl, "Can not find targetActor");
        return false;
    };
    // The arguments are the side, a formation id or -1 for the selections that name a whole side,
    // and the show flag; the OTHER selections add a fourth value, true. For an owner on side 1 at
    // formation 3, entering a SELF_OTHER clip sends {1, 3, false, true} and leaving it sends {1,
    // 3, true, true}.
    switch (data.hideSelection) {
        case HideHPSelection::SELF_ALL: CallBattle("ShowHpBar", {ownerForce, -1, show}); break;
        case HideHPSelection::TARGET_ALL:
            if (needsTarget()) CallBattle("ShowHpBar", {targetForce, -1, show});
            break;
        case HideHPSelection::ENEMY_ALL: CallBattle("ShowHpBar", {EnemyForce(ownerForce), -1, show}); break;
        case HideHPSelection::SELF_OTHER: CallBattle("ShowHpBar", {ownerForce, ownerFormationId, show, true}); break;
        case HideHPSelection::BOTH:
            // The owner's side is handled before the target is checked, so a missing target still
            // leaves this half done.
            CallBattle("ShowHpBar", {ownerForce, -1, show});
            if (needsTarget()) CallBattle("ShowHpBar", {targetForce, -1, show});
            break;
        case HideHPSelection::TARGET_OTHER:
            if (needsTarget()) CallBattle("ShowHpBar", {targetForce, targetFormationId, show, true});
            break;
        case HideHPSelection::SELF: CallBattle("ShowHpBar", {ownerForce, ownerFormationId, show}); break;
        case HideHPSelection::TARGET:
            if (needsTarget()) CallBattle("ShowHpBar", {targetForce, targetFormationId, show});
            break;
    }
}

void YarvHideHPBarMixer::OnEnterClip(engine::Playable clip) {
    if (const auto* data = clip.GetBehaviourAs<YarvHideHPBarData>()) Hide(*data, true);
}

// Sends the same selection with show set to true, whatever was visible before the clip.
void YarvHideHPBarMixer::OnLeaveClip(engine::Playable clip) {
    if (const auto* data = clip.GetBehaviourAs<YarvHideHPBarData>()) Hide(*data, false);
}

engine::Playable YarvHideHPBarTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                      int inputCount) const {
    return CreateMixer<YarvHideHPBarMixer>(graph, inputCount, [](YarvHideHPBarMixer&) {});
}

// ---- pets and roles ----

engine::Playable YarvHidePetsClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvHidePetsData>(graph, *this);
}

// Only the side ids are cached; Hide looks the actors up again, because it also calls SetVisible
// on them.
void YarvHidePetsMixer::OnInit() {
    if (!timelineCtrl) return;
    if (IActor* owner = timelineCtrl->GetActor(timelineCtrl->ownerActor.Get())) ownerForce = owner->forceId();
    if (IActor* target = timelineCtrl->GetActor(timelineCtrl->targetActor.Get())) targetForce = target->forceId();
}

void YarvHidePetsMixer::Hide(const YarvHidePetsData& data, bool isHide) {
    if (!timelineCtrl) return;
    IActor* owner = timelineCtrl->GetActor(timelineCtrl->ownerActor.Get());
    IActor* target = timelineCtrl->GetActor(timelineCtrl->targetActor.Get());
    // Both actors must be found, even for a selection that concerns only one of them or a side.
    if (!owner || !target) return;
    const bool show = !isHide;
    switch (data.HideType) {
        case HideSelection::SELF_OTHER:
            // The side-wide call comes first and the owner is shown after it; in the other order
            // the call could hide the owner again. On leave the side-wide call alone is made.
            CallBattle("ShowPet", {ownerForce, show});
            if (isHide) owner->SetVisible(true);
            break;
        case HideSelection::TARGET_FORCE: CallBattle("ShowPet", {targetForce, show}); break;
        case HideSelection::BOTH:
            CallBattle("ShowPet", {ownerForce, show});
            CallBattle("ShowPet", {targetForce, show});
            // Only the owner is kept visible here; the target is left as the call for its side
            // puts it.
            if (isHide) owner->SetVisible(true);
            break;
        case HideSelection::TARGET_OTHER:
            CallBattle("ShowPet", {targetForce, show});
            if (isHide) {
                // When both are on one side, the call above covers the owner too, so the owner is
                // shown as well. With the owner on side 1 and the target on side 2, only the
                // target needs it.
                if (ownerForce == targetForce) owner->SetVisible(true);
                target->SetVisible(true);
            }
            break;
        case HideSelection::SELF: owner->SetVisible(show); break;
        case HideSelection::TARGET: target->SetVisible(show); break;
        // The enemy is the side opposite the owner's, not the target's: an owner on side 1 gives 2
        // even if the target is on side 1 too.
        case HideSelection::ENEMY_FORCE: CallBattle("ShowPet", {EnemyForce(ownerForce), show}); break;
        case HideSelection::SELF_ROLE: CallBattle("ShowRole", {ownerForce, show}); break;
        case HideSelection::TARGET_ROLE: CallBattle("ShowRole", {targetForce, show}); break;
    }
}

void YarvHidePetsMixer::OnEnterClip(engine::Playable clip) {
    if (const auto* data = clip.GetBehaviourAs<YarvHidePetsData>()) Hide(*data, true);
}

void YarvHidePetsMixer::OnLeaveClip(engine::Playable clip) {
    if (const auto* data = clip.GetBehaviourAs<YarvHidePetsData>()) Hide(*data, false);
}

engine::Playable YarvHidePetsTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                     int inputCount) const {
    return CreateMixer<YarvHidePetsMixer>(graph, inputCount, [](YarvHidePetsMixer&) {});
}

// B and D name the base that RecordOf needs for a nested TargetSelect: tracks are registered as
// TrackAsset, clip data as PlayableBehaviour.
void RegisterVisibilityTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::TrackAsset;
    using D = engine::PlayableBehaviour;
    // These settings belong to the track and hold for all its clips; a clip itself carries only
    // value. CreateTrackMixer copies them into the mixer, so a new setting has to be added there
    // as well.
    types.AddTrack<YarvBehaviourActivateTrack>("YarvBehaviourActivateTrack")
        .Field("targetSelect", RecordOf<B>(&YarvBehaviourActivateTrack::targetSelect, TargetSelectMembers()))
        .Field("componentType", &YarvBehaviourActivateTrack::componentType)
        .Field("includChildren", &YarvBehaviourActivateTrack::includChildren)
        .Field("allComponent", &YarvBehaviourActivateTrack::allComponent)
        .Field("leaveAsIs", &YarvBehaviourActivateTrack::leaveAsIs);
    types.AddClip<YarvBehaviourActivateClip>("YarvBehaviourActivateClip");
    types.AddBehaviour<YarvBehaviourActivateData>("YarvBehaviourActivateData")
        .Field("value", &YarvBehaviourActivateData::value);

    types.AddTrack<YarvHideActorTrack>("YarvHideActorTrack");
    types.AddClip<YarvHideActorClip>("YarvHideActorClip");
    types.AddBehaviour<YarvHideActorData>("YarvHideActorData")
        .Field("Target", RecordOf<D>(&YarvHideActorData::Target, TargetSelectMembers()))
        .Field("LeaveAsIs", &YarvHideActorData::LeaveAsIs);

    types.AddTrack<YarvHideHPBarTrack>("YarvHideHPBarTrack");
    types.AddClip<YarvHideHPBarClip>("YarvHideHPBarClip");
    types.AddBehaviour<YarvHideHPBarData>("YarvHideHPBarData")
        .Field("hideSelection", &YarvHideHPBarData::hideSelection);

    types.AddTrack<YarvHidePetsTrack>("YarvHidePetsTrack");
    types.AddClip<YarvHidePetsClip>("YarvHidePetsClip");
    types.AddBehaviour<YarvHidePetsData>("YarvHidePetsData")
        .Field("HideType", &YarvHidePetsData::HideType)
        .Field("index", &YarvHidePetsData::index);
}

}  // namespace YarvTimeline
