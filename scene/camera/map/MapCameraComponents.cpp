#include "scene/camera/map/MapCameraComponents.h"

#include <string>
#include <type_traits>

#include "engine/assets/FieldSetters.h"
#include "scene/camera/map/DungeonCameraCtrl.h"
#include "scene/camera/map/MapObjectTriggers.h"
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"
#include "scene/camera/map/WorldMapCameras.h"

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
    if constexpr (std::is_base_of_v<VirtualCamMapSceneCtrl, T>) {
        f["AutoCheckFOV"] = Bool(&T::AutoCheckFOV);
        f["ForceAdapterBorderZ"] = Bool(&T::ForceAdapterBorderZ);
    }
}

}  // namespace

void RegisterMapCameraComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    auto& config = Add<VirtualCamMapConfig>(r, "VirtualCamMapConfig").fields;
    config["Fov"] = Float(&VirtualCamMapConfig::Fov);
    config["PitchAngle"] = Float(&VirtualCamMapConfig::PitchAngle);
    config["YawAngle"] = Float(&VirtualCamMapConfig::YawAngle);
    config["Distance"] = Float(&VirtualCamMapConfig::Distance);
    config["OffsetFromCenter"] =
        Set<VirtualCamMapConfig, glm::vec3>([](VirtualCamMapConfig& c, const glm::vec3& v) { c.OffsetFromCenter = v; });
    DriverFields<VirtualCamMapSceneCtrl>(r, "VirtualCamMapSceneCtrl");
    DriverFields<WorldMapSceneCtrl>(r, "WorldMapSceneCtrl");
    DriverFields<CharacterOverviewCameraCtrl>(r, "CharacterOverviewCameraCtrl");
    DriverFields<SimulationTrainCameraCtrl>(r, "SimulationTrainCameraCtrl");
    DriverFields<DungeonCameraCtrl>(r, "DungeonCameraCtrl");
    Add<MapCameraOffsetComponent>(r, "MapCameraOffsetComponent");
    auto& offset = Add<MapCameraOffsetConfig>(r, "MapCameraOffsetConfig").fields;
    offset["offset"] = Float(&MapCameraOffsetConfig::offset);
    offset["offset_y"] = Float(&MapCameraOffsetConfig::offset_y);
    offset["time"] = Float(&MapCameraOffsetConfig::time);
    offset["path"] = Set<MapCameraOffsetConfig, std::string>(
        [](MapCameraOffsetConfig& c, const std::string& path) { c.path = path; });
    Add<ThreeDObjectTrigger>(r, "ThreeDObjectTrigger").fields["DisableClickWhenDrag"] =
        Bool(&ThreeDObjectTrigger::DisableClickWhenDrag);
    auto& trigger = Add<MapObjectTrigger>(r, "MapObjectTrigger").fields;
    trigger["DisableClickWhenDrag"] = Bool(&MapObjectTrigger::DisableClickWhenDrag);
    trigger["index"] = Int(&MapObjectTrigger::index);
}

}  // namespace YarvGame
