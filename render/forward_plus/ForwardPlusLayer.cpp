#include "render/forward_plus/ForwardPlusLayer.h"

#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Rendering {

void ForwardPlusLayer::ForwardPlusSetlayer() { SetRendererLayer(GetRender()); }

void ForwardPlusLayer::SetRendererLayer(engine::Renderer* renderer) {
    if (!renderer) {
        engine::Log::Error("物体上没有Renderer组件: " + (sceneObject() ? sceneObject()->name() : std::string()));
        return;
    }
    const int32_t layer = sceneObject() ? sceneObject()->layer() : 0;
    renderer->renderingLayerMask = 1u << (static_cast<uint32_t>(layer) & 31u);
}

void ForwardPlusLayer::SetRenderForwardPlusLayer(engine::SceneObject* object) {
    // A re-layered object must be lit by the lights of its new layer. An object without the mark is left as
    // it is: re-layering a whole tree gives nothing new to the objects in it.
    if (!object) return;
    if (auto* mark = object->GetComponent<ForwardPlusLayer>(); mark && mark->GetRender()) mark->ForwardPlusSetlayer();
}

engine::Renderer* ForwardPlusLayer::GetRender() {
    if (!m_renderLooked && sceneObject()) {
        m_renderLooked = true;
        m_render = engine::Handle<engine::Renderer>(sceneObject()->GetComponent<engine::Renderer>());
    }
    return m_render.Get();
}

ForwardPlusPropertyBlock* ForwardPlusLayer::GetMaterialPropertyBlock() {
    if (!m_propertyBlock) m_propertyBlock = std::make_shared<ForwardPlusPropertyBlock>();
    return m_propertyBlock.get();
}

std::unique_ptr<engine::Component> ForwardPlusLayer::Clone() const {
    // A copy finds its own object's renderer and makes its own block.
    return std::make_unique<ForwardPlusLayer>();
}

ForwardPlusLayer* RenderExtensions::GetForwardPlusLayer(engine::Renderer* renderer) {
    if (!renderer || !renderer->sceneObject()) return nullptr;
    engine::SceneObject* object = renderer->sceneObject();
    if (auto* layer = object->GetComponent<ForwardPlusLayer>()) return layer;
    return object->AddComponent<ForwardPlusLayer>();
}

void RegisterForwardPlusComponents(engine::ComponentRegistry& registry) {
    engine::fields::Add<ForwardPlusLayer>(registry, "ForwardPlusLayer");
}

YARV_LUA_PUBLISH(ForwardPlusLayer) {
    using L = ForwardPlusLayer;
    engine::LuaClass<L>("YarvGame.Rendering.ForwardPlusLayer")
        .Base<engine::Component>()
        .Method("ForwardPlusSetlayer", &L::ForwardPlusSetlayer)
        .Method("SetRendererLayer", &L::SetRendererLayer)
        .Method("GetRender", &L::GetRender)
        .Static("SetRenderForwardPlusLayer", &L::SetRenderForwardPlusLayer);
}

}  // namespace YarvGame::Rendering
