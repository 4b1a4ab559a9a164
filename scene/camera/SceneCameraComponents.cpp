/*
 * Makes the level-of-detail and camera mixing components known to a registry by name, each with a
 * table that maps authored field names to setters on its C++ members. Most setters come from the
 * shared field helpers, while ranges and offsets that arrive as vectors go through small lambdas.
 * The string keys are what ties authored data to a member, so renaming a member is harmless but
 * changing a key is not.
 */
#include "scene/camera/SceneCameraComponents.h"

#include "engine/assets/CurveFields.h"
#include "scene/camera/AdventureLOD.h"
#include "scene/camera/Mixer.h"

namespace YarvGame {

// Each fields reference is filled completely before the next Add, so nothing depends on it
// outliving a later registration. Keep that order when adding a component.
void RegisterLodAndMixerComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    // The adventure map's camera route lives in its scene; the engine's registrations do not carry it.
    auto& route = Add<engine::CameraPath>(r, "CameraPath").fields;
    route["m_Waypoints"] = OfComponent<engine::CameraPath>(ValueList(&engine::CameraPath::m_Waypoints));
    route["m_Looped"] = Bool(&engine::CameraPath::m_Looped);
    // An alpha component's image and an animation component's animator are the ones on their own object,
    // found when they wake.
    Add<AdventureLODManager>(r, "AdventureLODManager").fields["path"] =
        OfComponent<AdventureLODManager>(NodeComponent(&AdventureLODManager::path));
    Add<AdventureActiveLODComponent>(r, "AdventureActiveLODComponent").fields["ActiveRange"] =
        Set<AdventureActiveLODComponent, glm::vec2>([](AdventureActiveLODComponent& c, const glm::vec2& v) {
            // Both bounds are stored without the integer conversion that the alpha component's
            // ranges get.
            c.ActiveRange = {v.x, v.y};
        });
    auto& alpha = Add<AdventureAlphaLODComponent>(r, "AdventureAlphaLODComponent").fields;
    alpha["ProgressRange"] =
        Set<AdventureAlphaLODComponent, glm::vec2>([](AdventureAlphaLODComponent& c, const glm::vec2& v) {
            // The conversion to int drops the fraction towards zero: (10.9, 50.2) is stored as 10
            // and 50.
            c.ProgressRange = {int(v.x), int(v.y)};
        });
    alpha["AlphaRange"] =
        Set<AdventureAlphaLODComponent, glm::vec2>([](AdventureAlphaLODComponent& c, const glm::vec2& v) {
            // Truncated in the same way, so a bound between 0 and 1 becomes 0.
            c.AlphaRange = {int(v.x), int(v.y)};
        });
    // A list of structures: each member of an element has its own key, so a new AnimTrigger member
    // stays unset by scenes until it is listed here.
    Add<AdventureAnimLODComponent>(r, "AdventureAnimLODComponent").fields["triggerList"] =
        OfComponent<AdventureAnimLODComponent>(
            ListOf(&AdventureAnimLODComponent::triggerList,
                   Members<AnimTrigger>{{"progress", Value(&AnimTrigger::progress)},
                                        {"layer", Value(&AnimTrigger::layer)},
                                        {"less", Value(&AnimTrigger::less)},
                                        {"big", Value(&AnimTrigger::big)},
                                        {"playOnAwake", Value(&AnimTrigger::playOnAwake)}}));
    auto& anchor = Add<AdvAnchorFollow>(r, "AdvAnchorFollow").fields;
    anchor["followOffset"] =
        Set<AdvAnchorFollow, glm::vec3>([](AdvAnchorFollow& a, const glm::vec3& v) { a.followOffset = v; });
    anchor["distance"] = Float(&AdvAnchorFollow::distance);
    anchor["FollowSceneObject"] = OfComponent<AdvAnchorFollow>(NodeObject(&AdvAnchorFollow::FollowSceneObject));
    auto& tag = Add<AnchorTag>(r, "AnchorTag").fields;
    tag["tags"] = OfComponent<AnchorTag>(ValueList(&AnchorTag::tags));
    tag["anchorRoot"] = OfComponent<AnchorTag>(Ref(&AnchorTag::anchorRoot));
    auto& offset = Add<AdventureCameraOffsetConfig>(r, "AdventureCameraOffsetConfig").fields;
    offset["height"] = Int(&AdventureCameraOffsetConfig::height);
    offset["offset"] = Float(&AdventureCameraOffsetConfig::offset);

    // The mixing camera is the one on the mixer's own object, found when it wakes.
    auto& mixer = Add<VirtualCamMixer>(r, "VirtualCamMixer").fields;
    mixer["OneMinusGlobalWeight"] = Bool(&Mixer::OneMinusGlobalWeight);
    // The trigger and the curve are declared in the base class, so their setters are typed on
    // Mixer although the registered component is VirtualCamMixer.
    mixer["Trigger"] = OfComponent<Mixer>(Ref(&Mixer::Trigger));
    mixer["animationCurve"] = OfComponent<Mixer>(Curve(&Mixer::animationCurve));
    auto& unit = Add<VirtualCamMixerUnit>(r, "VirtualCamMixerUnit").fields;
    // A unit left without this camera reports itself invalid, and the mixer's pass skips it.
    unit["virtualCamera"] = OfComponent<VirtualCamMixerUnit>(NodeComponent(&VirtualCamMixerUnit::virtualCamera));
    // These write the plain members that the virtual getters return, so the mixer sees authored
    // values on its next pass.
    unit["isGlobal"] = Bool(&VirtualCamMixerUnit::isGlobal);
    unit["blendDistance"] = Float(&VirtualCamMixerUnit::blendDistance);
    unit["weight"] = Float(&VirtualCamMixerUnit::weight);
}

}  // namespace YarvGame
