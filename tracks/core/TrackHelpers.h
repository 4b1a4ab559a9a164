#pragma once
// What the movement, transform and trajectory families share: actors held safely across frames, the end
// point of a battle move, and field readers for the authored selectors and curves.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/FieldSetters.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/maths/Curve.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TargetSelect.h"

namespace YarvTimeline {

// Where a battle move ends.
enum class MovePosType : int32_t {
    SELF = 0,
    TARGET = 1,
    FORMATION = 2,
    TARGET_FRONT = 3,
    POSITION = 4,
    TARGET_NO_Y = 5,
    TARGET_SELF_Y = 6,
    OWNER_FORMATION = 7,
};

// An actor kept across frames: an actor that is a component reads as missing once it is destroyed.
class ActorRef {
public:
    ActorRef() = default;
    explicit ActorRef(IActor* actor) { Set(actor); }
    void Set(IActor* actor) {
        actor_ = actor;
        auto* component = dynamic_cast<engine::Component*>(actor);
        component_ = engine::Handle<engine::Component>(component);
        isComponent_ = component != nullptr;
    }
    IActor* Get() const { return isComponent_ && !component_ ? nullptr : actor_; }
    explicit operator bool() const { return Get() != nullptr; }
    IActor* operator->() const { return Get(); }

private:
    IActor* actor_ = nullptr;
    engine::Handle<engine::Component> component_;
    bool isComponent_ = false;
};

// An actor's place as a battle move reads it.
struct MovePose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    int32_t forceId = 0;
};

// The end point of a move of `type` with the authored offset; none when an actor it needs is missing.
// Offsets from formation centres are mirrored in x and z for every owner not of force 1.
std::optional<glm::vec3> BattleMoveEndPoint(MovePosType type, const glm::vec3& offset,
                                            const std::optional<MovePose>& owner, const std::optional<MovePose>& target,
                                            IFormation* formation);

// The selector kind's authored name ("SELF", "TARGET", ...).
const char* CmtTargetName(CmtTarget target);

// The log line of a selection that found nothing.
inline constexpr const char* kTargetSelectFailed = "目标选择失败，请检查按现有配置，能否找得到目标";

namespace trackfields {

using engine::fields::Members;
using engine::fields::MemberSetter;

Members<TargetSelect> TargetSelectMembers();
Members<VirtualCamTargetSelect> VirtualCamTargetSelectMembers();
Members<SpaceSelect> SpaceSelectMembers();
// A curve stored as a list of keys { "time", "value", "inTangent", "outTangent" }.
bool ReadCurve(engine::AnimationCurve& into, const engine::FieldValue& value);

// A nested record of the concrete type T, for a registry entry of base B.
template <class B, class T, class R>
MemberSetter<B> Nested(R T::*member, Members<R> members) {
    return [member, members = std::move(members)](B& b, const engine::FieldValue& v) {
        auto* t = dynamic_cast<T*>(&b);
        return t && engine::fields::ApplyRecord(t->*member, v, members);
    };
}
template <class B, class T>
MemberSetter<B> Curve(engine::AnimationCurve T::*member) {
    return [member](B& b, const engine::FieldValue& v) {
        auto* t = dynamic_cast<T*>(&b);
        return t && ReadCurve(t->*member, v);
    };
}

}  // namespace trackfields
}  // namespace YarvTimeline

namespace engine {
class PlayableGraph;
class SceneObject;
}  // namespace engine

namespace YarvTimeline {
class YarvTimelineCtrl;

// The player of the graph being built (on the director's object).
YarvTimelineCtrl* PlayerOfGraph(engine::PlayableGraph& graph);
// An authored object reference, by name or path: first below the director's object, then in the scene;
// none for an empty name.
engine::SceneObject* ResolveReference(engine::PlayableGraph& graph, const std::string& nameOrPath);
// A temporary object of a track, never saved, under the player's object.
engine::SceneObject* CreateTrackObject(const char* name, YarvTimelineCtrl* player);
}  // namespace YarvTimeline
