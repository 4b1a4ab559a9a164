/*
 * Fills a component registry with a type name for each scene component and, for the circle,
 * setters that write authored values into its members.
 */
#include "foundation/sceneutil/SceneUtilComponents.h"

#include "engine/assets/FieldSetters.h"
#include "foundation/sceneutil/AnimatorHelper.h"
#include "foundation/sceneutil/DistanceTrigger.h"
#include "foundation/sceneutil/SceneComponents.h"

namespace YarvGame::SceneUtil {

void RegisterSceneUtilComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    // The scripts add these and give them their target, units and animator states.
    Add<DistanceTrigger>(r, "DistanceTrigger");
    Add<AnimatorHelper>(r, "AnimatorHelper");

    // m_Transform gets no setter because Start fills it from the component's own object.
    auto& circle = Add<GizmosCircle>(r, "GizmosCircle").fields;
    circle["m_Radius"] = Member(&GizmosCircle::m_Radius);
    circle["m_Theta"] = Member(&GizmosCircle::m_Theta);
    circle["m_Color"] = Member(&GizmosCircle::m_Color);
    Add<SceneObjectHideOnAwake>(r, "SceneObjectHideOnAwake");
    Add<SceneObjectShowOnAwake>(r, "SceneObjectShowOnAwake");
    // initialAngle is not exposed as a field, since Start overwrites it with the object's forward.
    Add<RotateConstraints>(r, "RotateConstraints");
}

}  // namespace YarvGame::SceneUtil
