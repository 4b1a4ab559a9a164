/*
 * Enters the map cameras, their offset and trigger components and the gesture controllers in a
 * registry by name, together with the setters for their authored fields. DriverFields binds what
 * all the camera controllers share, then adds the fields of particular classes at compile time.
 * The hand-written setters return false and change nothing when a value does not fit.
 */
#include "scene/camera/map/MapCameraComponents.h"

#include <string>
#include <type_traits>

#include "engine/assets/CurveFields.h"
#include "scene/camera/map/DungeonCameraCtrl.h"
#include "scene/camera/map/MapObjectTriggers.h"
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"
#include "scene/camera/map/WorldMapCameras.h"
#include "scene/input/GestureControllers.h"

namespace YarvGame {

namespace {

// The tuning every map camera takes from its scene.
template <class T>
void DriverFields(engine::ComponentRegistry& r, const char* name) {
    using namespace engine::fields;
    auto& f = Add<T>(r, name).fields;
    f["AutoUseCameraOffset"] = Bool(&T::AutoUseCameraOffset);
    f["BeginOnEnable"] = Bool(&T::BeginOnEnable);
    f["MinDragDistance"] = Float(&T::MinDragDistance);
    f["DragSpeed"] = Float(&T::DragSpeed);
    f["AutoSpeed"] = Bool(&T::AutoSpeed);
    f["FollowSpeed"] = Float(&T::FollowSpeed);
    f["movementType"] = Enum(&T::movementType);
    f["Elasticity"] = Float(&T::Elasticity);
    f["viewSize"] = Float(&T::viewSize);
    f["DebugMode"] = Bool(&T::DebugMode);
    f["VirtualCamera"] = OfComponent<T>(NodeComponent(&T::VirtualCamera));
    f["boundLB"] = OfComponent<T>(Ref(&T::boundLB));
    f["boundRT"] = OfComponent<T>(Ref(&T::boundRT));
    f["AnimCurve"] = OfComponent<T>(Curve(&T::AnimCurve));
    // Accepts only an object reference that points to a Transform. A value of another kind, or a
    // reference to something else, gives a null pointer at one of the two casts and is refused.
    // The target is set through SetTarget rather than by writing the member.
    f["_target"] = [](engine::Component& c, const engine::FieldValue& value) {
        auto* ref = std::get_if<engine::ObjectReference>(&value);
        auto* target = ref ? dynamic_cast<engine::Transform*>(ref->object) : nullptr;
        if (!target) return false;
        // The unchecked cast relies on this setter being in the field table of T, so that the
        // component passed in is a T.
        static_cast<T&>(c).SetTarget(target);
        return true;
    };
    // These blocks must be `if constexpr`: for a T without the named members the body is
    // discarded, while an ordinary `if` would fail to compile. The base-class test holds for the
    // class itself and for everything derived from it.
    if constexpr (std::is_base_of_v<VirtualCamMapSceneCtrl, T>) {
        f["AutoCheckFOV"] = Bool(&T::AutoCheckFOV);
        f["ForceAdapterBorderZ"] = Bool(&T::ForceAdapterBorderZ);
    }
    if constexpr (std::is_base_of_v<WorldMapSceneCtrl, T>) {
        f["ZoomController"] = OfComponent<T>(NodeComponent(&T::ZoomController));
        f["ZoomSpeed"] = Float(&T::ZoomSpeed);
        f["ZoomFollowSpeed"] = Float(&T::ZoomFollowSpeed);
        f["TranslateTime"] = Float(&T::TranslateTime);
        f["ResetSpeed"] = Float(&T::ResetSpeed);
        f["MiddlePathValue"] = Float(&T::MiddlePathValue);
    }
    // An exact type match, unlike the tests above: a class derived from one of these two would not
    // get `max` and `min` without being named here. The same goes for the dungeon fields below.
    if constexpr (std::is_same_v<CharacterOverviewCameraCtrl, T> || std::is_same_v<SimulationTrainCameraCtrl, T>) {
        f["max"] = Float(&T::max);
        f["min"] = Float(&T::min);
    }
    if constexpr (std::is_same_v<DungeonCameraCtrl, T>) {
        f["NeedRevolve"] = Bool(&T::NeedRevolve);
        f["RotationAnimCurve"] = OfComponent<T>(Curve(&T::RotationAnimCurve));
    }
}

}  // namespace

// A camera controller gets its authored fields only through its own DriverFields call, so a new
// one needs a line here even if its base class is already registered.
void RegisterMapCameraComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    // Scenes carry the gesture controllers the cameras and scripts listen to; nothing of them is authored.
    Add<Input::DragController>(r, "DragController");
    Add<Input::TapController>(r, "TapController");
    Add<Input::ZoomController>(r, "ZoomController");
    auto& config = Add<VirtualCamMapConfig>(r, "VirtualCamMapConfig").fields;
    config["Fov"] = Float(&VirtualCamMapConfig::Fov);
    config["PitchAngle"] = Float(&VirtualCamMapConfig::PitchAngle);
    config["YawAngle"] = Float(&VirtualCamMapConfig::YawAngle);
    config["Distance"] = Float(&VirtualCamMapConfig::Distance);
    // A back-reference to the scene's controller; nothing in the client reads it.
    config["SceneCtrl"] = [](engine::Component& c, const engine::FieldValue& value) {
        // The reference may name any component on the controller's scene object; what is stored is
        // the MapCameraDriver found on that object, not the referenced component itself.
        auto* ref = std::get_if<engine::ObjectReference>(&value);
        auto* node = ref ? dynamic_cast<engine::Component*>(ref->object) : nullptr;
        auto* ctrl = node && node->sceneObject() ? node->sceneObject()->GetComponent<MapCameraDriver>() : nullptr;
        // Reached with null for a value that is no reference, a reference to no component, a
        // component without a scene object, or an object without a driver. SceneCtrl then keeps
        // its value.
        if (!ctrl) return false;
        static_cast<VirtualCamMapConfig&>(c).SceneCtrl = engine::Handle<engine::Component>(ctrl);
        return true;
    };
    // Vectors and strings are assigned through a lambda with the value type spelled out, as for
    // `path` further down.
    config["OffsetFromCenter"] =
        Set<VirtualCamMapConfig, glm::vec3>([](VirtualCamMapConfig& c, const glm::vec3& v) { c.OffsetFromCenter = v; });
    DriverFields<VirtualCamMapSceneCtrl>(r, "VirtualCamMapSceneCtrl");
    DriverFields<WorldMapSceneCtrl>(r, "WorldMapSceneCtrl");
    DriverFields<CharacterOverviewCameraCtrl>(r, "CharacterOverviewCameraCtrl");
    DriverFields<SimulationTrainCameraCtrl>(r, "SimulationTrainCameraCtrl");
    DriverFields<DungeonCameraCtrl>(r, "DungeonCameraCtrl");
    // Registered with no authored fields of its own; the authored numbers belong to
    // MapCameraOffsetConfig, which follows. The driver looks for this component on its own scene
    // object in Awake.
    Add<MapCameraOffsetComponent>(r, "MapCameraOffsetComponent");
    auto& offset = Add<MapCameraOffsetConfig>(r, "MapCameraOffsetConfig").fields;
    offset["offset"] = Float(&MapCameraOffsetConfig::offset);
    offset["offset_y"] = Float(&MapCameraOffsetConfig::offset_y);
    offset["time"] = Float(&MapCameraOffsetConfig::time);
    offset["Spot"] = Bool(&MapCameraOffsetConfig::Spot);
    offset["SpotTime"] = Float(&MapCameraOffsetConfig::SpotTime);
    offset["AnimCurve"] = OfComponent<MapCameraOffsetConfig>(Curve(&MapCameraOffsetConfig::AnimCurve));
    offset["path"] = Set<MapCameraOffsetConfig, std::string>(
        [](MapCameraOffsetConfig& c, const std::string& path) { c.path = path; });
    // With a single field to bind, the setter is put straight into the table of the new entry.
    Add<ThreeDObjectTrigger>(r, "ThreeDObjectTrigger").fields["DisableClickWhenDrag"] =
        Bool(&ThreeDObjectTrigger::DisableClickWhenDrag);
    auto& trigger = Add<MapObjectTrigger>(r, "MapObjectTrigger").fields;
    trigger["DisableClickWhenDrag"] = Bool(&MapObjectTrigger::DisableClickWhenDrag);
    trigger["index"] = Int(&MapObjectTrigger::index);
}

}  // namespace YarvGame
