/*
 * Helpers for the tracks, in three groups. The first turns a move type, an offset and up to two
 * poses into a world end point. The second supplies member tables that pair field names with
 * member pointers, and a reader that turns a list of key records into a curve. The third works on
 * the scene: it finds the player through the graph's resolver, looks up objects by name or path,
 * and creates unsaved objects for tracks. They share no changing state and can be called in any
 * order.
 */
#include "tracks/core/TrackHelpers.h"

#include <variant>

#include "engine/maths/Motion.h"

namespace YarvTimeline {

// An empty result means that a pose or the formation needed by this type is absent, so callers
// must check it before use.
std::optional<glm::vec3> BattleMoveEndPoint(MovePosType type, const glm::vec3& offset,
                                            const std::optional<MovePose>& owner, const std::optional<MovePose>& target,
                                            IFormation* formation) {
    // The offset is turned into a frame that stands at the target and looks at the owner, so its
    // forward part leads from the target towards the owner, whichever way the target faces.
    auto towardOwner = [&]() -> std::optional<glm::vec3> {
        if (!owner || !target) return std::nullopt;
        const glm::quat r = engine::Motion::LookRotation(owner->position - target->position);
        return target->position + r * offset;
    };
    auto fromCentre = [&](const std::optional<MovePose>& of) -> std::optional<glm::vec3> {
        if (!owner || !of || !formation) return std::nullopt;
        const glm::vec3 c = formation->GetFormationCenterPos(of->forceId);
        // The side is the owner's even when the centre is the target's. Sides other than 1 get x
        // and z negated, a half turn about the vertical: with centre (10,0,0) and offset (2,1,3),
        // side 1 gives (12,1,3) and the others (8,1,-3).
        const float s = owner->forceId == 1 ? 1.0f : -1.0f;
        return glm::vec3(c.x + s * offset.x, c.y + offset.y, c.z + s * offset.z);
    };
    switch (type) {
        case MovePosType::SELF:
            if (!owner) return std::nullopt;
            return owner->position + owner->rotation * offset;
        case MovePosType::TARGET_FRONT:
            if (!target) return std::nullopt;
            return target->position + target->rotation * offset;
        case MovePosType::TARGET: return towardOwner();
        case MovePosType::TARGET_NO_Y: {
            auto p = towardOwner();
            // A filled p implies that both poses exist, so reading the target's height is valid
            // here, as is the owner's in the next case.
            if (p) p->y = target->position.y;
            return p;
        }
        case MovePosType::TARGET_SELF_Y: {
            auto p = towardOwner();
            if (p) p->y = owner->position.y;
            return p;
        }
        case MovePosType::FORMATION: return fromCentre(target);
        case MovePosType::OWNER_FORMATION: return fromCentre(owner);
        // The offset is itself the world position; no pose is needed.
        case MovePosType::POSITION: return offset;
    }
    // Reached only by a value outside the listed types.
    return glm::vec3(0.0f);
}

const char* CmtTargetName(CmtTarget target) {
    switch (target) {
        case CmtTarget::SELF: return "SELF";
        case CmtTarget::TARGET: return "TARGET";
        case CmtTarget::Index: return "Index";
        case CmtTarget::DynamicIndex: return "DynamicIndex";
    }
    return "?";
}

namespace trackfields {

using engine::fields::Value;

Members<TargetSelect> TargetSelectMembers() {
    return {{"target", Value(&TargetSelect::target)}, {"index", Value(&TargetSelect::index)}};
}
Members<VirtualCamTargetSelect> VirtualCamTargetSelectMembers() {
    return {{"target", Value(&VirtualCamTargetSelect::target)}, {"index", Value(&VirtualCamTargetSelect::index)}};
}
// The actor selection is nested by reusing its own table, so a member added there is also read
// here.
Members<SpaceSelect> SpaceSelectMembers() {
    return {{"space", Value(&SpaceSelect::space)},
            {"actorSpace", engine::fields::Nested(&SpaceSelect::actorSpace, TargetSelectMembers())}};
}

bool ReadCurve(engine::AnimationCurve& into, const engine::FieldValue& value) {
    auto* list = std::get_if<engine::FieldList>(&value);
    if (!list) return false;
    static const Members<engine::Keyframe> keyMembers{{"time", Value(&engine::Keyframe::time)},
                                                      {"value", Value(&engine::Keyframe::value)},
                                                      {"inTangent", Value(&engine::Keyframe::inTangent)},
                                                      {"outTangent", Value(&engine::Keyframe::outTangent)}};
    // Keys are gathered in a separate curve, so one bad record returns false with the caller's
    // curve untouched.
    engine::AnimationCurve curve;
    for (const engine::FieldValue& item : list->items) {
        engine::Keyframe key;
        if (!engine::fields::ApplyRecord(key, item, keyMembers)) return false;
        curve.AddKey(key);
    }
    // The list carries only keys; the wrap modes are carried over before the old curve is
    // replaced. An empty list therefore succeeds and yields a curve without keys.
    curve.preWrapMode = into.preWrapMode;
    curve.postWrapMode = into.postWrapMode;
    into = std::move(curve);
    return true;
}

}  // namespace trackfields
}  // namespace YarvTimeline

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/playables/Playable.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

YarvTimelineCtrl* PlayerOfGraph(engine::PlayableGraph& graph) {
    // Null when the graph has no resolver or the resolver carries no player component.
    engine::SceneObject* resolver = graph.GetResolver();
    return resolver ? resolver->GetComponent<YarvTimelineCtrl>() : nullptr;
}

engine::SceneObject* ResolveReference(engine::PlayableGraph& graph, const std::string& nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    // Objects below the resolver are tried first, so the timeline's own child wins over one of the
    // same name elsewhere in the scene.
    if (engine::SceneObject* resolver = graph.GetResolver())
        if (engine::Transform* below = resolver->transform()->Find(nameOrPath)) return below->sceneObject();
    return engine::SceneObject::Find(nameOrPath);
}

engine::SceneObject* CreateTrackObject(const char* name, YarvTimelineCtrl* player) {
    engine::SceneObject* made = engine::SceneObject::Create(name);
    made->SetHideFlags(engine::HideFlags::DontSave);
    // Without a player the object stays unparented.
    if (player) made->transform()->SetParent(player->transform(), true);
    return made;
}

}  // namespace YarvTimeline
