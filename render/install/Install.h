#pragma once
// Puts the game's rendering in place: the pipeline asset's four renderers (scene, UI, scene overlay,
// simple; cameras pick them by index) with their features, the render step of the frame loop, and the
// slots through which the frame and the camera module reach the pipeline.

#include "engine/render/RenderPipeline.h"

namespace render {

// Replaces the asset's renderers with the game's four.
void BuildRenderers(engine::RenderPipelineAsset& asset);
void Install();
// The volume managers as the game manager's modules, the configuration tags as the scenes' registry, and
// the volume, tag, Forward+ layer, distortion controller, material, scene-object and interface glitch
// components for saved scene trees and panels. Part of Install.
void InstallVolumesAndTags();

}  // namespace render
