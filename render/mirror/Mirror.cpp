/*
 * Draws a planar reflection for one camera and hands it to the mirror's material as a texture.
 * While enabled, the mirror listens for cameras about to render; for its target camera it prepares
 * a pooled texture and a hidden camera, mirrors the view about the plane through its own position
 * and forward axis, renders that camera by hand, optionally blurs the result and sets it on the
 * material. The texture and camera are kept between frames and released on disable. Triangle
 * winding is global state, so it is flipped just for that render and put back straight after.
 */
#include "render/mirror/Mirror.h"

#include <cmath>
#include <string>

#include "assets/resource/LocalResources.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Immediate.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "platform/device/DeviceTool.h"

namespace YarvGame::Rendering {

namespace {

// The fourth renderer of the pipeline asset draws reflections.
constexpr int32_t kReflectionRenderer = 3;
// Below this level of detail the device draws no reflections; the material keeps its last one.
constexpr int32_t kMinimumLOD = 200;

// The renderer's first shared material, or null when it has none or the slot is empty.
engine::Material* SharedMaterial(const engine::Renderer& renderer) {
    return renderer.sharedMaterials.empty() ? nullptr : renderer.sharedMaterials.front().Get();
}

}  // namespace

// Only the settings are copied. The reflection texture, the hidden camera and the listener stay
// out, so the copy makes its own and two mirrors never release the same objects.
Mirror::Mirror(const Mirror& other)
    : Component(other),
      textureSize(other.textureSize),
      clipPlaneOffset(other.clipPlaneOffset),
      reflectLayers(other.reflectLayers),
      targetCamera(other.targetCamera),
      skyboxMaterial(other.skyboxMaterial),
      IsBlur(other.IsBlur),
      DownSampleNum(other.DownSampleNum),
      BlurSpreadSize(other.BlurSpreadSize),
      BlurIterations(other.BlurIterations) {}

// Covers a mirror destroyed while still listening; after OnDisable the id is 0 and nothing is left
// to remove.
Mirror::~Mirror() {
    if (listener_ != 0) engine::RenderPipeline::RemoveBeginCameraRendering(listener_);
}

// An id of 0 means not listening, and the check keeps a second enable from registering twice. The
// listener holds a handle instead of a bare pointer, so a call that comes after the mirror is gone
// does nothing.
void Mirror::OnEnable() {
    if (listener_ != 0) return;
    engine::Handle<Mirror> self(this);
    listener_ = engine::RenderPipeline::AddBeginCameraRendering(
        [self](engine::ScriptableRenderContext& context, engine::Camera& camera) {
            if (Mirror* mirror = self.Get()) mirror->CameraRender(context, camera);
        });
}

void Mirror::OnDisable() {
    DestroyMirrorObjects();
    if (listener_ != 0) engine::RenderPipeline::RemoveBeginCameraRendering(listener_);
    listener_ = 0;
}

// Can be called at any time and more than once, since both handles are cleared. The camera's
// object may already be going down with its scene, so it is destroyed only if that has not
// happened yet.
void Mirror::DestroyMirrorObjects() {
    if (auto* texture = m_ReflectionTexture.Get()) engine::RenderTexturePool::ReleaseTemporary(texture);
    m_ReflectionTexture = nullptr;
    if (auto* camera = m_reflectionCamera.Get())
        if (engine::SceneObject* object = camera->sceneObject(); object && !object->IsDestroyed())
            engine::DestroyImmediate(object);
    m_reflectionCamera = nullptr;
}

// An unset target is filled with the main camera and then kept while the handle holds. Accepting
// only this camera also stops the mirror from answering its own hidden camera, whose render would
// otherwise start another reflection inside the first.
bool Mirror::CheckCamera(engine::Camera* camera) {
    if (!targetCamera) targetCamera = engine::Camera::main();
    return camera && targetCamera.Get() == camera;
}

// Runs before the target camera draws, so the reflection is ready when the mirror's surface is
// drawn in the same frame. The cheap refusals come first, and nothing is created for a mirror that
// is off, hidden or without a material.
void Mirror::CameraRender(engine::ScriptableRenderContext& context, engine::Camera& camera) {
    if (Device::DeviceTool::globalMaximumLOD < kMinimumLOD || !isActiveAndEnabled()) return;
    auto* renderer = sceneObject()->GetComponent<engine::Renderer>();
    engine::Material* material = renderer ? SharedMaterial(*renderer) : nullptr;
    if (!material || !renderer->enabled() || !CheckCamera(&camera)) return;

    CreateMirrorObjects(&camera);
    engine::Camera* reflection = m_reflectionCamera.Get();
    if (!reflection) return;
    const glm::vec3 pos = transform()->position();
    const glm::vec3 normal = transform()->forward();
    UpdateCameraModes(&camera, reflection);

    // The plane is dot(normal, p) + d = 0, and the offset moves it along the normal. For a mirror
    // facing up at height 2, an offset of 0 gives d = -2; an offset of 0.1 gives -2.1, a plane at
    // height 2.1.
    const float d = -glm::dot(normal, pos) - clipPlaneOffset;
    glm::mat4 reflectionMat(1.0f);
    CalculateReflectionMatrix(reflectionMat, glm::vec4(normal, d));
    const glm::vec3 oldPos = camera.transform()->position();
    const glm::vec3 newPos = glm::vec3(reflectionMat * glm::vec4(oldPos, 1.0f));

    const glm::mat4 view = camera.worldToCameraMatrix();
    const glm::mat4 projection = camera.projectionMatrix();
    // The matrix on the right applies first: a world point is mirrored about the plane and then
    // seen through the source camera's view. The projection is the source's own, so the reflection
    // lines up with its picture.
    reflection->SetWorldToCameraMatrix(view * reflectionMat);
    reflection->SetProjectionMatrix(projection);
    reflection->SetCullingMatrix(projection * view);
    reflection->cullingMask = reflectLayers;

    // A mirrored view turns every triangle round: the other winding faces the camera while it draws.
    const bool oldCulling = engine::GL::invertCulling();
    // Flipped from its current value and not simply switched on, so that a reflection drawn inside
    // another one turns back to the normal winding.
    engine::GL::SetInvertCulling(!oldCulling);
    reflection->transform()->SetPosition(newPos);
    const glm::vec3 euler = camera.transform()->eulerAngles();
    reflection->transform()->SetEulerAngles({-euler.x, euler.y, euler.z});
    if (auto* settings = reflection->sceneObject()->GetComponent<engine::CameraRenderSettings>())
        settings->rendererIndex = kReflectionRenderer;
    // The reflection's own listeners may destroy the mirror, its renderer or its material while it draws.
    const engine::Handle<Mirror> self(this);
    const engine::Handle<engine::Renderer> heldRenderer(renderer);
    const engine::Handle<engine::Material> heldMaterial(material);
    engine::RenderPipeline::RenderSingleCamera(context, *reflection);
    // Restored before the check below can return; otherwise everything drawn afterwards would keep
    // the wrong winding.
    engine::GL::SetInvertCulling(oldCulling);
    // The handle to the mirror is tested first, because isActiveAndEnabled may only be called
    // while the mirror still exists. The material pointer is used again below, so its handle has
    // to hold as well.
    if (!self || !heldRenderer || !heldMaterial || !isActiveAndEnabled()) return;

    if (IsBlur) BlurTexture(m_ReflectionTexture.Get());
    material->SetTexture("_ReflectionTex", engine::Handle<engine::Texture>(m_ReflectionTexture.Get()));
}

// Makes only what is missing. The texture is replaced when textureSize has changed since it was
// made, and the camera is made once and reused for later frames.
void Mirror::CreateMirrorObjects(engine::Camera* camera) {
    if (!m_ReflectionTexture || m_OldReflectionTextureSize != textureSize) {
        if (auto* old = m_ReflectionTexture.Get()) engine::RenderTexturePool::ReleaseTemporary(old);
        auto* texture = engine::RenderTexturePool::GetTemporary(textureSize, textureSize, 16);
        texture->SetName("__MirrorReflection" + std::to_string(GetInstanceID()));
        texture->isPowerOfTwo = true;
        texture->SetHideFlags(engine::HideFlags::DontSave);
        texture->useMipMap = true;
        m_ReflectionTexture = texture;
        m_OldReflectionTextureSize = textureSize;
        // A camera made for the old texture draws into the new one, never into a released one.
        if (auto* reflection = m_reflectionCamera.Get()) reflection->targetTexture = texture;
    }
    if (m_reflectionCamera) return;
    auto* object = engine::SceneObject::Create("Mirror Refl Camera id" + std::to_string(GetInstanceID()) + " for " +
                                               std::to_string(camera->GetInstanceID()));
    auto* reflection = object->AddComponent<engine::Camera>();
    auto* settings = object->AddComponent<engine::CameraRenderSettings>();
    settings->renderShadows = false;
    settings->requiresDepthOption = engine::CameraRenderSettings::DepthTextureOption::Off;
    settings->requiresColorOption = engine::CameraRenderSettings::OpaqueTextureOption::Off;
    settings->rendererIndex = 0;
    // Drawn by hand only: the frame never draws it by itself.
    reflection->SetEnabled(false);
    // Only a starting pose: CameraRender sets position and angles again before each draw.
    object->transform()->SetPosition(transform()->position());
    object->transform()->SetRotation(transform()->rotation());
    object->SetHideFlags(engine::HideFlags::HideAndDontSave);
    reflection->targetTexture = m_ReflectionTexture.Get();
    m_reflectionCamera = reflection;
}

// Copied before each reflection, so changes to the source camera's lens or background carry over.
// The sky component is added to the hidden camera the first time.
void Mirror::UpdateCameraModes(engine::Camera* src, engine::Camera* dest) {
    if (!dest) return;
    dest->clearFlags = src->clearFlags;
    dest->backgroundColor = src->backgroundColor;
    engine::SceneObject* object = dest->sceneObject();
    auto* sky = object->GetComponent<engine::SkyboxComponent>();
    if (!sky) sky = object->AddComponent<engine::SkyboxComponent>();
    // The mirror's own skybox wins and forces a skybox background. Without it the source's sky is
    // used if the source clears to a skybox, and an empty material clears out an earlier one when
    // the source has none.
    if (skyboxMaterial) {
        sky->material = skyboxMaterial;
        dest->clearFlags = engine::CameraClearFlags::Skybox;
    } else if (src->clearFlags == engine::CameraClearFlags::Skybox) {
        const auto* srcSky = src->sceneObject()->GetComponent<engine::SkyboxComponent>();
        sky->material = srcSky && srcSky->material ? srcSky->material : engine::Handle<engine::Material>();
    }
    dest->farClipPlane = src->farClipPlane;
    dest->nearClipPlane = src->nearClipPlane;
    dest->orthographic = src->orthographic;
    dest->fieldOfView = src->fieldOfView;
    dest->SetAspect(src->aspect());
    dest->orthographicSize = src->orthographicSize;
}

// Fills in p' = p - 2(dot(n, p) + w)n for the plane (n, w), where n must have length 1. For n =
// (0, 1, 0) and w = -2 the second row becomes y' = -y + 4, so a point at height 5 lands at -1, as
// far below the plane at 2 as it was above.
void Mirror::CalculateReflectionMatrix(glm::mat4& m, const glm::vec4& plane) {
    const float x = plane.x, y = plane.y, z = plane.z, w = plane.w;
    // glm indexes [column][row].
    m[0][0] = 1.0f - 2.0f * x * x;
    m[1][0] = -2.0f * x * y;
    m[2][0] = -2.0f * x * z;
    // The fourth column holds the shift, which is zero only for a plane through the origin.
    m[3][0] = -2.0f * x * w;
    m[0][1] = -2.0f * y * x;
    m[1][1] = 1.0f - 2.0f * y * y;
    m[2][1] = -2.0f * y * z;
    m[3][1] = -2.0f * y * w;
    m[0][2] = -2.0f * z * x;
    m[1][2] = -2.0f * z * y;
    m[2][2] = 1.0f - 2.0f * z * z;
    m[3][2] = -2.0f * z * w;
    m[0][3] = 0.0f;
    m[1][3] = 0.0f;
    m[2][3] = 0.0f;
    m[3][3] = 1.0f;
}

// Made on the first blur and kept for later ones. If the shader cannot be loaded, nothing is
// stored and the next call tries again.
engine::Material* Mirror::BlurMaterial() {
    if (!blurMat_) {
        CurShader = LocalResources::Load<engine::Shader>("Shader/RapidBlurEffect");
        if (!CurShader) return nullptr;
        blurMat_ = engine::Material::Create("RapidBlurEffect", CurShader.Get());
        blurMat_->SetHideFlags(engine::HideFlags::HideAndDontSave);
    }
    return blurMat_.get();
}

// Blurs the texture in place through pooled temporaries of the same size and format. Pass 0 copies
// it into a, then each iteration runs pass 1 from a to b and pass 2 from b back to a new a, and
// the result is copied to the source. With zero iterations only pass 0 takes effect.
void Mirror::BlurTexture(engine::RenderTexture* target) {
    auto* source = dynamic_cast<engine::TemporaryRenderTexture*>(target);
    engine::Material* blur = BlurMaterial();
    // Without the shader there is nothing to blur with: the reflection stays sharp.
    if (!source || !blur) return;
    // Each step of DownSampleNum halves the factor: 2 gives k = 0.25, and with a BlurSpreadSize of
    // 3 the value passed is 0.75.
    const float k = 1.0f / std::pow(2.0f, static_cast<float>(DownSampleNum));
    blur->SetFloat("_DownSampleValue", k * BlurSpreadSize);
    const auto temporary = [source] {
        auto* t = engine::RenderTexturePool::GetTemporary(source->width, source->height, 0, source->format);
        t->filterMode = engine::FilterMode::Bilinear;
        return t;
    };
    engine::TemporaryRenderTexture* a = temporary();
    engine::Graphics::Blit(source, a, blur, 0);
    for (int32_t i = 0; i < BlurIterations; ++i) {
        // The spread grows by one with each round: 0.75, 1.75, 2.75 in the example above.
        blur->SetFloat("_DownSampleValue", k * BlurSpreadSize + static_cast<float>(i));
        engine::TemporaryRenderTexture* b = temporary();
        engine::Graphics::Blit(a, b, blur, 1);
        // Released as soon as it has been read, so no more than two temporaries are held at once,
        // however many iterations run.
        engine::RenderTexturePool::ReleaseTemporary(a);
        a = temporary();
        engine::Graphics::Blit(b, a, blur, 2);
        engine::RenderTexturePool::ReleaseTemporary(b);
    }
    // The old pixels are no longer needed, since a holds the finished picture that overwrites them
    // next.
    source->DiscardContents();
    engine::Graphics::Blit(a, source);
    engine::RenderTexturePool::ReleaseTemporary(a);
}

void RegisterMirrorComponents(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    // Only settings are registered. The texture, the hidden camera and the blur material are made
    // at run time and have no saved field.
    auto& fields = Add<Mirror>(registry, "Mirror").fields;
    fields["textureSize"] = Int(&Mirror::textureSize);
    fields["clipPlaneOffset"] = Float(&Mirror::clipPlaneOffset);
    fields["reflectLayers"] = Int(&Mirror::reflectLayers);
    fields["targetCamera"] = OfComponent<Mirror>(NodeComponent(&Mirror::targetCamera));
    fields["skyboxMaterial"] = OfComponent<Mirror>(Ref(&Mirror::skyboxMaterial));
    fields["IsBlur"] = Bool(&Mirror::IsBlur);
    fields["DownSampleNum"] = Int(&Mirror::DownSampleNum);
    fields["BlurSpreadSize"] = Float(&Mirror::BlurSpreadSize);
    fields["BlurIterations"] = Int(&Mirror::BlurIterations);
}

}  // namespace YarvGame::Rendering
