/*
 * Keeps a shared list of the enabled lights and ties field names to component members for the
 * registry. Lights join and leave the list through OnEnable and OnDisable, guarded by a flag in
 * each light, and the destructor removes a light that is still listed. Registration is independent
 * of that list and changes only the registry passed in.
 */
#include "engine/render/CameraRig.h"

#include <algorithm>

#include "engine/assets/FieldSetters.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Projector.h"

namespace engine {

namespace {

// The list does not own its lights; entries stay valid because a light takes itself out before it
// is gone.
std::vector<Light*>& LiveLights() {
    static std::vector<Light*> live;
    return live;
}

}  // namespace

// Covers a light destroyed while enabled. After an ordinary disable the flag is already false and
// this does nothing.
Light::~Light() { Light::OnDisable(); }

void Light::OnEnable() {
    // A second enable must not list the light twice, since OnDisable erases one entry and the
    // other would dangle.
    if (listed_.on) return;
    listed_.on = true;
    LiveLights().push_back(this);
}

void Light::OnDisable() {
    if (!listed_.on) return;
    listed_.on = false;
    auto& live = LiveLights();
    // The find result is not checked: the flag is true only while the light is listed. Erasing,
    // rather than swapping with the last, keeps the others in the order they were enabled.
    live.erase(std::find(live.begin(), live.end(), this));
}

const std::vector<Light*>& Light::Live() { return LiveLights(); }

void RegisterRenderComponents(ComponentRegistry& r) {
    using namespace fields;
    // Each fields reference is finished with before the next Add, so the code does not depend on
    // earlier entries staying in place as the registry grows.
    auto& settings = Add<CameraRenderSettings>(r, "CameraRenderSettings").fields;
    settings["renderType"] = Enum(&CameraRenderSettings::renderType);
    settings["rendererIndex"] = Int(&CameraRenderSettings::rendererIndex);
    settings["renderPostProcessing"] = Bool(&CameraRenderSettings::renderPostProcessing);
    settings["renderShadows"] = Bool(&CameraRenderSettings::renderShadows);
    settings["antialiasing"] = Enum(&CameraRenderSettings::antialiasing);
    settings["volumeLayerMask"] = Int(&CameraRenderSettings::volumeLayerMask);
    settings["requiresColorOption"] = Enum(&CameraRenderSettings::requiresColorOption);
    Add<SkyboxComponent>(r, "Skybox");
    auto& light = Add<Light>(r, "Light").fields;
    light["intensity"] = Float(&Light::intensity);
    light["type"] = Enum(&Light::type);
    light["range"] = Float(&Light::range);
    light["spotAngle"] = Float(&Light::spotAngle);
    light["innerSpotAngle"] = Float(&Light::innerSpotAngle);
    light["cullingMask"] = Int(&Light::cullingMask);
    light["shadows"] = Enum(&Light::shadows);
    light["bounceIntensity"] = Float(&Light::bounceIntensity);
    light["renderMode"] = Enum(&Light::renderMode);
    auto& volume = Add<Volume>(r, "Volume").fields;
    volume["isGlobal"] = Bool(&Volume::isGlobal);
    volume["weight"] = Float(&Volume::weight);
    volume["priority"] = Float(&Volume::priority);
    Add<MeshRenderer>(r, "MeshRenderer").fields["propertyOverrides"] = Int(&MeshRenderer::propertyOverrides);
    Add<SkinnedMeshRenderer>(r, "SkinnedMeshRenderer");
    auto& projector = Add<Projector>(r, "Projector").fields;
    projector["nearClipPlane"] = Float(&Projector::nearClipPlane);
    projector["farClipPlane"] = Float(&Projector::farClipPlane);
    projector["fieldOfView"] = Float(&Projector::fieldOfView);
    projector["aspectRatio"] = Float(&Projector::aspectRatio);
    projector["orthographic"] = Bool(&Projector::orthographic);
    projector["orthographicSize"] = Float(&Projector::orthographicSize);
    projector["ignoreLayers"] = Int(&Projector::ignoreLayers);
    Add<CameraBrain>(r, "CameraBrain");
    auto& vcam = Add<VirtualCamera>(r, "VirtualCamera").fields;
    vcam["priority"] = Int(&VirtualCamera::priority);
    // The value sits inside the nested m_Lens, which a pointer to a VirtualCamera member cannot
    // reach, so a function writes it and narrows the double to float.
    vcam["fieldOfView"] =
        Set<VirtualCamera, double>([](VirtualCamera& v, const double& f) { v.m_Lens.FieldOfView = float(f); });
}

}  // namespace engine
