/*
 * Turns authored selectors into scene objects, actors and positions by reading the actor fields of
 * the player passed in. GetTarget is the base lookup that GetActor, GetPosition and SetRootSpace
 * go through, and actors come from the player's own GetActor. No result is kept here, so an answer
 * reflects the player's fields at the moment of the call. A selection without an object gives null
 * or the zero vector instead of an exception. The remaining helpers work on transforms, clips and
 * effects without a player, and the selector types that scripts use are published to Lua at the
 * end.
 */
#include "timeline/player/YarvTimelineUtils.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "timeline/player/PlayEffectController.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

namespace {
std::string NameOf(const YarvTimelineCtrl* ctrl) { return YarvTimelineUtils::GetTimelineName(ctrl).value_or(""); }
}  // namespace

// None stands for a null player only, so a player with an empty name can still be told apart.
std::optional<std::string> YarvTimelineUtils::GetTimelineName(const YarvTimelineCtrl* timelineCtrl) {
    if (!timelineCtrl) return std::nullopt;
    return timelineCtrl->name();
}

engine::SceneObject* YarvTimelineUtils::GetTarget(CmtTarget targetType, YarvTimelineCtrl* timelineCtrl, int32_t index) {
    if (!timelineCtrl) {
        engine::Log::Error("YarvTimelineCtrl is Null");
        return nullptr;
    }
    switch (targetType) {
        // SELF and TARGET return what the handle yields without logging, so the caller has to
        // report an empty one, as GetPosition does.
        case CmtTarget::SELF: return timelineCtrl->ownerActor.Get();
        case CmtTarget::TARGET: return timelineCtrl->targetActor.Get();
        case CmtTarget::Index: {
            const auto& actors = timelineCtrl->actors;
            // With 3 actors the indices 0 to 2 pass; -1 and 3 are logged and give null.
            if (index >= 0 && static_cast<size_t>(index) < actors.size())
                return actors[static_cast<size_t>(index)].Get();
            engine::Log::Error(fmt::format("Timeline:{}中的轨道选择的索引{}超过数组的长度{}", NameOf(timelineCtrl),
                                           index, actors.size()));
            return nullptr;
        }
        case CmtTarget::DynamicIndex: {
            // The index is a map key here, so keys may have gaps. Using find keeps a miss from
            // inserting an empty entry.
            auto it = timelineCtrl->DynamicActors.find(index);
            if (it != timelineCtrl->DynamicActors.end()) return it->second.Get();
            engine::Log::Error(fmt::format(
                "Timeline:{}中的轨道选择的DynamicIndex {}找不到单位，检查当前TML中是否有轨道创建这个位置的单位",
                NameOf(timelineCtrl), index));
            return nullptr;
        }
    }
    // Every case above returns, so only a value outside the enumerators gets here, such as a
    // number cast to the enum.
    engine::Log::Error(
        fmt::format("Timeline:{}选择目标的类型{}不存在", NameOf(timelineCtrl), static_cast<int32_t>(targetType)));
    return nullptr;
}

engine::SceneObject* YarvTimelineUtils::GetTarget(const TargetSelect& targetSelect, YarvTimelineCtrl* timelineCtrl) {
    return GetTarget(targetSelect.target, timelineCtrl, targetSelect.index);
}

IActor* YarvTimelineUtils::GetActor(const TargetSelect& targetSelect, YarvTimelineCtrl* timelineCtrl) {
    engine::SceneObject* target = GetTarget(targetSelect, timelineCtrl);
    // A missing object ends here, so the player is not asked for the actor of null.
    return target && timelineCtrl ? timelineCtrl->GetActor(target) : nullptr;
}

glm::vec3 YarvTimelineUtils::GetPosition(PositionType positionType, YarvTimelineCtrl* timelineCtrl, int32_t index,
                                         TargetPosType posType) {
    if (!timelineCtrl) {
        engine::Log::Error("YarvTimelineCtrl is Null");
        return glm::vec3(0.0f);
    }
    IActor* owner = timelineCtrl->GetActor(timelineCtrl->ownerActor.Get());
    IActor* target = timelineCtrl->GetActor(timelineCtrl->targetActor.Get());
    // A side without an actor counts as force 0, which the formation centre cases below pass on.
    const int32_t ownerForce = owner ? owner->forceId() : 0;
    const int32_t targetForce = target ? target->forceId() : 0;
    // ActorPos needs only the object's transform. Other position types ask the formation for the
    // actor's place, and give the zero vector when the object has no actor or there is no
    // formation.
    auto objectPosition = [&](CmtTarget which) {
        engine::SceneObject* object = GetTarget(which, timelineCtrl, index);
        if (!object) {
            // The Index lookup has said why; a missing owner or target says so here.
            if (which != CmtTarget::Index)
                TMLDebug::LogError(timelineCtrl, fmt::format("GetPosition: no object for the position type {}",
                                                             static_cast<int32_t>(positionType)));
            return glm::vec3(0.0f);
        }
        if (posType == TargetPosType::ActorPos) return object->transform()->position();
        IActor* actor = timelineCtrl->GetActor(object);
        IFormation* formation = YarvTimelineCtrl::formation();
        return actor && formation ? formation->GetPos(actor) : glm::vec3(0.0f);
    };
    // The first three cases look up an object; the others ask the formation directly, so index and
    // posType have no effect on them.
    switch (positionType) {
        case PositionType::Owner: return objectPosition(CmtTarget::SELF);
        case PositionType::Target: return objectPosition(CmtTarget::TARGET);
        case PositionType::Index: return objectPosition(CmtTarget::Index);
        case PositionType::SceneCenter: return YarvTimelineCtrl::formation()->sceneCenter();
        case PositionType::OwnerFormationCenter:
            return YarvTimelineCtrl::formation()->GetFormationCenterPos(ownerForce);
        case PositionType::TargetFormationCenter:
            return YarvTimelineCtrl::formation()->GetFormationCenterPos(targetForce);
    }
    return glm::vec3(0.0f);
}

glm::vec3 YarvTimelineUtils::GetPosition(const VirtualCamTargetSelect& targetSelect, YarvTimelineCtrl* timelineCtrl,
                                         TargetPosType posType) {
    return GetPosition(targetSelect.target, timelineCtrl, targetSelect.index, posType);
}

// Copies the pose once without parenting, so root does not follow later moves of its source. A
// space other than the two handled, or an actor that is not found, leaves root as it was.
void YarvTimelineUtils::SetRootSpace(engine::Transform* root, const SpaceSelect& spaceSelect,
                                     YarvTimelineCtrl* timelineCtrl, bool syncPosition, bool syncRotation) {
    if (!root || !timelineCtrl) return;
    engine::Transform* from = nullptr;
    if (spaceSelect.space == Space::TMLSpace) {
        from = timelineCtrl->transform();
    } else if (spaceSelect.space == Space::ActorSpace) {
        engine::SceneObject* target =
            GetTarget(spaceSelect.actorSpace.target, timelineCtrl, spaceSelect.actorSpace.index);
        from = target ? target->transform() : nullptr;
    }
    if (!from) return;
    if (syncPosition) root->SetPosition(from->position());
    if (syncRotation) root->SetRotation(from->rotation());
}

// Root's own name is not compared. If root has children A and B, and A also has a child B, a
// search for B returns the one under A, because A's subtree is finished before the next sibling.
engine::Transform* YarvTimelineUtils::FindTransformInChildren(engine::Transform* root, const std::string& name) {
    if (!root) return nullptr;
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* child = root->GetChild(i);
        if (child->sceneObject() && child->sceneObject()->name() == name) return child;
        if (engine::Transform* found = FindTransformInChildren(child, name)) return found;
    }
    return nullptr;
}

std::vector<std::string> YarvTimelineUtils::GetClipsOfAnimator(const engine::Animator* animator, bool getAll) {
    std::vector<std::string> names;
    const engine::AnimatorController* controller = animator ? animator->runtimeAnimatorController.Get() : nullptr;
    if (!controller) return names;
    if (const auto* over = dynamic_cast<const engine::AnimatorOverrideController*>(controller)) {
        // For the pairs a to x, b to nothing and c to y, the result is c, a, or c, b, a with
        // getAll. A pair without a base clip adds an empty name.
        for (auto it = over->overrides.rbegin(); it != over->overrides.rend(); ++it) {
            if (!it->second && !getAll) continue;
            names.push_back(it->first ? it->first->name() : std::string());
        }
        return names;
    }
    for (auto it = controller->animationClips.rbegin(); it != controller->animationClips.rend(); ++it)
        names.push_back(*it ? (*it)->name() : std::string());
    return names;
}

// Works on local angles, so a tilt inherited from a parent remains.
void YarvTimelineUtils::ClearXZRot(engine::Transform* trans) {
    if (!trans) return;
    trans->SetLocalEulerAngles(glm::vec3(0.0f, trans->localEulerAngles().y, 0.0f));
}

// A null actor gives false and so counts as free to move.
bool YarvTimelineUtils::CheckIsIgnoreMove(const IActor* actor) {
    return actor && actor->GetUnitActorType() == UnitActorType::DontMove;
}

double YarvTimelineUtils::GetAnimationClipLength(const engine::AnimationClip* clip) {
    if (!clip || clip->length == 0.0f) return 0.0;
    const double length = clip->length;
    const double frameRate = clip->frameRate;
    // Also guards the division below against a zero rate.
    if (!(frameRate > 0)) return length;
    // The default rounding mode sends halves to the even neighbour.
    return std::nearbyint(length * frameRate) / frameRate;
}

int32_t YarvTimelineUtils::GetAudioSamplesByTime(const engine::AudioClip* clip, float time) {
    if (!clip || !(clip->length() > 0)) return 0;
    // The clamp keeps the result between 0 and the sample count. For a 2 second clip of 88200
    // samples, time 0.5 is a share of 0.25 and gives 22050; the cast drops any fraction.
    const float share = std::clamp(time / clip->length(), 0.0f, 1.0f);
    return static_cast<int32_t>(static_cast<float>(clip->samples()) * share);
}

// The time matters only when starting; a stop passes 0 whatever the caller gave.
void YarvTimelineUtils::PlayEffect(engine::SceneObject* effect, bool isPlay, float time) {
    if (isPlay)
        PlayEffectController::Play(effect, true, time);
    else
        PlayEffectController::Play(effect, false, 0);
}

void YarvTimelineUtils::PauseEffect(engine::SceneObject* effect, bool isPause) {
    PlayEffectController::Pause(effect, isPause);
}

void YarvTimelineUtils::SetParticleTimeScale(engine::SceneObject* effect, bool unTimeScale) {
    PlayEffectController::SetParticleTimeScale(effect, unTimeScale);
}

}  // namespace YarvTimeline

namespace YarvTimeline {

// The strings are the names scripts see, so an enumerator can be renamed in C++ without touching
// scripts, but a changed string breaks them.
YARV_LUA_PUBLISH_ENUM(CmtTarget) {
    engine::LuaEnum<CmtTarget>("YarvTimeline.CmtTarget")
        .Value("SELF", CmtTarget::SELF)
        .Value("TARGET", CmtTarget::TARGET)
        .Value("Index", CmtTarget::Index)
        .Value("DynamicIndex", CmtTarget::DynamicIndex);
}

YARV_LUA_PUBLISH(TargetSelect) {
    engine::LuaClass<TargetSelect>("YarvTimeline.TargetSelect")
        .Constructor<>()
        .Field("target", &TargetSelect::target)
        .Field("index", &TargetSelect::index);
}

}  // namespace YarvTimeline
