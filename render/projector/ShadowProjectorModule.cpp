/*
 * Renders chosen objects from a light's direction into a small one-channel texture and lets a
 * projector cast it onto receiving layers. One module serves all callers through GetInstance.
 * Adding a root moves it to the shadow layer, where the module's camera sees it, and lists its
 * renderers. LateUpdate rebuilds the texture if it is marked as changed, fits the camera around
 * the listed renderers and copies its frame to the projector. RemoveAllShadowCasterList empties
 * the lists, gives the texture back and shows the hidden "Shadow" objects again.
 */
#include "render/projector/ShadowProjectorModule.h"

#include <algorithm>

#include <glm/common.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/layers/LayerMask.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/script/LuaClass.h"
#include "foundation/sceneutil/MyComponentCtrl.h"
#include "host/lua/Util.h"
#include "render/projector/ShadowUtils.h"
#include "scene/scheduler/SceneSchedulerNative.h"

namespace YarvGame::Rendering {

namespace {

constexpr const char* kManagerObject = "ShadowProjectorMgr";
constexpr const char* kModuleObject = "ShadowProjectorModule";
constexpr const char* kCharacterLayer = "Character";

// Compares the objects the handles resolve to, so a null root would match a handle whose object is
// gone; the caller rules null out first.
bool Listed(const std::vector<engine::Handle<engine::SceneObject>>& list, const engine::SceneObject* root) {
    return std::any_of(list.begin(), list.end(), [root](const auto& h) { return h.Get() == root; });
}

}  // namespace

// Tries the cached pointer, then a scene's own manager object, and only then builds a module. A
// manager without the component gives null, which the static methods here answer by doing nothing.
ShadowProjectorModule* ShadowProjectorModule::GetInstance() {
    if (m_instance) return m_instance;
    if (engine::SceneObject* manager = engine::SceneObject::Find(kManagerObject)) {
        m_instance = manager->GetComponent<ShadowProjectorModule>();
        return m_instance;
    }
    auto* module = SceneUtil::MyComponentCtrl::Attach<ShadowProjectorModule>(kModuleObject, true, nullptr, false, true);
    if (!module) return nullptr;
    m_instance = module;
    engine::SceneObject* object = module->sceneObject();
    auto* projector = object->GetComponent<engine::Projector>();
    if (!projector) projector = object->AddComponent<engine::Projector>();
    // Starting values only: LateUpdate overwrites the planes, aspect and size with the camera's.
    // The field of view has no effect while the projector is orthographic.
    projector->nearClipPlane = 0.1f;
    projector->farClipPlane = 100.0f;
    projector->fieldOfView = 60.0f;
    projector->aspectRatio = 1.0f;
    projector->orthographic = true;
    projector->orthographicSize = 5.0f;
    projector->material =
        engine::Handle<engine::Material>(LocalResources::Load<engine::Material>("Material/ShadowProjector"));
    module->m_projector = engine::Handle<engine::Projector>(projector);
    module->shadowReplaceShader =
        engine::Handle<engine::Shader>(LocalResources::Load<engine::Shader>("Shader/ShadowReplace"));
    return module;
}

// Only stores the values and raises the mark, so several changes in a frame cost one texture. The
// mark waits while there are no casters, since LateUpdate returns before looking at it.
void ShadowProjectorModule::SetProperty(engine::SceneObject* lightObject, int32_t width, int32_t height,
                                        float bulerWidth, float shadowFactor, ShadowProjector* config) {
    ShadowProjectorModule* module = GetInstance();
    if (!module) return;
    module->m_LightObject = engine::Handle<engine::SceneObject>(lightObject);
    module->m_TextureWidth = width;
    module->m_TextureHeight = height;
    module->m_bulerWidth = bulerWidth;
    module->m_ShadowFactor = shadowFactor;
    module->m_nowConfig = engine::Handle<ShadowProjector>(config);
    module->m_isTexturePropertyChanged = true;
}

void ShadowProjectorModule::SetLightObject(engine::SceneObject* lightObject) {
    ShadowProjectorModule* module = GetInstance();
    if (!module) return;
    module->m_LightObject = engine::Handle<engine::SceneObject>(lightObject);
    module->TakeLightRotation();
}

// True means that a module exists; a null root is ignored and still gives true. The unnamed third
// argument has no effect.
bool ShadowProjectorModule::AddShadowCasterList(engine::SceneObject* root, bool hideOldShadow, bool) {
    ShadowProjectorModule* module = GetInstance();
    if (!module) return false;
    module->SetShadowCasterList(root, hideOldShadow);
    return true;
}

void ShadowProjectorModule::SetShadowCasterList(engine::SceneObject* root, bool hideOldShadow) {
    if (!root) return;
    const int layer = engine::LayerMask::NameToLayer(m_ShadowMaskString);
    // Noted before the layer is checked, so that removal can find the root even when it cast
    // nothing.
    m_ObjectChangeLayerList.emplace_back(root);
    // An unnamed layer would put the characters nowhere; they stay where they are and cast nothing.
    if (layer >= 0) LuaFramework::Util::SetLayer(root, layer);
    if (hideOldShadow) {
        if (engine::Transform* shadow = root->transform()->Find("Shadow")) {
            m_ShadowObjList.emplace_back(shadow);
            shadow->sceneObject()->SetActive(false);
        }
    }
    // Renderers count only if the move took hold, because the camera the module creates draws just
    // the shadow layer.
    if (layer < 0 || root->layer() != layer) return;
    root->GetComponentsInChildren<engine::Renderer>(renderers_);
    for (engine::Renderer* r : renderers_) {
        const bool known = std::any_of(m_shadowCasterList.begin(), m_shadowCasterList.end(),
                                       [r](const auto& h) { return h.Get() == r; });
        if (known) continue;
        m_shadowCasterList.emplace_back(r);
        // A list going from empty to one entry asks for a texture, since RemoveShadowCasterList
        // gives the old one back to the pool.
        if (m_shadowCasterList.size() == 1) m_isTexturePropertyChanged = true;
    }
}

void ShadowProjectorModule::RemoveShadowCaster(engine::SceneObject* root) {
    if (!root) return;
    ShadowProjectorModule* module = GetInstance();
    if (!module || !Listed(module->m_ObjectChangeLayerList, root)) return;
    auto& roots = module->m_ObjectChangeLayerList;
    roots.erase(std::remove_if(roots.begin(), roots.end(), [root](const auto& h) { return h.Get() == root; }),
                roots.end());
    root->GetComponentsInChildren<engine::Renderer>(module->renderers_);
    auto& casters = module->m_shadowCasterList;
    const auto& gone = module->renderers_;
    casters.erase(
        std::remove_if(casters.begin(), casters.end(),
                       [&gone](const auto& h) { return std::find(gone.begin(), gone.end(), h.Get()) != gone.end(); }),
        casters.end());
}

void ShadowProjectorModule::RemoveAllShadowCasterList() {
    ShadowProjectorModule* module = GetInstance();
    if (!module) return;
    module->RemoveShadowCasterList();
    for (const auto& shadow : module->m_ShadowObjList)
        if (engine::Transform* t = shadow.Get()) t->sceneObject()->SetActive(true);
    module->m_ShadowObjList.clear();
}

void ShadowProjectorModule::RemoveShadowCasterList() {
    m_shadowCasterList.clear();
    if (m_shadowTexture.Get()) {
        // The camera lets go of the texture and stops before it returns to the pool, where it may
        // be handed to another user.
        if (engine::Camera* camera = m_lightCamera.Get()) {
            camera->targetTexture = {};
            camera->SetEnabled(false);
        }
        engine::Projector* projector = m_projector.Get();
        if (projector) projector->SetEnabled(false);
        DestroyTexture();
        // The material would otherwise still refer to the returned texture; black stands in until
        // the next one is made.
        if (projector && projector->material.Get())
            projector->material->SetTexture("_ShadowTex", engine::Handle<engine::Texture>(engine::BlackTexture()));
    }
    // No former layer is remembered: each listed root goes to "Character", wherever it was before.
    // Without a layer of that name they stay put.
    const int character = engine::LayerMask::NameToLayer(kCharacterLayer);
    for (const auto& root : m_ObjectChangeLayerList)
        if (engine::SceneObject* o = root.Get(); o && character >= 0) LuaFramework::Util::SetLayer(o, character);
    m_ObjectChangeLayerList.clear();
}

void ShadowProjectorModule::DestroyTexture() {
    engine::RenderTexture* texture = m_shadowTexture.Get();
    m_shadowTexture = {};
    if (texture) {
        texture->Release();
        engine::RenderTexturePool::ReleaseTemporary(texture);
    }
}

// The projector and the camera made in Start sit on the module's object, so turning it aims both.
// Without a light the last rotation stays.
void ShadowProjectorModule::TakeLightRotation() {
    if (engine::SceneObject* light = m_LightObject.Get()) transform()->SetRotation(light->transform()->rotation());
}

// Without a projector it returns with the mark still set, so LateUpdate tries again next frame.
void ShadowProjectorModule::CreateTextrue() {
    engine::Projector* projector = m_projector.Get();
    if (!projector) return;
    if (m_shadowTexture.Get()) {
        if (engine::Camera* camera = m_lightCamera.Get()) camera->targetTexture = {};
        DestroyTexture();
    }
    // One 8-bit channel without depth holds the shadow: at 256 by 256 that is 65,536 bytes of
    // pixels.
    engine::RenderTextureDescriptor d;
    d.width = m_TextureWidth;
    d.height = m_TextureHeight;
    d.depthBufferBits = 0;
    d.colorFormat = engine::GraphicsFormat::R8_UNorm;
    d.msaaSamples = 1;
    engine::TemporaryRenderTexture* texture = engine::RenderTexturePool::GetTemporary(d);
    texture->filterMode = engine::FilterMode::Bilinear;
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    texture->Create();
    m_shadowTexture = engine::Handle<engine::RenderTexture>(texture);
    if (engine::Material* material = projector->material.Get()) {
        material->SetTexture("_ShadowTex", engine::Handle<engine::Texture>(texture));
        material->SetFloat("_bulerWidth", m_bulerWidth);
        material->SetFloat("_shadowfactor", m_ShadowFactor);
    }
    // Both are switched on only here, once there is a texture to draw into and to project.
    if (engine::Camera* camera = m_lightCamera.Get()) {
        camera->targetTexture = engine::Handle<engine::RenderTexture>(texture);
        camera->SetEnabled(true);
        projector->SetEnabled(true);
    }
    m_isTexturePropertyChanged = false;
}

// Copies settings and references but not the texture, the caster and root lists or the hidden
// shadows. Two modules holding one texture would both return it to the pool.
ShadowProjectorModule::ShadowProjectorModule(const ShadowProjectorModule& other)
    : engine::Component(other),
      m_LightObject(other.m_LightObject),
      shadowReplaceShader(other.shadowReplaceShader),
      m_lightCamera(other.m_lightCamera),
      m_ShadowMaskString(other.m_ShadowMaskString),
      m_projector(other.m_projector),
      boundsOffset(other.boundsOffset),
      m_TextureWidth(other.m_TextureWidth),
      m_TextureHeight(other.m_TextureHeight),
      m_bulerWidth(other.m_bulerWidth),
      m_ShadowFactor(other.m_ShadowFactor) {}

void ShadowProjectorModule::RemapReferences(const engine::ObjectRemap& remap) {
    m_LightObject = remap(m_LightObject);
    m_lightCamera = remap(m_lightCamera);
    m_projector = remap(m_projector);
}

void ShadowProjectorModule::Awake() {
    // The first module to wake becomes the shared one; a later one leaves it in place.
    if (!m_instance) m_instance = this;
    if (!m_projector.Get())
        m_projector = engine::Handle<engine::Projector>(sceneObject()->GetComponent<engine::Projector>());
}

void ShadowProjectorModule::Start() {
    if (!m_lightCamera.Get()) {
        auto* camera = sceneObject()->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->cullingMask = engine::LayerMask::GetMask({m_ShadowMaskString});
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = glm::vec4(0.0f);
        camera->SetReplacementShader(shadowReplaceShader, "RenderType");
        // Kept off until CreateTextrue assigns a target, as a camera without one draws to the
        // screen.
        camera->SetEnabled(false);
        camera->orthographicSize = 1.0f;
        camera->nearClipPlane = 0.0f;
        camera->farClipPlane = 0.1f;
        camera->allowHDR = false;
        camera->allowMSAA = false;
        m_lightCamera = engine::Handle<engine::Camera>(camera);
        if (engine::Projector* projector = m_projector.Get()) {
            projector->SetEnabled(false);
            // The complement ignores every layer but these two: if they were layers 8 and 9, their
            // mask would be 0x300 and all other bits would be ignored.
            projector->ignoreLayers = ~engine::LayerMask::GetMask({"ShadowReceive", "NearWater"});
        }
    }
    if (!m_LightObject.Get())
        m_LightObject = engine::Handle<engine::SceneObject>(SceneSchedulerNative::Find(m_DefaultLightNodeName));
    TakeLightRotation();
}

void ShadowProjectorModule::LateUpdate() {
    if (!sceneObject()->activeInHierarchy() || m_shadowCasterList.empty()) return;
    if (m_isTexturePropertyChanged) {
        TakeLightRotation();
        CreateTextrue();
    }
    engine::Bounds box{glm::vec3(0.0f), glm::vec3(0.0f)};
    // The first live caster replaces the empty box; merging with it would pull the world origin
    // into the bounds.
    bool first = true;
    for (const auto& caster : m_shadowCasterList) {
        const engine::Renderer* r = caster.Get();
        if (!r) continue;
        const engine::Bounds b = r->bounds();
        if (first) {
            box = b;
            first = false;
            continue;
        }
        // Boxes spanning 0 to 2 and 4 to 6 on one axis give lo 0 and hi 6, so centre 3 and extent
        // 3.
        const glm::vec3 lo = glm::min(box.min(), b.min()), hi = glm::max(box.max(), b.max());
        box = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    // Extents are half sizes, so an offset of 0.5 widens each axis by 1, from 6 to 7 in that
    // example.
    box.extents += glm::vec3(boundsOffset);
    engine::Camera* camera = m_lightCamera.Get();
    if (!camera) return;
    ShadowUtils::SetLightCamera(box, *camera);
    // The projector takes over the camera's frame, so the texture is cast over the same area the
    // camera saw.
    if (engine::Projector* projector = m_projector.Get()) {
        projector->aspectRatio = camera->aspect();
        projector->orthographicSize = camera->orthographicSize;
        projector->nearClipPlane = camera->nearClipPlane;
        projector->farClipPlane = camera->farClipPlane;
    }
}

void ShadowProjectorModule::OnDestroy() {
    // RemoveAllShadowCasterList goes through GetInstance, so the pointer is cleared only
    // afterwards; cleared first, it could find or build another module. A module that is not the
    // shared one cleans up just its own lists, since the static call would empty the other's.
    if (m_instance == this) {
        RemoveAllShadowCasterList();
        m_instance = nullptr;
    } else {
        RemoveShadowCasterList();
    }
}

// The field names are the keys of the saved data and must stay in step with it. The module's
// texture size, blur and strength have no entry here; SetProperty supplies them from a
// ShadowProjector.
void RegisterProjectorComponents() {
    using namespace engine::fields;
    auto& registry = engine::ComponentRegistry::Default();
    auto& settings = Add<ShadowProjector>(registry, "ShadowProjector").fields;
    settings["m_LightObject"] = OfComponent<ShadowProjector>(NodeObject(&ShadowProjector::m_LightObject));
    settings["m_TextureWidth"] = Enum(&ShadowProjector::m_TextureWidth);
    settings["m_TextureHeight"] = Enum(&ShadowProjector::m_TextureHeight);
    settings["m_ShadowFactor"] = Float(&ShadowProjector::m_ShadowFactor);
    settings["m_bulerWidth"] = Float(&ShadowProjector::m_bulerWidth);
    auto& module = Add<ShadowProjectorModule>(registry, "ShadowProjectorModule").fields;
    using M = ShadowProjectorModule;
    module["m_LightObject"] = OfComponent<M>(NodeObject(&M::m_LightObject));
    // Scenes name the replacement shader as the shader library knows it.
    module["shadowReplaceShader"] = Set<M, std::string>([](M& m, const std::string& name) {
        m.shadowReplaceShader = engine::Handle<engine::Shader>(engine::ShaderLibrary::Find(name));
    });
    module["m_lightCamera"] = OfComponent<M>(NodeComponent(&M::m_lightCamera));
    module["m_ShadowMaskString"] = Member(&M::m_ShadowMaskString);
    module["m_projector"] = OfComponent<M>(NodeComponent(&M::m_projector));
    module["boundsOffset"] = Float(&M::boundsOffset);
}

// SetShadowCasterList and SetTexturePropertyDirty need the object from GetInstance, which can be
// null; the other static functions check for that themselves.
YARV_LUA_PUBLISH(ShadowProjectorModule) {
    using M = ShadowProjectorModule;
    engine::LuaClass<M>("ShadowProjectorModule")
        .Static("GetInstance", &M::GetInstance)
        .Static("SetProperty", &M::SetProperty)
        .Static("SetLightObject", &M::SetLightObject)
        .Static("AddShadowCasterList", &M::AddShadowCasterList)
        .Method("SetShadowCasterList", &M::SetShadowCasterList)
        .Static("RemoveShadowCaster", &M::RemoveShadowCaster)
        .Static("RemoveAllShadowCasterList", &M::RemoveAllShadowCasterList)
        .Method("SetTexturePropertyDirty", &M::SetTexturePropertyDirty);
}

}  // namespace YarvGame::Rendering
