#include "scene/camera/SceneCameraComponents.h"

#include "engine/assets/CurveFields.h"
#include "scene/camera/AdventureLOD.h"
#include "scene/camera/Mixer.h"

namespace YarvGame {

void RegisterLodAndMixerComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    // The level-of-detail path, the followed object and the lists of triggers and tags are the scenes' and
    // scripts' to set.
    Add<AdventureLODManager>(r, "AdventureLODManager");
    Add<AdventureActiveLODComponent>(r, "AdventureActiveLODComponent").fields["ActiveRange"] =
        Set<AdventureActiveLODComponent, glm::vec2>([](AdventureActiveLODComponent& c, const glm::vec2& v) {
            c.ActiveRange = {v.x, v.y};
        });
    auto& alpha = Add<AdventureAlphaLODComponent>(r, "AdventureAlphaLODComponent").fields;
    alpha["ProgressRange"] =
        Set<AdventureAlphaLODComponent, glm::vec2>([](AdventureAlphaLODComponent& c, const glm::vec2& v) {
            c.ProgressRange = {int(v.x), int(v.y)};
        });
    alpha["AlphaRange"] =
        Set<AdventureAlphaLODComponent, glm::vec2>([](AdventureAlphaLODComponent& c, const glm::vec2& v) {
            c.AlphaRange = {int(v.x), int(v.y)};
        });
    Add<AdventureAnimLODComponent>(r, "AdventureAnimLODComponent");
    auto& anchor = Add<AdvAnchorFollow>(r, "AdvAnchorFollow").fields;
    anchor["followOffset"] =
        Set<AdvAnchorFollow, glm::vec3>([](AdvAnchorFollow& a, const glm::vec3& v) { a.followOffset = v; });
    anchor["distance"] = Float(&AdvAnchorFollow::distance);
    Add<AnchorTag>(r, "AnchorTag");
    auto& offset = Add<AdventureCameraOffsetConfig>(r, "AdventureCameraOffsetConfig").fields;
    offset["height"] = Int(&AdventureCameraOffsetConfig::height);
    offset["offset"] = Float(&AdventureCameraOffsetConfig::offset);

    // The mixing camera is the one on the mixer's own object, found when it wakes.
    auto& mixer = Add<VirtualCamMixer>(r, "VirtualCamMixer").fields;
    mixer["OneMinusGlobalWeight"] = Bool(&Mixer::OneMinusGlobalWeight);
    mixer["Trigger"] = OfComponent<Mixer>(Ref(&Mixer::Trigger));
    mixer["animationCurve"] = OfComponent<Mixer>(Curve(&Mixer::animationCurve));
    auto& unit = Add<VirtualCamMixerUnit>(r, "VirtualCamMixerUnit").fields;
    unit["virtualCamera"] = OfComponent<VirtualCamMixerUnit>(NodeComponent(&VirtualCamMixerUnit::virtualCamera));
    unit["isGlobal"] = Bool(&VirtualCamMixerUnit::isGlobal);
    unit["blendDistance"] = Float(&VirtualCamMixerUnit::blendDistance);
    unit["weight"] = Float(&VirtualCamMixerUnit::weight);
}

}  // namespace YarvGame
