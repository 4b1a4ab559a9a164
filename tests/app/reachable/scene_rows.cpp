// The scene/ rows of the reachability check (Rows.h).

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/ui/Camera.h"
#include "engine/render/VirtualCameras.h"
#include "scene/camera/AdventureLOD.h"
#include "scene/camera/Mixer.h"
#include "scene/camera/helpers/CameraHelpers.h"
#include "scene/camera/map/DungeonCameraCtrl.h"
#include "scene/camera/map/MapCameraOffset.h"
#include "scene/camera/map/MapObjectTriggers.h"
#include "scene/camera/map/WorldMapCameras.h"
#include "scene/escape/EscapeModule.h"
#include "scene/input/GestureControllers.h"
#include "scene/input/LongPressEventTrigger.h"
#include "scene/input/TouchHelpers.h"
#include "scene/input/models/ModelDragCtrl.h"
#include "scene/input/models/PetControllers.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using Root = engine::SceneObject;

// Each entry pairs a field with the JSON it is saved as and a check that reads the loaded member
// back. The nodes named in that JSON must exist in `.children`, since the checks look them up
// there by the same names; renaming one side alone breaks the row. An entry with empty JSON and a
// null check, such as rotateMulti, carries instead the reason why no saved value is given for it.
ComponentRow PetRotateRow() {
    using YarvGame::Input::PetRotateController;
    // The pointer to member lets one lambda serve every plain float of the controller. The number
    // is given twice, once as JSON text and once as the expected float, so both must be edited
    // together: "-90" goes with -90.0f.
    auto f = [](const char* name, const char* json, float expected, float PetRotateController::*field) {
        // Both captures are by value because the check is stored in the row and runs after this
        // function has returned; a reference to `expected` or `field` would dangle by then.
        return Field{name, json, [expected, field](auto& c, Root&) {
                         EXPECT_FLOAT_EQ(As<PetRotateController>(c).*field, expected);
                     }};
    };
    // Designated initializers must follow the declaration order of ComponentRow, so `.type`,
    // `.fields` and `.children` cannot be rearranged here or in the other rows.
    return {
        .type = "PetRotateController",
        .fields =
            {
                {"rotateSceneObject", R"({"$node": "Model"})",
                 [](auto& c, Root& root) {
                     // This handle is compared with what NodeObject finds, the scene object, while
                     // verticalRoot below is compared with what Node finds, the transform. Both
                     // are saved in the same `$node` form, so the type of the member decides which
                     // of the two is expected.
                     EXPECT_EQ(As<PetRotateController>(c).rotateSceneObject.Get(), NodeObject(root, "Model"));
                 }},
                {"verticalRoot", R"({"$node": "Pivot/Pitch"})",
                 [](auto& c, Root& root) {
                     // The path steps down through the children: "Pivot/Pitch" is the node Pitch
                     // nested under Pivot in `.children`, so moving Pitch to the top level would
                     // make this lookup miss.
                     EXPECT_EQ(As<PetRotateController>(c).verticalRoot.Get(), Node(root, "Pivot/Pitch"));
                 }},
                {"RTTextureObj", R"({"$node": "Picture"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<PetRotateController>(c).RTTextureObj.Get(), NodeObject(root, "Picture"));
                 }},
                {"CanUICamera", "true", [](auto& c, Root&) { EXPECT_TRUE(As<PetRotateController>(c).CanUICamera); }},
                {"Though3DUI", "true", [](auto& c, Root&) { EXPECT_TRUE(As<PetRotateController>(c).Though3DUI); }},
                f("modelRotateSpeed", "5", 5.0f, &PetRotateController::modelRotateSpeed),
                f("cameraRotateSpeed", "3", 3.0f, &PetRotateController::cameraRotateSpeed),
                f("maxUpAngle", "30", 30.0f, &PetRotateController::maxUpAngle),
                f("maxDownAngle", "15", 15.0f, &PetRotateController::maxDownAngle),
                f("maxPitchAngle", "90", 90.0f, &PetRotateController::maxPitchAngle),
                f("minPitchAngle", "-90", -90.0f, &PetRotateController::minPitchAngle),
                f("canRotate", "0.5", 0.5f, &PetRotateController::canRotate),
                f("moveDamp", "0.1", 0.1f, &PetRotateController::moveDamp),
                {"rotateMulti", "", nullptr, "set by the zoom controller while two fingers are down"},
            },
        .children = R"([{"name": "Model"}, {"name": "Pivot", "children": [{"name": "Pitch"}]}, {"name": "Picture"}])",
    };
}

// The mixer and its unit are separate component types, so each gets its own row with its own child
// nodes; neither row relies on the nodes of the other.
std::vector<ComponentRow> MixerRows() {
    using YarvGame::VirtualCamMixer;
    using YarvGame::VirtualCamMixerUnit;
    // The curve is sampled exactly at its last key, so the result does not depend on how the curve
    // interpolates between keys: with keys [0, 1] and [1, 0], Evaluate(1.0f) must give 0.
    ComponentRow mixer{
        .type = "VirtualCamMixer",
        .fields =
            {
                {"Trigger", R"({"$node": "Player"})",
                 [](auto& c, Root& root) { EXPECT_EQ(As<VirtualCamMixer>(c).Trigger.Get(), Node(root, "Player")); }},
                {"animationCurve", "[[0, 1], [1, 0]]",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<VirtualCamMixer>(c).animationCurve.Evaluate(1.0f), 0.0f); }},
                {"OneMinusGlobalWeight", "true",
                 [](auto& c, Root&) { EXPECT_TRUE(As<VirtualCamMixer>(c).OneMinusGlobalWeight); }},
                {"mixingCamera", "", nullptr, "the mixing camera on the mixer's own object, found when it wakes"},
            },
        .children = R"([{"name": "Player"}])",
    };
    // The saved reference names just the node Cam, yet the member holds a camera component. The
    // expected value is therefore fetched from that node with GetComponent, and Cam needs a
    // VirtualCamera among its components in `.children`. isGlobal is written out by hand because
    // it is saved as false, which Flag cannot do.
    ComponentRow unit{
        .type = "VirtualCamMixerUnit",
        .fields =
            {
                {"virtualCamera", R"({"$node": "Cam"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<VirtualCamMixerUnit>(c).virtualCamera.Get(),
                               NodeObject(root, "Cam")->GetComponent<engine::VirtualCamera>());
                 }},
                {"isGlobal", "false", [](auto& c, Root&) { EXPECT_FALSE(As<VirtualCamMixerUnit>(c).isGlobal); }},
                {"blendDistance", "2",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<VirtualCamMixerUnit>(c).blendDistance, 2.0f); }},
                {"weight", "0.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<VirtualCamMixerUnit>(c).weight, 0.5f); }},
            },
        .children = R"([{"name": "Cam", "components": [{"type": "VirtualCamera"}]}])",
    };
    return {mixer, unit};
}

// A float field of T saved as `json` and read back as `expected`.
template <class T>
Field Float(const char* name, const char* json, float expected, float T::*field) {
    // T is deduced from the pointer to member. For an inherited member, `&Derived::field` has the
    // type of the class that declares it, so T becomes that base and As is asked for the base
    // rather than for the component's own class. EXPECT_FLOAT_EQ allows a few units in the last
    // place, so a text such as "0.3" need not parse to the very same bits as 0.3f.
    return {name, json, [expected, field](auto& c, Root&) { EXPECT_FLOAT_EQ(As<T>(c).*field, expected); }};
}
// The saved value is fixed to true, so a flag that loading leaves at false is caught. A flag to be
// tested with false, such as BeginOnEnable or Spot, needs its own entry with its own check.
template <class T>
Field Flag(const char* name, bool T::*field) {
    return {name, "true", [field](auto& c, Root&) { EXPECT_TRUE(As<T>(c).*field); }};
}
// A reference of T to the node at `path` (a transform), or to its first component of kind X.
template <class T, class X>
Field NodeRef(const char* name, const char* path, engine::Handle<X> T::*field) {
    // Doubled braces are fmt's escape for literal ones, so the path "Cam" yields {"$node": "Cam"}.
    // The path is also copied into a std::string inside the check, which therefore does not depend
    // on the caller's buffer still being there when it runs.
    return {name, fmt::format(R"({{"$node": "{}"}})", path), [path = std::string(path), field](auto& c, Root& root) {
                X* expected = nullptr;
                // The choice has to be made at compile time: Node gives a transform and NodeObject
                // a scene object, and neither pointer could be assigned to an X* of another kind.
                // Branches that do not apply are discarded without being instantiated. For the
                // path "LB" and a transform handle the first branch runs; for "Route" and a
                // CameraPath handle the last one does.
                if constexpr (std::is_same_v<X, engine::Transform>)
                    expected = Node(root, path);
                else if constexpr (std::is_same_v<X, engine::SceneObject>)
                    expected = NodeObject(root, path);
                else
                    expected = NodeObject(root, path)->template GetComponent<X>();
                // A null expected value must stop the check here. If the node lacked the component
                // and the handle had also stayed unset, both sides below would be null and would
                // compare equal, so the row would pass without testing anything. ASSERT_NE returns
                // from the enclosing function, which works because this lambda returns void.
                ASSERT_NE(expected, nullptr);
                // The inner parentheses are required: `.*` binds more loosely than a member call,
                // so without them Get() would be applied to `field` itself.
                EXPECT_EQ((As<T>(c).*field).Get(), expected);
            }};
}

// virtualCamera and cm_pos both name the node Cam; NodeRef works out from each handle's type what
// to expect there. Rotator must carry a PetRotateController for the same reason. Limits that come
// in pairs get different numbers, such as 6 and 2 for maxZ and minZ, so a value loaded into the
// wrong one of the two fails.
ComponentRow PetZoomRow() {
    using YarvGame::Input::PetZoomController;
    using T = PetZoomController;
    return {
        .type = "PetZoomController",
        .fields =
            {
                NodeRef("petRotateController", "Rotator", &T::petRotateController),
                NodeRef("virtualCamera", "Cam", &T::virtualCamera),
                NodeRef("cm_pos", "Cam", &T::cm_pos),
                Flag("CanUICamera", &T::CanUICamera),
                Float("maxZ", "6", 6.0f, &T::maxZ),
                Float("minZ", "2", 2.0f, &T::minZ),
                Float("maxY", "0.5", 0.5f, &T::maxY),
                Float("minY", "-2", -2.0f, &T::minY),
                Float("zoomSpeed", "0.25", 0.25f, &T::zoomSpeed),
                Float("zoomDamp", "0.75", 0.75f, &T::zoomDamp),
                Float("deadZone", "3", 3.0f, &T::deadZone),
                Float("scrollWheelMulti", "2", 2.0f, &T::scrollWheelMulti),
                {"mZoomController", "", nullptr, "the zoom controller on its own object, added when it wakes"},
                {"aim", "", nullptr, "the virtual camera's aim, taken when it is enabled"},
            },
        .children = R"([{"name": "Rotator", "components": [{"type": "PetRotateController"}]},
                        {"name": "Cam", "components": [{"type": "VirtualCamera"}]}])",
    };
}

// The entries with empty JSON are filled at run time by scripts, so they have nothing to load from
// a saved scene. The Target reference is the one entry that needs a node, which is why `.children`
// holds nothing but Model.
ComponentRow ModelDragRow() {
    using YarvGame::Input::ModelDragCtrl;
    // A local helper is needed because Float and Flag take only float and bool members. Integers
    // are compared exactly, and the three layers use different values, 256, 512 and 1024, so
    // reading one layer's value into another fails.
    auto layer = [](const char* name, const char* json, int expected, int32_t ModelDragCtrl::*field) {
        return Field{name, json,
                     [expected, field](auto& c, Root&) { EXPECT_EQ(As<ModelDragCtrl>(c).*field, expected); }};
    };
    return {
        .type = "ModelDragCtrl",
        .fields =
            {
                NodeRef("Target", "Model", &ModelDragCtrl::Target),
                layer("PickTargetLayer", "256", 256, &ModelDragCtrl::PickTargetLayer),
                layer("SweepLayer", "512", 512, &ModelDragCtrl::SweepLayer),
                layer("ClickLayer", "1024", 1024, &ModelDragCtrl::ClickLayer),
                {"FstParam", "", nullptr, "the script's table, given by the script"},
                {"OnPickTarget", "", nullptr, "script callbacks, set by the script"},
            },
        .children = R"([{"name": "Model"}])",
    };
}

// A child node can carry components with saved fields of their own: Route is given a CameraPath
// with waypoints so that the manager's `path` has a component to resolve to. The CameraPath row
// then checks the loading of those same waypoints directly, so a failure there helps to tell a
// broken path from a broken reference.
std::vector<ComponentRow> LodRows() {
    using namespace YarvGame;
    return {
        {.type = "AdventureLODManager",
         .fields = {NodeRef("path", "Route", &AdventureLODManager::path)},
         .children = R"([{"name": "Route", "components": [{"type": "CameraPath",
                         "fields": {"m_Waypoints": [[0, 10, 0], [0, 2, 5]], "m_Looped": true}}]}])"},
        {.type = "CameraPath",
         .fields = {{"m_Waypoints", "[[0, 10, 0], [0, 2, 5]]",
                     [](auto& c, Root&) {
                         const auto& points = As<engine::CameraPath>(c).m_Waypoints;
                         // The size is asserted before any element is read, because indexing a
                         // shorter vector would run past its end. With ASSERT the check stops at a
                         // wrong size instead of going on to points[1].
                         ASSERT_EQ(points.size(), 2u);
                         // Looking at the second point shows that the list was read beyond its
                         // first entry and that the components kept their order: [0, 2, 5] must
                         // become x 0, y 2, z 5. Small whole numbers are exact in floating point,
                         // so plain equality is enough.
                         EXPECT_EQ(points[1], glm::vec3(0, 2, 5));
                     }},
                    Flag("m_Looped", &engine::CameraPath::m_Looped)}},
        {.type = "AdventureActiveLODComponent",
         .fields = {{"ActiveRange", "[20, 40]",
                     [](auto& c, Root&) {
                         // A range is saved as a two-element array with the lower end first, so
                         // [20, 40] must give min 20 and max 40. Both ends are checked, which
                         // would reveal a swap.
                         EXPECT_FLOAT_EQ(As<AdventureActiveLODComponent>(c).ActiveRange.min, 20.0f);
                         EXPECT_FLOAT_EQ(As<AdventureActiveLODComponent>(c).ActiveRange.max, 40.0f);
                     }}}},
        {.type = "AdventureAlphaLODComponent",
         .fields = {{"ProgressRange", "[10, 60]",
                     [](auto& c, Root&) {
                         // These ends are compared exactly rather than with the float tolerance
                         // used for ActiveRange above. For AlphaRange below only the upper end,
                         // 80, is compared.
                         EXPECT_EQ(As<AdventureAlphaLODComponent>(c).ProgressRange.min, 10);
                         EXPECT_EQ(As<AdventureAlphaLODComponent>(c).ProgressRange.max, 60);
                     }},
                    {"AlphaRange", "[0, 80]",
                     [](auto& c, Root&) { EXPECT_EQ(As<AdventureAlphaLODComponent>(c).AlphaRange.max, 80); }},
                    {"image", "", nullptr, "the image on its own object, found when it wakes"}}},
        {.type = "AdventureAnimLODComponent",
         .fields = {{"triggerList",
                     R"([{"progress": 50, "layer": 1, "less": "Low", "big": "High", "playOnAwake": true},
                         {"progress": 20, "less": "Ground", "big": "Air"}])",
                     [](auto& c, Root&) {
                         // The two entries differ on purpose in what they spell out: the first
                         // gives all five keys, while the second leaves out `layer` and
                         // `playOnAwake`. This covers both reading the values and falling back
                         // when a key is absent.
                         const auto& list = As<AdventureAnimLODComponent>(c).triggerList;
                         // As with the waypoints, the count has to be right before list[0] and
                         // list[1] may be read.
                         ASSERT_EQ(list.size(), 2u);
                         EXPECT_FLOAT_EQ(list[0].progress, 50.0f);
                         EXPECT_EQ(list[0].layer, 1);
                         EXPECT_EQ(list[0].less, "Low");
                         EXPECT_EQ(list[0].big, "High");
                         EXPECT_TRUE(list[0].playOnAwake);
                         EXPECT_EQ(list[1].big, "Air");
                         // The second entry has no `playOnAwake` key, so false is the value a
                         // trigger must have when nothing is saved. It also shows that the true of
                         // the first entry is not carried over to the next one.
                         EXPECT_FALSE(list[1].playOnAwake);
                     }},
                    {"animator", "", nullptr, "the animator on its own object, found when it wakes"}}},
        {.type = "AdvAnchorFollow",
         .fields = {NodeRef("FollowSceneObject", "Marker", &AdvAnchorFollow::FollowSceneObject),
                    {"followOffset", "[30, -20, 1]",
                     [](auto& c, Root&) { EXPECT_EQ(As<AdvAnchorFollow>(c).followOffset, glm::vec3(30, -20, 1)); }},
                    Float("distance", "4", 4.0f, &AdvAnchorFollow::distance)},
         .children = R"([{"name": "Marker"}])"},
        {.type = "AnchorTag",
         .fields = {{"tags", "[3, 7, 11]",
                     [](auto& c, Root&) {
                         // The extra parentheses keep the macro from splitting its arguments at
                         // the commas inside the braces; without them the preprocessor would see
                         // more than two arguments. Comparing whole vectors checks the length, the
                         // values and their order at once.
                         EXPECT_EQ(As<AnchorTag>(c).tags, (std::vector<int32_t>{3, 7, 11}));
                     }},
                    NodeRef("anchorRoot", "Anchors", &AnchorTag::anchorRoot)},
         .children = R"([{"name": "Anchors"}])"},
        {.type = "AdventureCameraOffsetConfig",
         .fields = {{"height", "12", [](auto& c, Root&) { EXPECT_EQ(As<AdventureCameraOffsetConfig>(c).height, 12); }},
                    Float("offset", "1.5", 1.5f, &AdventureCameraOffsetConfig::offset)}},
    };
}

// Several entries here have no saved value because the component finds or records it while
// running. ResetCameraTransform has neither fields nor children, so its row names the type alone.
// The follower's source and target are two separate Camera nodes, so a mix-up of the two
// references cannot pass.
std::vector<ComponentRow> CameraHelperRows() {
    using namespace YarvGame;
    return {
        {.type = "AdjustCameraFovCtrl",
         .fields = {{"cameraBrain", "", nullptr, "the brain on its own object"},
                    {"currentVirtualCamera", "", nullptr, "the last activated camera, set as cameras change"}}},
        {.type = "AdjustCamFovCfg",
         .fields = {{"m_initialFov", "", nullptr, "recorded from the camera at its first adaptation"}}},
        {.type = "CameraPropertyFollower",
         .fields = {{"selectedProperty", "33",
                     [](auto& c, Root&) {
                         // The property is saved as a plain number, and the check casts the same
                         // number to the enum, so the test depends on the stored integer and not
                         // on the name of an enumerator.
                         EXPECT_EQ(As<CameraPropertyFollower>(c).selectedProperty, static_cast<TargetProperty>(33));
                     }},
                    {"updateType", "1",
                     [](auto& c, Root&) {
                         // Here the saved number is tied to a named enumerator: 1 must mean
                         // LateInFrame. Reordering UpdateType would change the meaning of saved
                         // scenes, and this check would fail.
                         EXPECT_EQ(As<CameraPropertyFollower>(c).updateType, UpdateType::LateInFrame);
                     }},
                    NodeRef("source", "Source", &CameraPropertyFollower::source),
                    NodeRef("follower", "Follower", &CameraPropertyFollower::follower)},
         .children = R"([{"name": "Source", "components": [{"type": "Camera"}]},
                         {"name": "Follower", "components": [{"type": "Camera"}]}])"},
        {.type = "RenderDepthCamera",
         .fields = {{"replaceShader", "", nullptr, "shaders are the renderer's own; no template names one"}}},
        {.type = "ResetCameraTransform"},
        {.type = "CamCfg",
         .fields = {Float("vectorSmooth", "0.3", 0.3f, &CamCfg::vectorSmooth),
                    Float("rotationSmooth", "4", 4.0f, &CamCfg::rotationSmooth),
                    Flag("debugMode", &CamCfg::debugMode),
                    {"offset_config", "[0, 2, -6]",
                     [](auto& c, Root&) { EXPECT_EQ(As<CamCfg>(c).offset_config, glm::vec3(0, 2, -6)); }}}},
    };
}

// What every map camera controller takes from its scene, and what each kind adds.
template <class T>
ComponentRow MapDriverRow(const char* type, std::vector<Field> extra = {}) {
    // These entries need T to have every member named here, declared by itself or inherited, or
    // the template does not compile for it. Curve pairs are time then value, so [1, 2] gives 2 at
    // time 1. `_target` is read back through Target() rather than as a field, and the saved 2 for
    // movementType must load as Clamped.
    std::vector<Field> fields{
        Flag("AutoUseCameraOffset", &T::AutoUseCameraOffset),
        NodeRef("VirtualCamera", "Cam", &T::VirtualCamera),
        {"BeginOnEnable", "false", [](auto& c, Root&) { EXPECT_FALSE(As<T>(c).BeginOnEnable); }},
        Float("MinDragDistance", "0.6", 0.6f, &T::MinDragDistance),
        Float("DragSpeed", "2", 2.0f, &T::DragSpeed),
        Flag("AutoSpeed", &T::AutoSpeed),
        Float("FollowSpeed", "5", 5.0f, &T::FollowSpeed),
        NodeRef("boundLB", "LB", &T::boundLB),
        NodeRef("boundRT", "RT", &T::boundRT),
        {"AnimCurve", "[[0, 0], [1, 2]]",
         [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<T>(c).AnimCurve.Evaluate(1.0f), 2.0f); }},
        {"movementType", "2",
         [](auto& c, Root&) { EXPECT_EQ(As<T>(c).movementType, YarvGame::MovementType::Clamped); }},
        Float("Elasticity", "0.2", 0.2f, &T::Elasticity),
        Float("viewSize", "8", 8.0f, &T::viewSize),
        Flag("DebugMode", &T::DebugMode),
        {"_target", R"({"$node": "Target"})",
         [](auto& c, Root& root) { EXPECT_EQ(As<T>(c).Target(), Node(root, "Target")); }},
    };
    // std::is_base_of_v is also true for the class itself, so the VirtualCamMapSceneCtrl row gets
    // these two flags as well as the rows of its subclasses. For a T outside that family the block
    // is discarded at compile time, so such a class need not have the two members.
    if constexpr (std::is_base_of_v<YarvGame::VirtualCamMapSceneCtrl, T>) {
        fields.push_back(Flag("AutoCheckFOV", &T::AutoCheckFOV));
        fields.push_back(Flag("ForceAdapterBorderZ", &T::ForceAdapterBorderZ));
    }
    // `extra` was taken by value, so its entries can be moved out without touching the caller's.
    // They follow the shared ones, and their node references must resolve against the fixed
    // children below: Zoom is there for the ZoomController reference that the WorldMapSceneCtrl
    // row adds.
    for (auto& f : extra) fields.push_back(std::move(f));
    return {
        .type = type,
        .fields = std::move(fields),
        .children = R"([{"name": "Cam", "components": [{"type": "VirtualCamera"}]}, {"name": "LB"}, {"name": "RT"},
                        {"name": "Target"}, {"name": "Zoom", "components": [{"type": "ZoomController"}]}])",
    };
}

// The controllers that share settings go through MapDriverRow, with just their own additions
// passed as a list, while the remaining components are written out in full. A new controller of
// that kind should normally be one more MapDriverRow call; any node its extra fields refer to must
// first be added to the children that MapDriverRow supplies.
std::vector<ComponentRow> MapCameraRows() {
    using namespace YarvGame;
    using World = WorldMapSceneCtrl;
    using Overview = CharacterOverviewCameraCtrl;
    using Train = SimulationTrainCameraCtrl;
    return {
        {.type = "VirtualCamMapConfig",
         .fields = {Float("Fov", "40", 40.0f, &VirtualCamMapConfig::Fov),
                    Float("PitchAngle", "45", 45.0f, &VirtualCamMapConfig::PitchAngle),
                    Float("YawAngle", "30", 30.0f, &VirtualCamMapConfig::YawAngle),
                    Float("Distance", "-20", -20.0f, &VirtualCamMapConfig::Distance),
                    {"OffsetFromCenter", "[1, 0, 2]",
                     [](auto& c, Root&) {
                         EXPECT_EQ(As<VirtualCamMapConfig>(c).OffsetFromCenter, glm::vec3(1, 0, 2));
                     }},
                    {"SceneCtrl", R"({"$node": "Ctrl"})",
                     [](auto& c, Root& root) {
                         // The reference must resolve to the VirtualCamMapSceneCtrl component on
                         // Ctrl, not to the node, so the expected pointer is fetched by that type.
                         // Ctrl carries the component in `.children` for this purpose.
                         EXPECT_EQ(As<VirtualCamMapConfig>(c).SceneCtrl.Get(),
                                   NodeObject(root, "Ctrl")->GetComponent<VirtualCamMapSceneCtrl>());
                     }}},
         .children = R"([{"name": "Ctrl", "components": [{"type": "VirtualCamMapSceneCtrl"}]}])"},
        MapDriverRow<VirtualCamMapSceneCtrl>("VirtualCamMapSceneCtrl"),
        MapDriverRow<World>("WorldMapSceneCtrl",
                            {NodeRef("ZoomController", "Zoom", &World::ZoomController),
                             Float("ZoomSpeed", "0.3", 0.3f, &World::ZoomSpeed),
                             Float("ZoomFollowSpeed", "3", 3.0f, &World::ZoomFollowSpeed),
                             Float("TranslateTime", "2", 2.0f, &World::TranslateTime),
                             Float("ResetSpeed", "500", 500.0f, &World::ResetSpeed),
                             Float("MiddlePathValue", "1.5", 1.5f, &World::MiddlePathValue),
                             {"trackedDolly", "", nullptr, "the virtual camera's path body, taken when it starts"}}),
        MapDriverRow<Overview>("CharacterOverviewCameraCtrl",
                               {Float("max", "2.5", 2.5f, &Overview::max),
                                Float("min", "-2.5", -2.5f, &Overview::min),
                                {"config", "", nullptr, "the configuration on its own object, taken when it starts"}}),
        MapDriverRow<Train>("SimulationTrainCameraCtrl",
                            {Float("max", "2.5", 2.5f, &Train::max), Float("min", "-2.5", -2.5f, &Train::min)}),
        MapDriverRow<DungeonCameraCtrl>(
            "DungeonCameraCtrl", {Flag("NeedRevolve", &DungeonCameraCtrl::NeedRevolve),
                                  {"RotationAnimCurve", "[[0, 0], [1, 3]]",
                                   [](auto& c, Root&) {
                                       // The end value 3 differs from the 2 that AnimCurve yields
                                       // in the same row, so a controller that loaded one curve
                                       // into the other's member would fail.
                                       EXPECT_FLOAT_EQ(As<DungeonCameraCtrl>(c).RotationAnimCurve.Evaluate(1.0f), 3.0f);
                                   }}}),
        {.type = "MapCameraOffsetComponent"},
        {.type = "MapCameraOffsetConfig",
         .fields = {{"Spot", "false", [](auto& c, Root&) { EXPECT_FALSE(As<MapCameraOffsetConfig>(c).Spot); }},
                    Float("SpotTime", "0.25", 0.25f, &MapCameraOffsetConfig::SpotTime),
                    Float("offset", "80", 80.0f, &MapCameraOffsetConfig::offset),
                    Float("offset_y", "10", 10.0f, &MapCameraOffsetConfig::offset_y),
                    {"AnimCurve", "[[0, 0], [1, 4]]",
                     [](auto& c, Root&) {
                         // Time 1 is the last key and its value is 4, so no interpolation is
                         // involved. In the `path` entry further down the inner quotes belong to
                         // the JSON: the text "Map_Root" with its quotes is a JSON string, and the
                         // loaded value is the bare name.
                         EXPECT_FLOAT_EQ(As<MapCameraOffsetConfig>(c).AnimCurve.Evaluate(1.0f), 4.0f);
                     }},
                    Float("time", "0.75", 0.75f, &MapCameraOffsetConfig::time),
                    {"path", R"("Map_Root")",
                     [](auto& c, Root&) { EXPECT_EQ(As<MapCameraOffsetConfig>(c).path, "Map_Root"); }},
                    {"comp", "", nullptr, "found at `path` when the configuration is created"}}},
        {.type = "ThreeDObjectTrigger",
         .fields = {Flag("DisableClickWhenDrag", &ThreeDObjectTrigger::DisableClickWhenDrag),
                    {"collider", "", nullptr, "the first collider on the object or below, found when it wakes"}}},
        {.type = "MapObjectTrigger",
         .fields = {Flag("DisableClickWhenDrag", &MapObjectTrigger::DisableClickWhenDrag),
                    {"index", "4", [](auto& c, Root&) { EXPECT_EQ(As<MapObjectTrigger>(c).index, 4); }}}},
        {.type = "LongPressEventTrigger",
         .fields = {Float("TimeInterval", "0.25", 0.25f, &Input::LongPressEventTrigger::TimeInterval),
                    Float("TimeDelay", "2", 2.0f, &Input::LongPressEventTrigger::TimeDelay),
                    Flag("IsRepeat", &Input::LongPressEventTrigger::IsRepeat),
                    {"OnLongPress", "", nullptr, "events the scripts and panels listen to"}}},
        {.type = "TouchActionCtrl",
         .fields = {Float("longPressTime", "0.5", 0.5f, &Input::TouchActionCtrl::longPressTime),
                    {"OnTouchEnter", "", nullptr, "script callbacks, set by the scripts"}}},
        {.type = "WorldMapButton",
         .fields = {{"interactable", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<Input::WorldMapButton>(c).interactable()); }},
                    {"isDraged", "", nullptr, "the press's state: set by a drag, cleared by the click it swallows"}}},
        {.type = "EscItem",
         .fields = {{"state", "2", [](auto& c, Root&) { EXPECT_EQ(As<EscItem>(c).state, EscItem::State::Disabled); }},
                    Flag("ignoreRaycastCheck", &EscItem::ignoreRaycastCheck),
                    Float("offsetRange", "12", 12.0f, &EscItem::offsetRange)}},
        {.type = "DragController"},
        {.type = "TapController"},
        {.type = "ZoomController"},
    };
}

}  // namespace

// This is where the builders above come together, and a row that is not added here never reaches
// the caller. Single rows come first, followed by the groups in the order listed below.
ComponentRows SceneComponentRows() {
    ComponentRows rows{PetRotateRow(), PetZoomRow(), ModelDragRow()};
    // The braces hold function pointers, and `auto` can deduce their type only because all four
    // share one signature: no arguments and a vector of rows returned. A builder that returns a
    // single row belongs in the list above instead. The vector returned by each call lives until
    // the inner loop ends, so `row` stays valid while it is copied.
    for (auto* group : {&MixerRows, &LodRows, &CameraHelperRows, &MapCameraRows})
        for (auto& row : (*group)()) rows.push_back(row);
    return rows;
}

// Each row gives a type name and the member names scripts reach on it, with no values to compare.
// The names are plain strings, so renaming a C++ member does not update them or stop the build,
// unlike the pointers to members used in the component rows. A type can appear in both lists, and
// a member without a saved value, such as rotateMulti, can still be listed here.
ScriptRows SceneScriptRows() {
    // Constants are listed in the same way as methods and fields, as the states of
    // GestureRecognizerState show. A subclass row does not repeat what is listed for its base:
    // MinDragDistance stands under VirtualCamMapSceneCtrl and not again under WorldMapSceneCtrl.
    return {
        {"AdventureLODManager", {"Instance", "DefaultProgress", "Progress", "AddLODComponent", "RemoveLODComponent"}},
        {"AdjustCameraFovCtrl", {"CalculateAdaptiveFov", "CameraChange", "OnCameraVisible", "OnFOVUpdate"}},
        {"CameraPropertyFollower", {"selectedProperty", "updateType", "source", "follower", "SetTargetProperty"}},
        {"VirtualCamera", {"SetVCMDamping"}},
        {"ResetCameraTransform", {"Save", "Reset"}},
        {"CameraModule",
         {"Instance",
          "Generate",
          "OnChangeCameraStack",
          "ModuleGo",
          "UICamera",
          "RealCamera",
          "Brain",
          "ConstantVirtualCamera",
          "InsertCameraStack",
          "RemoveCameraStack",
          "IsPostProcessOn",
          "IsShadowOn",
          "ShowBlackCamera",
          "SetRealCameraActive",
          "SetBrain",
          "ActiveRealCamera",
          "ResetRealCameraMask",
          "RegisterExtraCamera",
          "UnRegisterExtraCamera",
          "GetRealCameraVolumeMask",
          "EnableCharacterLight",
          "ResetModule",
          "Close"}},
        {"Mixer", {"DoUpdate", "GetMixerUnits"}},
        {"VirtualCamMapConfig", {"Fov", "PitchAngle", "YawAngle", "Distance"}},
        {"VirtualCamMapSceneCtrl", {"MinDragDistance"}},
        {"MapCameraOffsetConfig", {"Spot", "SpotTime", "offset", "offset_y", "AnimCurve", "time", "path"}},
        {"WorldMapSceneCtrl",
         {"TranslateTime", "ResetSpeed", "SetPathPosition", "SetPathOffset", "GetPathPosition", "GetPositionAtPath",
          "SetPathRange", "SetCemeraFov", "StartZoom", "StopZoom", "IsZoomOn", "OnPathValueChange"}},
        {"SimulationTrainCameraCtrl", {"FOVMAX", "FOVMIN"}},
        {"ThreeDObjectTrigger", {"OnClickEvent", "DisableClickWhenDrag"}},
        {"MapObjectTrigger", {"OnClickEvent"}},
        {"InputManager",
         {"AddReceiver", "RemoveReceiver", "HasReceiver", "EnableInput", "IsInputEnable", "ResetInput"}},
        {"AbstractGestureRecognizer",
         {"enabled", "boundaryFrame", "zIndex", "isOnUI", "isOn3DGUI", "isOnUI_Obj", "isOn3DUI_Obj",
          "excludeUIModuleList", "MoveIsCheckStationary", "state", "alwaysSendTouchesMoved", "touchLocation",
          "startTouchLocation", "GetTrackingTouchCount", "AddExcludeUIModuleList"}},
        {"GestureRecognizerState",
         {"Possible", "Began", "FailedOrEnded", "RecognizedAndStillRecognizing", "Recognized"}},
        {"GestureController", {"Init", "Begin", "End", "IsBegin"}},
        {"TapController", {"OnTapEvent"}},
        {"GestureKitForLua", {"New", "AddClick", "SetMainCamera", "RemoveClick"}},
        {"LongPressEventTrigger",
         {"TimeInterval", "TimeDelay", "IsRepeat", "OnLongPress", "OnPress", "OnUp", "OnDown", "isPointDown",
          "lastInvokeTime", "m_Delay"}},
        {"TouchActionCtrl", {"longPressTime", "OnTouchEnter", "OnTouchExit", "OnTouchUp"}},
        {"EscapeModule", {"SetEscapeClickCB", "QuitGame", "Quit", "QuitGameOwn"}},
        {"EscItem", {"IsClickable", "SendPointerClickMessage", "GetState", "SetState", "GetEscItemsInChildren"}},
        {"SceneSchedulerNative",
         {"AddScene",
          "SetMainScene",
          "SetPreloadScene",
          "SetResidentScene",
          "ResetResidentScene",
          "IsLoaded",
          "IsSceneLoaded",
          "Goto",
          "GetLoadProgress",
          "IsBusy",
          "IsUnloading",
          "ClearScene",
          "Find",
          "SetUnloadSceneFunction",
          "SetForceMemoryCheck",
          "SetDeviceMemoryLimit",
          "CheckIsNeedReleaseResource",
          "SetForceCloseCGFlag",
          "ForceUnloadUnusedAssets",
          "RegisterLowMemoryEvent",
          "UnRegisterLowMemoryEvent",
          "GCMode",
          "IsSwitchScenario",
          "isTriggerLowMemory",
          "IsOpenUnloadScene"}},
        {"ZoomController", {"OnPinchStartEvent", "OnPinchEvent", "OnPinchCompleteEvent"}},
        {"PetRotateController",
         {"SetCmTargetPos",
          "SetModelRotateSpeed",
          "SetCameraRotateSpeed",
          "StartRevert",
          "OnGesturePan",
          "rotateSceneObject",
          "verticalRoot",
          "RTTextureObj",
          "CanUICamera",
          "Though3DUI",
          "modelRotateSpeed",
          "cameraRotateSpeed",
          "maxUpAngle",
          "maxDownAngle",
          "maxPitchAngle",
          "minPitchAngle",
          "canRotate",
          "rotateMulti",
          "moveDamp",
          "deltax",
          "deltay",
          "target_deltax",
          "target_deltay"}},
        {"ModelDragCtrl",
         {"Clear", "SetPlane", "Target", "PickTargetLayer", "SweepLayer", "ClickLayer", "FstParam", "OnPickTarget",
          "OnDragEnd", "OnSweepObject", "OnClickObject"}},
    };
}

}  // namespace reachable
