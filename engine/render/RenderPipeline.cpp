/*
 * Drives a frame from the list of live cameras to the finished record of what was drawn. Render
 * gathers the renderers, orders the cameras and hands each to RenderCamera, which fills a
 * renderer's pass queue from its features and runs the passes through one shared context.
 * RenderSingleCamera enters the same path for a camera drawn from inside another's listener, after
 * saving the outer camera's context state. They all share a single PipelineState, whose flags and
 * stack of open cameras decide which nested calls are accepted. Renderer data makes its renderer
 * on first use and again after being marked dirty.
 */
#include "engine/render/RenderPipeline.h"

#include <algorithm>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Immediate.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"

namespace engine {

glm::mat4 CameraData::GetGPUProjectionMatrix(bool renderIntoTexture) const {
    return GpuProjectionMatrix(projectionMatrix, renderIntoTexture);
}

DrawingSettings CreateDrawingSettings(const std::vector<ShaderTagId>& tags, const RenderingData& data,
                                      SortingCriteria sorting) {
    DrawingSettings settings;
    settings.sortingCriteria = sorting;
    settings.perObjectData = data.perObjectData;
    for (size_t i = 0; i < tags.size(); ++i) settings.SetShaderPassName(i, tags[i]);
    return settings;
}

void ScriptableRenderPass::ConfigureTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth) {
    overrideCameraTarget_ = true;
    color_ = color;
    depth_ = depth;
}

void ScriptableRenderPass::ConfigureTarget(RenderTargetIdentifier color) {
    overrideCameraTarget_ = true;
    color_ = color;
    // CameraTarget is a placeholder here: RenderCamera swaps it for the renderer's depth target
    // when it binds the pass.
    depth_ = RenderTargetIdentifier::CameraTarget();
}

void ScriptableRenderPass::ConfigureClear(ClearFlag flags, glm::vec4 color) {
    clearFlag_ = flags;
    clearColor_ = color;
}

// The requested input is left as it is: it was read before this call, and it lasts until
// ConfigureInput changes it.
void ScriptableRenderPass::ResetTarget() {
    overrideCameraTarget_ = false;
    color_ = RenderTargetIdentifier::CameraTarget();
    depth_ = RenderTargetIdentifier::CameraTarget();
    clearFlag_ = ClearFlag::None;
    clearColor_ = glm::vec4(0.0f);
}

// An exception leaving a destructor would end the program, so each Dispose has its own handler and
// the features after a failing one are still disposed. The renderer still exists at this point,
// because members are destroyed after this body.
ScriptableRendererData::~ScriptableRendererData() {
    for (auto& f : rendererFeatures) {
        try {
            f->Dispose();
        } catch (const std::exception& e) {
            Log::Exception("[Render] feature dispose threw: " + DescribeException(e));
        }
    }
}

ScriptableRenderer& ScriptableRendererData::renderer() {
    if (!renderer_ || dirty_) {
        // Cleared before the features are created, so a SetDirty from inside Create is kept and
        // causes another rebuild on the next call. Replacing the renderer destroys the old one, so
        // a reference from an earlier call must not be kept across a rebuild.
        dirty_ = false;
        renderer_ = std::make_unique<ScriptableRenderer>(*this);
        for (auto& f : rendererFeatures) {
            try {
                f->Create();
            } catch (const std::exception& e) {
                Log::Exception("[Render] feature \"" + f->name + "\" create threw: " + DescribeException(e));
            }
        }
    }
    return *renderer_;
}

// The queue does not own its passes. A queued pass must live until the end of the frame, because
// Render calls FrameCleanup through the same pointer after the last camera. Null is ignored.
void ScriptableRenderer::EnqueuePass(ScriptableRenderPass* pass) {
    if (pass) queue_.push_back(pass);
}

// Sets the current colour target as well as the configured one, which undoes any swap made before.
void ScriptableRenderer::ConfigureCameraTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth) {
    configuredColor_ = color;
    color_ = color;
    depth_ = depth;
}

RenderTargetIdentifier ScriptableRenderer::GetCameraColorFrontBuffer() const {
    // While the configured target is current this gives buffer B, and while B is current it gives
    // the configured target, so two swaps end where they began.
    return color_ == colorBufferB_ ? configuredColor_ : colorBufferB_;
}

void ScriptableRenderer::SwapColorBuffer() { color_ = GetCameraColorFrontBuffer(); }

// Depth needs no such step, since swapping moves only the colour target.
void ScriptableRenderer::BeginCamera() { color_ = configuredColor_; }

void ScriptableRenderer::SortQueue() {
    // Insertion sort: stable, and without the scratch buffer a library stable sort allocates.
    for (size_t i = 1; i < queue_.size(); ++i) {
        ScriptableRenderPass* pass = queue_[i];
        size_t j = i;
        // The comparison is strict, so a pass stops behind one with an equal event: events 300
        // (a), 250 (b), 300 (c) become b, a, c.
        while (j > 0 && queue_[j - 1]->renderPassEvent > pass->renderPassEvent) {
            queue_[j] = queue_[j - 1];
            --j;
        }
        queue_[j] = pass;
    }
}

namespace {

// Shared so that a listener removed while it runs lives until it returns.
using Listener = std::pair<int32_t, std::shared_ptr<const RenderPipeline::CameraListener>>;

struct PipelineState {
    RenderRecord record;
    ScriptableRenderContext context;
    CullingResults culling;
    // The drawable renderers as the frame starts, gathered once for all its cameras.
    std::vector<CullingResults::Item> gathered;
    std::vector<Renderer*> drawable;
    std::vector<Camera*> bases;
    std::vector<Camera*> order;
    // Each pass once, in the order of its first run, however many cameras used it.
    std::vector<ScriptableRenderPass*> ranThisFrame;
    std::vector<Listener> begin;
    std::vector<Listener> end;
    // Shared by the begin and end lists, so no id is in both. Reset leaves it alone, so an id from
    // before a reset cannot remove a listener added after it.
    int32_t nextListener = 1;
    int64_t frames = 0;
    // Renderer indices already reported as out of range, so that a camera with a bad index logs
    // one error and not one per frame.
    std::set<int32_t> notedRenderers;
    bool rendering = false;
    // The cameras being drawn, outermost first, and a culling result for each camera drawn by hand inside
    // another (the outer one's stays as it was).
    std::vector<Camera*> drawing;
    std::vector<std::unique_ptr<CullingResults>> handCulling;
    // While a camera's passes are queued and run: a camera drawn by hand then would take the queue from
    // under them.
    bool passPhase = false;
};

// The state is made on first use, and the static flag's initializer registers the world reset
// exactly once, however often this is called.
PipelineState& State() {
    static PipelineState state;
    static bool registered = [] {
        World::RegisterReset("engine::RenderPipeline", [] { RenderPipeline::Reset(); });
        return true;
    }();
    (void)registered;
    return state;
}

std::unique_ptr<RenderPipelineAsset>& AssetSlot() {
    static std::unique_ptr<RenderPipelineAsset> asset;
    static bool registered = [] {
        World::RegisterReset("engine::RenderPipelineAsset", [] { RenderPipelineAsset::Reset(); });
        return true;
    }();
    (void)registered;
    return asset;
}

// Null when the camera has no object or no settings component. Callers then treat it as a base
// camera that uses the default renderer and the pipeline's own switches.
CameraRenderSettings* SettingsOf(const Camera* camera) {
    SceneObject* object = camera->sceneObject();
    return object ? object->GetComponent<CameraRenderSettings>() : nullptr;
}

bool IsOverlay(const Camera* camera) {
    const CameraRenderSettings* s = SettingsOf(camera);
    return s && s->renderType == CameraRenderType::Overlay;
}

bool Drawable(const Camera* camera) { return camera && camera->isActiveAndEnabled(); }

// Returns normally after a failure, so the caller's next steps still run: commands a pass recorded
// before it threw are executed, and its buffer is cleared for the next pass.
template <typename F>
void Guard(const char* what, const std::string& name, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Exception(fmt::format("[Render] {} of \"{}\" threw: {}", what, name, DescribeException(e)));
    } catch (...) {
        Log::Exception(fmt::format("[Render] {} of \"{}\" threw an unknown exception", what, name));
    }
}

void RaiseListeners(std::vector<Listener>& listeners, ScriptableRenderContext& context, Camera& camera,
                    const char* what) {
    // By index: a listener may add or remove listeners.
    for (size_t i = 0; i < listeners.size(); ++i) {
        std::shared_ptr<const RenderPipeline::CameraListener> listener = listeners[i].second;
        Guard(what, camera.name(), [&] { (*listener)(context, camera); });
    }
}

// The camera's size in pixels, and what it draws into: the screen is drawn at the render scale, a
// target texture at its own size.
RenderTextureDescriptor TargetDescriptor(const Camera& camera, float renderScale, int32_t& pixelWidth,
                                         int32_t& pixelHeight) {
    RenderTextureDescriptor d;
    pixelWidth = Screen::width();
    pixelHeight = Screen::height();
    // A zero or negative scale counts as 1. A 1920x1080 screen at 0.5 gives a 960x540 target while
    // the pixel size stays 1920x1080; the lower bound of 1 keeps a tiny scale from giving an empty
    // target.
    const float scale = renderScale > 0.0f ? renderScale : 1.0f;
    d.width = std::max(1, static_cast<int32_t>(static_cast<float>(pixelWidth) * scale));
    d.height = std::max(1, static_cast<int32_t>(static_cast<float>(pixelHeight) * scale));
    // A null target, or a texture of another type, fails the cast and leaves the screen's size in
    // place. A match overwrites both sizes, so the render scale has no effect on it.
    if (auto* texture = dynamic_cast<const TemporaryRenderTexture*>(camera.targetTexture.Get())) {
        d.width = pixelWidth = texture->width;
        d.height = pixelHeight = texture->height;
    }
    d.depthBufferBits = 32;
    d.msaaSamples = 1;
    return d;
}

// The camera's own sky, when it clears to the sky and has a sky component with a material.
Material* SkyOf(const Camera& camera) {
    if (camera.clearFlags != CameraClearFlags::Skybox) return nullptr;
    SceneObject* object = camera.sceneObject();
    const SkyboxComponent* own = object ? object->GetComponent<SkyboxComponent>() : nullptr;
    return own ? own->material.Get() : nullptr;
}

// Expects the renderers to be gathered and the camera to be on the drawing stack already. The
// culling result is overwritten, so it must not be one that an enclosing camera still uses. The
// byHand flag only goes into the record.
void RenderCamera(PipelineState& s, RenderPipelineAsset& asset, Camera& camera, CullingResults& culling, bool byHand) {
    CameraRenderSettings* settings = SettingsOf(&camera);
    const int32_t wanted = settings ? settings->rendererIndex : -1;
    ScriptableRendererData* data = asset.GetRenderer(wanted);
    if (!data) return;
    const int32_t count = static_cast<int32_t>(asset.rendererDataList.size());
    int32_t index = wanted;
    // A negative index is the normal way to ask for the default and is not reported. An index past
    // the end, such as 5 with two renderers, takes the default too but is logged the first time it
    // is seen.
    if (wanted < 0 || wanted >= count) {
        index = asset.defaultRendererIndex;
        if (wanted >= count && s.notedRenderers.insert(wanted).second)
            Log::Error(
                fmt::format("[Render] camera \"{}\" asks for renderer {}, the pipeline has {}; it draws "
                            "with the default renderer",
                            camera.name(), wanted, count));
    }

    ScriptableRenderContext& context = s.context;
    // Kept as an index because a camera drawn by hand from a listener appends its own entry, which
    // may move the ones already there.
    const size_t cameraIndex = s.record.cameras.size();
    {
        // These matrices are copied before the begin listeners run; the ones handed to the passes
        // are read from the camera again afterwards.
        RenderRecord::CameraEntry entry;
        entry.camera = Handle<Camera>(&camera);
        entry.cameraId = camera.GetInstanceID();
        entry.cameraType = camera.cameraType;
        entry.rendererIndex = index;
        entry.byHand = byHand;
        entry.viewMatrix = camera.worldToCameraMatrix();
        entry.projectionMatrix = camera.projectionMatrix();
        entry.cullingMatrix = camera.cullingMatrix();
        entry.invertCulling = GL::invertCulling();
        entry.sky = SkyOf(camera);
        s.record.cameras.push_back(std::move(entry));
    }
    context.BeginCamera(s.record, cameraIndex, camera.GetInstanceID());
    // A listener may destroy the camera or its object, at once: only the handle may be asked then.
    const Handle<Camera> held(&camera);
    RaiseListeners(s.begin, context, camera, "begin-camera-rendering listener");
    if (!held || camera.IsDestroyed() || !camera.sceneObject()) {
        // The context was already opened for this camera, so it has to be closed on this path too.
        // No passes and no end listeners run.
        context.EndCamera();
        return;
    }

    // Position and mask are read after the listeners, so a change one of them makes to this camera
    // counts in the same frame.
    culling.cameraPosition = camera.transform()->position();
    culling.Assign(s.gathered, static_cast<uint32_t>(camera.cullingMask));
    context.SetCameraCulling(&culling);

    // Fetched after the listeners, so that a renderer one of them marked dirty is remade before
    // its queue is filled.
    ScriptableRenderer& renderer = data->renderer();
    RenderingData rd;
    rd.cullResults = &culling;
    rd.cameraData.camera = &camera;
    rd.cameraData.cameraType = camera.cameraType;
    rd.cameraData.renderer = &renderer;
    rd.cameraData.rendererIndex = index;
    rd.cameraData.cameraTargetDescriptor =
        TargetDescriptor(camera, asset.renderScale, rd.cameraData.pixelWidth, rd.cameraData.pixelHeight);
    // The || binds tighter than the ?:, so a camera without settings, or one that defers to the
    // pipeline, takes the asset's switch; otherwise only On gives true.
    const bool wantsDepth =
        !settings || settings->requiresDepthOption == CameraRenderSettings::DepthTextureOption::UsePipelineSettings
            ? asset.supportsCameraDepthTexture
            : settings->requiresDepthOption == CameraRenderSettings::DepthTextureOption::On;
    rd.cameraData.requiresDepthTexture = wantsDepth;
    rd.cameraData.viewMatrix = camera.worldToCameraMatrix();
    rd.cameraData.projectionMatrix = camera.projectionMatrix();
    rd.lightData.mainLightIndex =
        CullLights(static_cast<uint32_t>(camera.cullingMask), culling.visibleLights, culling.lightIndexMap);
    // A negative main light index means there is none: three visible lights give two additional
    // ones with a main light and three without.
    rd.lightData.additionalLightsCount =
        static_cast<int32_t>(culling.visibleLights.size()) - (rd.lightData.mainLightIndex >= 0 ? 1 : 0);
    rd.lightData.visibleLights = &culling.visibleLights;
    rd.lightData.lightIndexMap = &culling.lightIndexMap;

    s.passPhase = true;
    // Cameras can share a renderer, so the previous camera's passes and any colour swap it left
    // are dropped before features add anything.
    renderer.ClearQueue();
    renderer.BeginCamera();
    for (auto& feature : renderer.rendererFeatures()) {
        if (!feature->isActive()) continue;
        // If a feature throws halfway, the passes it had already queued stay in the queue and run.
        Guard("adding passes", feature->name, [&] { feature->AddRenderPasses(renderer, rd); });
    }
    renderer.SortQueue();
    const auto& queue = renderer.activeRenderPassQueue();

    bool depthInput = false;
    bool colorInput = false;
    // Inputs are collected before any set-up runs, so a pass must have called ConfigureInput by
    // then for its request to reach these flags.
    for (ScriptableRenderPass* pass : queue) {
        depthInput |= HasInput(pass->input(), ScriptableRenderPassInput::Depth);
        colorInput |= HasInput(pass->input(), ScriptableRenderPassInput::Color);
    }
    const bool wantsOpaque =
        !settings || settings->requiresColorOption == CameraRenderSettings::OpaqueTextureOption::UsePipelineSettings
            ? asset.supportsCameraOpaqueTexture
            : settings->requiresColorOption == CameraRenderSettings::OpaqueTextureOption::On;
    // A pass's request wins over the camera's setting: with depth Off on the camera and one pass
    // asking for it, wantsDepth is false but the texture is recorded as made.
    s.record.cameras[cameraIndex].depthInputRequested = depthInput;
    s.record.cameras[cameraIndex].depthTextureMade = wantsDepth || depthInput;
    s.record.cameras[cameraIndex].opaqueTextureMade = wantsOpaque || colorInput;

    CommandBuffer* cmd = CommandBufferPool::Get("Camera Setup");
    // By index, since a set-up may queue another pass through the renderer. That pass is still set
    // up and executed, but at the end of the queue, unsorted.
    for (size_t i = 0; i < queue.size(); ++i) {
        ScriptableRenderPass* pass = queue[i];
        // Passes are reused between cameras, so old choices go first. This must come before
        // OnCameraSetup, whose targets have to last until the binding below.
        pass->ResetTarget();
        context.SetPass(-1);
        Guard("camera set-up", pass->profilingSampler.name(), [&] { pass->OnCameraSetup(*cmd, rd); });
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();
    }
    for (ScriptableRenderPass* pass : queue) {
        // The slot that the push_back further down will fill. It holds because a camera drawn by
        // hand, which would add passes of its own, is refused during this phase.
        const auto passIndex = static_cast<int32_t>(s.record.passes.size());
        context.SetPass(passIndex);
        Guard("configure", pass->profilingSampler.name(),
              [&] { pass->Configure(*cmd, rd.cameraData.cameraTargetDescriptor); });
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();
        // The camera's target stands for whatever the renderer draws the camera into.
        const auto cameraOr = [](RenderTargetIdentifier chosen, RenderTargetIdentifier camera) {
            return chosen.kind() == RenderTargetIdentifier::Kind::CameraTarget ? camera : chosen;
        };
        // The renderer's targets are read anew for each pass, after Configure. If one pass swaps
        // the colour buffer in Execute, the next pass without its own colour target binds the
        // other buffer.
        const RenderTargetIdentifier color = pass->overrideCameraTarget()
                                                 ? cameraOr(pass->colorAttachment(), renderer.cameraColorTarget())
                                                 : renderer.cameraColorTarget();
        const RenderTargetIdentifier depth = pass->overrideCameraTarget()
                                                 ? cameraOr(pass->depthAttachment(), renderer.cameraDepthTarget())
                                                 : renderer.cameraDepthTarget();
        context.BindTargets(color, depth);
        // The entry points at the pass and its name and copies neither, so both are valid only
        // while the pass lives.
        s.record.passes.push_back({cameraIndex, pass, &pass->profilingSampler.name(), pass->renderPassEvent, color,
                                   depth, pass->clearFlag(), pass->clearColor(), pass->input()});
        Guard("execute", pass->profilingSampler.name(), [&] { pass->Execute(context, rd); });
        // Reached even when Execute threw, so a failed pass still gets its frame clean-up. The
        // search keeps a pass that was queued twice or used by several cameras to one entry.
        if (std::find(s.ranThisFrame.begin(), s.ranThisFrame.end(), pass) == s.ranThisFrame.end())
            s.ranThisFrame.push_back(pass);
    }
    context.SetPass(-1);
    // Clean-up waits until the whole queue has executed, so what one pass set up can still be read
    // by a later one.
    for (ScriptableRenderPass* pass : queue) {
        Guard("camera clean-up", pass->profilingSampler.name(), [&] { pass->OnCameraCleanup(cmd); });
        context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();
    }
    CommandBufferPool::Release(cmd);
    // Lowered before the end listeners run, which lets them draw a camera by hand just as begin
    // listeners can.
    s.passPhase = false;
    RaiseListeners(s.end, context, camera, "end-camera-rendering listener");
    context.EndCamera();
    camera.Render();
}

}  // namespace

// Made on first use and again after Reset, which destroys the old asset, so a reference must not
// be kept across a world reset.
RenderPipelineAsset& RenderPipelineAsset::Current() {
    auto& slot = AssetSlot();
    if (!slot) slot = std::make_unique<RenderPipelineAsset>();
    return *slot;
}

ScriptableRendererData* RenderPipelineAsset::AddRenderer(std::string name) {
    rendererDataList.push_back(std::make_unique<ScriptableRendererData>(std::move(name)));
    // The list owns each entry through its own allocation, so this pointer stays valid while more
    // renderers are added.
    return rendererDataList.back().get();
}

ScriptableRendererData* RenderPipelineAsset::GetRenderer(int32_t index) {
    if (rendererDataList.empty()) return nullptr;
    const auto count = static_cast<int32_t>(rendererDataList.size());
    // Falls back in two steps: with two renderers, index 7 becomes the default index, and if that
    // is itself out of range, the first renderer is used.
    if (index < 0 || index >= count) index = defaultRendererIndex;
    if (index < 0 || index >= count) index = 0;
    return rendererDataList[static_cast<size_t>(index)].get();
}

// Destroying the asset also destroys its renderer data, which disposes the features.
void RenderPipelineAsset::Reset() { AssetSlot().reset(); }

void RenderPipeline::Install() {
    Player::AddRenderSystem("render", [] { Render(); });
}

void RenderPipeline::Render() {
    PipelineState& s = State();
    // A listener or pass could call back into here; a nested frame would clear the record and
    // camera lists the outer one is still using.
    if (s.rendering) {
        Log::Error("[Render] a frame was asked for while one is being drawn; ignored");
        return;
    }
    s.rendering = true;
    // Lowers the flags on every way out, including an exception. A rendering flag left raised
    // would make all later frames be refused.
    struct Done {
        PipelineState& s;
        ~Done() {
            s.rendering = false;
            s.passPhase = false;
        }
    } done{s};
    s.record.Clear();
    s.ranThisFrame.clear();
    ++s.frames;
    RenderPipelineAsset& asset = RenderPipelineAsset::Current();
    s.drawable.clear();
    for (Renderer* r : Renderer::Live())
        if (r->isActiveAndEnabled()) s.drawable.push_back(r);
    CullingResults::Gather(s.drawable, s.gathered);

    // Base cameras by depth (equal depths in the order they were enabled), each followed by its stack.
    s.bases.clear();
    // Overlay cameras are left out here, so one that is in no base camera's stack is not drawn by
    // the frame.
    for (Camera* c : Camera::allCameras())
        if (Drawable(c) && !IsOverlay(c)) s.bases.push_back(c);
    for (size_t i = 1; i < s.bases.size(); ++i) {
        Camera* c = s.bases[i];
        size_t j = i;
        while (j > 0 && s.bases[j - 1]->depth > c->depth) {
            s.bases[j] = s.bases[j - 1];
            --j;
        }
        s.bases[j] = c;
    }
    // The whole order is fixed before the first camera draws, so stack changes made by a listener
    // count from the next frame. An overlay listed in two stacks is drawn twice.
    s.order.clear();
    for (Camera* base : s.bases) {
        s.order.push_back(base);
        if (CameraRenderSettings* settings = SettingsOf(base))
            for (const Handle<Camera>& overlay : settings->cameraStack)
                if (Camera* c = overlay.Get(); Drawable(c) && IsOverlay(c)) s.order.push_back(c);
    }
    for (size_t i = 0; i < s.order.size(); ++i) {
        Handle<Camera> camera(s.order[i]);
        // Tested again just before drawing, because a listener of an earlier camera may have
        // disabled this one since the order was built.
        if (!camera || !Drawable(camera.Get())) continue;
        s.drawing.push_back(camera.Get());
        RenderCamera(s, asset, *camera, s.culling, false);
        s.drawing.clear();
    }
    CommandBuffer* cmd = CommandBufferPool::Get("Frame Cleanup");
    // The drawing stack is empty by now, so a pass that tries to draw a camera by hand from its
    // frame clean-up is refused with an error.
    for (ScriptableRenderPass* pass : s.ranThisFrame) {
        Guard("frame clean-up", pass->profilingSampler.name(), [&] { pass->FrameCleanup(cmd); });
        s.context.ExecuteCommandBuffer(*cmd);
        cmd->Clear();
    }
    CommandBufferPool::Release(cmd);
    CommandBufferPool::ReclaimAll();
}

void RenderPipeline::RenderSingleCamera(ScriptableRenderContext& context, Camera& camera) {
    PipelineState& s = State();
    // The context is compared by address: only the pipeline's own one, as handed to listeners, is
    // accepted.
    if (!s.rendering || &context != &s.context || s.drawing.empty()) {
        Log::Error(
            fmt::format("[Render] camera \"{}\" drawn by hand outside a camera's rendering; ignored", camera.name()));
        return;
    }
    if (!camera.sceneObject() || camera.IsDestroyed()) return;
    if (s.passPhase) {
        Log::Error(
            fmt::format("[Render] camera \"{}\" drawn by hand while a camera's passes run; ignored", camera.name()));
        return;
    }
    // Listeners also run for cameras drawn by hand, so one that always draws camera B is called
    // again for B itself. Without this check that would recurse without end.
    if (std::find(s.drawing.begin(), s.drawing.end(), &camera) != s.drawing.end()) {
        Log::Error(
            fmt::format("[Render] camera \"{}\" drawn by hand inside its own rendering; ignored", camera.name()));
        return;
    }
    // The number of cameras already open picks the culling result: a camera drawn inside a frame
    // camera uses slot 0, one drawn inside that uses slot 1. Cameras drawn one after another at
    // the same depth reuse the slot.
    const size_t depth = s.drawing.size();
    while (s.handCulling.size() < depth) s.handCulling.push_back(std::make_unique<CullingResults>());
    // Kept by pointer: a camera drawn inside this one may add results and move the list.
    CullingResults* culling = s.handCulling[depth - 1].get();
    // RenderCamera opens and closes the context for the inner camera, so the outer state is set
    // aside and put back afterwards. The passPhase flag needs no saving: it is false here and
    // RenderCamera leaves it false.
    ScriptableRenderContext::CameraState outer = context.SaveCameraState();
    s.drawing.push_back(&camera);
    RenderCamera(s, RenderPipelineAsset::Current(), camera, *culling, true);
    s.drawing.pop_back();
    context.RestoreCameraState(std::move(outer));
}

int32_t RenderPipeline::AddBeginCameraRendering(CameraListener listener) {
    PipelineState& s = State();
    const int32_t id = s.nextListener++;
    // An empty function is not stored, since calling it would throw, but it still uses up an id
    // that can be passed to the remove call without effect.
    if (listener) s.begin.emplace_back(id, std::make_shared<const CameraListener>(std::move(listener)));
    return id;
}

void RenderPipeline::RemoveBeginCameraRendering(int32_t id) {
    std::erase_if(State().begin, [id](const auto& l) { return l.first == id; });
}

int32_t RenderPipeline::AddEndCameraRendering(CameraListener listener) {
    PipelineState& s = State();
    const int32_t id = s.nextListener++;
    if (listener) s.end.emplace_back(id, std::make_shared<const CameraListener>(std::move(listener)));
    return id;
}

void RenderPipeline::RemoveEndCameraRendering(int32_t id) {
    std::erase_if(State().end, [id](const auto& l) { return l.first == id; });
}

// Refers to the live record, so its contents change as soon as the next frame starts or Reset
// runs; copy what has to be kept longer.
const RenderRecord& RenderPipeline::LastFrame() { return State().record; }

int64_t RenderPipeline::framesRendered() { return State().frames; }

void RenderPipeline::Reset() {
    PipelineState& s = State();
    s.record.Clear();
    s.ranThisFrame.clear();
    s.begin.clear();
    s.end.clear();
    s.frames = 0;
    s.notedRenderers.clear();
    s.drawing.clear();
    s.handCulling.clear();
    s.passPhase = false;
    // These lists hold raw pointers to scene objects, which must not be left behind when the world
    // is reset.
    s.bases.clear();
    s.order.clear();
    s.culling.visibleRenderers.clear();
    s.gathered.clear();
    s.drawable.clear();
}

}  // namespace engine
