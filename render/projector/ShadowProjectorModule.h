#pragma once
// The process-wide projector-shadow module. The scripts add and remove characters; every late frame an
// orthographic light camera is fitted to them and renders them into a small texture that the projector
// beside it casts onto the receiving layers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Camera.h"
#include "render/projector/ShadowProjector.h"

namespace YarvGame::Rendering {

class ShadowProjectorModule : public engine::Component {
public:
    static inline const char* const m_DefaultLightNodeName = "Directional_cha";

    // The module: the last one made, else the one on the scene object "ShadowProjectorMgr" (none when
    // that object has none), else one made now on a persistent object of its own.
    static ShadowProjectorModule* GetInstance();
    static void SetProperty(engine::SceneObject* lightObject, int32_t width, int32_t height, float bulerWidth,
                            float shadowFactor, ShadowProjector* config);
    static void SetLightObject(engine::SceneObject* lightObject);
    // The reset flag is not used.
    static bool AddShadowCasterList(engine::SceneObject* root, bool hideOldShadow, bool reset);
    static void RemoveShadowCaster(engine::SceneObject* root);
    static void RemoveAllShadowCasterList();

    void SetShadowCasterList(engine::SceneObject* root, bool hideOldShadow);
    void RemoveShadowCasterList();
    void SetTexturePropertyDirty() { m_isTexturePropertyChanged = true; }
    void CreateTextrue();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    engine::Handle<ShadowProjector> m_nowConfig;
    engine::Handle<engine::SceneObject> m_LightObject;
    engine::Handle<engine::Shader> shadowReplaceShader;
    engine::Handle<engine::Camera> m_lightCamera;
    std::string m_ShadowMaskString = "Character";
    engine::Handle<engine::Projector> m_projector;
    engine::Handle<engine::RenderTexture> m_shadowTexture;
    bool m_isTexturePropertyChanged = false;
    std::vector<engine::Handle<engine::Renderer>> m_shadowCasterList;
    float boundsOffset = 0.0f;
    int32_t m_TextureWidth = 256;
    int32_t m_TextureHeight = 256;
    float m_bulerWidth = 1.0f;
    float m_ShadowFactor = 0.338f;
    std::vector<engine::Handle<engine::SceneObject>> m_ObjectChangeLayerList;
    std::vector<engine::Handle<engine::Transform>> m_ShadowObjList;

    static ShadowProjectorModule* Instance() { return m_instance; }
    ShadowProjectorModule() = default;
    // A copy takes the scene's settings and its own object's camera and projector, none of this module's
    // casters, texture or hidden shadows.
    ShadowProjectorModule(const ShadowProjectorModule& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ShadowProjectorModule>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void DestroyTexture();
    void TakeLightRotation();

    static inline ShadowProjectorModule* m_instance = nullptr;
    // Kept between frames so that a steady frame does not allocate.
    std::vector<engine::Renderer*> renderers_;
};

// The module and the scene settings for saved scene trees.
void RegisterProjectorComponents();

}  // namespace YarvGame::Rendering
