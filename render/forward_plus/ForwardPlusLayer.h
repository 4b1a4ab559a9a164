#pragma once
// Gives a renderer the rendering-layer mask 1 << (its object's layer AND 31), so that the Forward+ lights'
// culling masks can be matched per pixel.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace YarvGame::Rendering {

// Per-renderer values over its materials', kept for the renderer's shaders.
struct ForwardPlusPropertyBlock {
    std::map<std::string, glm::vec4, std::less<>> vectors;
};

class ForwardPlusLayer : public engine::Component {
public:
    // SetRendererLayer on the renderer of its own object.
    void ForwardPlusSetlayer();
    // Without a renderer: an error naming the object, nothing changes.
    void SetRendererLayer(engine::Renderer* renderer);
    // For the scripts and the layer helpers after they changed an object's layer: the object's own mark, when
    // it has one with a renderer, follows the new layer; nothing else changes.
    static void SetRenderForwardPlusLayer(engine::SceneObject* object);
    // The renderer on its own object, looked up on first use.
    engine::Renderer* GetRender();
    ForwardPlusPropertyBlock* GetMaterialPropertyBlock();

    std::unique_ptr<engine::Component> Clone() const override;

private:
    engine::Handle<engine::Renderer> m_render;
    bool m_renderLooked = false;
    std::shared_ptr<ForwardPlusPropertyBlock> m_propertyBlock;
};

struct RenderExtensions {
    // The renderer's object's ForwardPlusLayer, added when there is none; none without a renderer.
    static ForwardPlusLayer* GetForwardPlusLayer(engine::Renderer* renderer);
};

// For saved scene trees.
void RegisterForwardPlusComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Rendering
