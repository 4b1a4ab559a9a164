#include "engine/render/CameraRig.h"

#include "engine/assets/FieldSetters.h"

namespace engine {

void RegisterRenderComponents(ComponentRegistry& r) {
    using namespace fields;
    auto& settings = Add<CameraRenderSettings>(r, "CameraRenderSettings").fields;
    settings["renderType"] = Enum(&CameraRenderSettings::renderType);
    settings["rendererIndex"] = Int(&CameraRenderSettings::rendererIndex);
    settings["renderPostProcessing"] = Bool(&CameraRenderSettings::renderPostProcessing);
    settings["renderShadows"] = Bool(&CameraRenderSettings::renderShadows);
    settings["antialiasing"] = Enum(&CameraRenderSettings::antialiasing);
    settings["volumeLayerMask"] = Int(&CameraRenderSettings::volumeLayerMask);
    Add<Light>(r, "Light").fields["intensity"] = Float(&Light::intensity);
    Add<MeshRenderer>(r, "MeshRenderer").fields["propertyOverrides"] = Int(&MeshRenderer::propertyOverrides);
    Add<SkinnedMeshRenderer>(r, "SkinnedMeshRenderer");
    Add<CameraBrain>(r, "CameraBrain");
    auto& vcam = Add<VirtualCamera>(r, "VirtualCamera").fields;
    vcam["priority"] = Int(&VirtualCamera::priority);
    vcam["fieldOfView"] =
        Set<VirtualCamera, double>([](VirtualCamera& v, const double& f) { v.m_Lens.FieldOfView = float(f); });
}

}  // namespace engine
