#pragma once
// The scriptable render pipeline as the game's features and passes meet it.
//
// Once a frame, after LateUpdate (the "render" render system, see Player.h), RenderPipeline::Render draws
// every enabled base camera in depth order, each followed by the enabled cameras of its overlay stack.
// Per camera:
//   1. the begin-camera-rendering listeners run;
//   2. the camera's renderers are culled: of the renderers enabled on active objects as the frame
//      started (gathered once for all cameras), those on a layer of its culling mask;
//   3. every active feature of the camera's renderer adds its passes;
//   4. the passes are sorted by event, equal events keeping the order they were added in;
//   5. every pass's camera set-up runs, then per pass: configure, its targets are bound (its own when it
//      configured some, else the renderer's camera targets) and cleared as it asked, execute;
//   6. every pass's camera clean-up runs, then the end-camera-rendering listeners;
//   7. temporaries the camera's passes still hold are released (with a warning).
// After the last camera every pass that ran this frame gets its frame clean-up once.
// An exception out of a pass or a listener is logged with its kind and the frame goes on.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Camera.h"

namespace engine {

class ScriptableRenderer;

// A set of camera kinds, as a feature names the cameras it acts for.
class CameraTypeMask {
public:
    constexpr CameraTypeMask() = default;
    constexpr explicit CameraTypeMask(int32_t bits) : bits_(bits) {}
    constexpr CameraTypeMask(std::initializer_list<CameraType> types) {
        for (CameraType t : types) bits_ |= static_cast<int32_t>(t);
    }
    constexpr bool Contains(CameraType type) const { return (bits_ & static_cast<int32_t>(type)) != 0; }
    constexpr int32_t bits() const { return bits_; }
    constexpr bool operator==(const CameraTypeMask&) const = default;

private:
    int32_t bits_ = 0;
};

struct CameraData {
    Camera* camera = nullptr;
    CameraType cameraType = CameraType::Game;
    ScriptableRenderer* renderer = nullptr;
    int32_t rendererIndex = 0;
    // What the camera draws into: its target texture's size, else the screen's scaled by the render scale.
    RenderTextureDescriptor cameraTargetDescriptor;
    // The camera's own size in pixels: its target texture's, else the screen's.
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    bool requiresDepthTexture = false;
    SortingCriteria defaultOpaqueSortFlags = SortingCriteria::CommonOpaque;
    glm::mat4 viewMatrix{1.0f};
    glm::mat4 projectionMatrix{1.0f};

    bool isPreviewCamera() const { return cameraType == CameraType::Preview; }
    bool isSceneViewCamera() const { return cameraType == CameraType::SceneView; }
    const glm::mat4& GetViewMatrix() const { return viewMatrix; }
    const glm::mat4& GetProjectionMatrix() const { return projectionMatrix; }
    // The projection as the graphics API takes it, for drawing into a texture when asked.
    glm::mat4 GetGPUProjectionMatrix(bool renderIntoTexture = false) const;
};

struct RenderingData {
    CullingResults* cullResults = nullptr;
    CameraData cameraData;
    LightData lightData;
    PerObjectData perObjectData = PerObjectData::None;
};

// Drawing settings for a pass: the tags in order, the frame's sorting.
DrawingSettings CreateDrawingSettings(const std::vector<ShaderTagId>& tags, const RenderingData& data,
                                      SortingCriteria sorting);

class ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass() = default;

    int32_t renderPassEvent = RenderPassEvent::AfterRenderingOpaques;
    ProfilingSampler profilingSampler{"ScriptableRenderPass"};

    void ConfigureInput(ScriptableRenderPassInput input) { input_ = input; }
    ScriptableRenderPassInput input() const { return input_; }
    // Draw into these instead of the camera's targets (set in camera set-up or configure); given a
    // colour target alone, the pass keeps the camera's depth.
    void ConfigureTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth);
    void ConfigureTarget(RenderTargetIdentifier color);
    void ConfigureClear(ClearFlag flags, glm::vec4 color);
    bool overrideCameraTarget() const { return overrideCameraTarget_; }
    RenderTargetIdentifier colorAttachment() const { return color_; }
    RenderTargetIdentifier depthAttachment() const { return depth_; }
    ClearFlag clearFlag() const { return clearFlag_; }
    glm::vec4 clearColor() const { return clearColor_; }

    virtual void OnCameraSetup(CommandBuffer& cmd, RenderingData& renderingData) {}
    virtual void Configure(CommandBuffer& cmd, const RenderTextureDescriptor& cameraTextureDescriptor) {}
    virtual void Execute(ScriptableRenderContext& context, RenderingData& renderingData) = 0;
    virtual void OnCameraCleanup(CommandBuffer* cmd) {}
    virtual void FrameCleanup(CommandBuffer* cmd) {}

    // The pipeline, before a camera's set-up: targets and clears are chosen anew for every camera.
    void ResetTarget();

private:
    ScriptableRenderPassInput input_ = ScriptableRenderPassInput::None;
    bool overrideCameraTarget_ = false;
    RenderTargetIdentifier color_ = RenderTargetIdentifier::CameraTarget();
    RenderTargetIdentifier depth_ = RenderTargetIdentifier::CameraTarget();
    ClearFlag clearFlag_ = ClearFlag::None;
    glm::vec4 clearColor_{0.0f};
};

class ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature() = default;
    std::string name;
    bool isActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    // When the pipeline makes the renderer that holds the feature (and whenever it is made again).
    virtual void Create() = 0;
    virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& renderingData) = 0;
    virtual void Dispose() {}

private:
    bool active_ = true;
};

// A renderer asset: its features, in order. The renderer made from it holds the passes of a camera.
class ScriptableRendererData {
public:
    explicit ScriptableRendererData(std::string name) : name(std::move(name)) {}
    std::string name;
    std::vector<std::unique_ptr<ScriptableRendererFeature>> rendererFeatures;

    template <typename T, typename... Args>
    T* AddFeature(Args&&... args) {
        auto feature = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = feature.get();
        rendererFeatures.push_back(std::move(feature));
        SetDirty();
        return raw;
    }
    // The renderer is made again (its features created again) before the next camera uses it.
    void SetDirty() { dirty_ = true; }
    // The renderer, made (features created) when missing or dirty.
    ScriptableRenderer& renderer();

    ~ScriptableRendererData();

private:
    std::unique_ptr<ScriptableRenderer> renderer_;
    bool dirty_ = true;
};

class ScriptableRenderer {
public:
    explicit ScriptableRenderer(ScriptableRendererData& data) : data_(data) {}

    // Queued passes run this camera; the same pass queued twice runs twice.
    void EnqueuePass(ScriptableRenderPass* pass);
    const std::vector<ScriptableRenderPass*>& activeRenderPassQueue() const { return queue_; }
    std::vector<std::unique_ptr<ScriptableRendererFeature>>& rendererFeatures() { return data_.rendererFeatures; }
    ScriptableRendererData& data() { return data_; }

    // Drops the frames temporal anti-aliasing blends with, so a changed target starts without ghosts; counted.
    void ClearTemporalAntiAliasingHistory() { ++taaHistoryClears_; }
    int32_t taaHistoryClears() const { return taaHistoryClears_; }

    // The targets passes draw into unless they chose their own: the camera's target by default.
    void ConfigureCameraTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth);
    RenderTargetIdentifier cameraColorTarget() const { return color_; }
    RenderTargetIdentifier cameraDepthTarget() const { return depth_; }

    // The renderer's two colour buffers: the camera's colour target as configured, and the second one,
    // kColorBufferB. The front buffer is the one of the two that is not the current colour target; a pass
    // that samples the picture behind it copies into the front buffer and swaps, so that the copy becomes
    // the colour target later passes draw into. Every camera starts on the configured target again.
    static constexpr const char* kColorBufferB = "_CameraColorAttachmentB";
    RenderTargetIdentifier GetCameraColorFrontBuffer() const;
    void SwapColorBuffer();

    // The pipeline, per camera.
    void ClearQueue() { queue_.clear(); }
    void SortQueue();
    void BeginCamera();

private:
    ScriptableRendererData& data_;
    std::vector<ScriptableRenderPass*> queue_;
    RenderTargetIdentifier configuredColor_ = RenderTargetIdentifier::CameraTarget();
    RenderTargetIdentifier color_ = RenderTargetIdentifier::CameraTarget();
    RenderTargetIdentifier depth_ = RenderTargetIdentifier::CameraTarget();
    RenderTargetIdentifier colorBufferB_{std::string_view(kColorBufferB)};
    int32_t taaHistoryClears_ = 0;
};

enum class GpuType : int32_t { Mali = 0, Adreno = 1, Other = 2 };
// How the frame drawn below screen size is scaled up: bilinear, or the edge-adaptive FSR 1.0 filter.
enum class UpscalingFilterSelection : int32_t { Linear = 0, FSR = 1 };

// The pipeline asset: the renderers cameras pick by index, and the pipeline-wide switches: the render
// scale the frame is drawn at (relative to the screen), the GPU family the passes are tuned for.
class RenderPipelineAsset {
public:
    // The pipeline's asset; World::Reset puts it back to its defaults.
    static RenderPipelineAsset& Current();

    float renderScale = 1.0f;
    GpuType gpuType = GpuType::Other;
    // Samples per pixel of the cameras' targets: 1 (off), 2, 4 or 8.
    int32_t msaaSampleCount = 1;
    UpscalingFilterSelection upscalingFilter = UpscalingFilterSelection::Linear;

    std::vector<std::unique_ptr<ScriptableRendererData>> rendererDataList;
    int32_t defaultRendererIndex = 0;
    // Cameras that leave it to the pipeline make the depth texture only while this is on.
    bool supportsCameraDepthTexture = true;
    // The same for the copy of the opaque picture.
    bool supportsCameraOpaqueTexture = false;

    ScriptableRendererData* AddRenderer(std::string name);
    // The renderer at an index; -1 (or an index out of range) is the default one; none when there are none.
    ScriptableRendererData* GetRenderer(int32_t index);
    // Back to no renderers and the default switches (world reset).
    static void Reset();
};

class RenderPipeline {
public:
    using CameraListener = std::function<void(ScriptableRenderContext&, Camera&)>;

    // Adds the "render" render system to the frame loop (again after a world reset).
    static void Install();
    // Draws one frame now.
    static void Render();
    // Draws the camera now, enabled or not, inside the rendering of the camera being drawn (from its
    // begin-camera-rendering listener, say) as the frame would draw it alone: with its own matrices, its
    // renderer and its listeners; the outer camera goes on as it was. Ignored (with an error) outside a
    // camera's rendering, while a camera's passes run, and for a camera already being drawn.
    static void RenderSingleCamera(ScriptableRenderContext& context, Camera& camera);

    // Listeners by id (never 0); removing an unknown id does nothing.
    static int32_t AddBeginCameraRendering(CameraListener listener);
    static void RemoveBeginCameraRendering(int32_t id);
    static int32_t AddEndCameraRendering(CameraListener listener);
    static void RemoveEndCameraRendering(int32_t id);

    static const RenderRecord& LastFrame();
    static int64_t framesRendered();
    static void Reset();
};

}  // namespace engine
