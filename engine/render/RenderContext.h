#pragma once
// The render context a camera is drawn through, and what the frame leaves behind. Nothing reaches a
// screen: executing a command list applies it (targets, temporaries, scopes, globals) and records it, and
// DrawRenderers works out for real which of the culled renderers a draw takes, in which order, and
// records them. The record of the last frame drawn is kept until the next starts; its lists keep their
// storage, so a steady frame records without allocating.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Culling.h"
#include "engine/render/Lights.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Camera.h"

namespace engine {

class ScriptableRenderPass;

// The renderers a camera sees: enabled, on an active object, on a layer of its culling mask.
struct CullingResults {
    std::vector<Renderer*> visibleRenderers;
    glm::vec3 cameraPosition{0.0f};
    // The camera's lights (CullLights); passes may reorder them, keeping lightIndexMap in step.
    std::vector<VisibleLight> visibleLights;
    std::vector<int32_t> lightIndexMap;

    // One entry per material of a visible renderer, with what draws filter and sort by, worked out once
    // per camera rather than once per draw.
    struct Item {
        int32_t layer;
        int32_t queue;
        uint32_t renderingLayerMask;
        const Shader* shader;
        Renderer* renderer;
        const Material* material;
        int32_t materialIndex;
        int32_t sortingLayerValue;
        int32_t sortingOrder;
        uint64_t serial;
        Handle<Renderer> handle;
        glm::vec3 position;
        int32_t rendererId;
        // A bit per pass tag of the shader (the tag's id modulo 64), so that a draw passes over the items
        // none of whose passes it asks for without reading them.
        uint64_t tagBits;
    };
    // The bit of a pass tag in Item::tagBits.
    static uint64_t TagBit(int32_t tagId) { return uint64_t(1) << (static_cast<uint32_t>(tagId) & 63u); }
    // The items of renderers, with their positions but no distance yet.
    static void Gather(const std::vector<Renderer*>& renderers, std::vector<Item>& out);
    // Takes the gathered items on the layers of the mask as this camera's, with their distances from
    // cameraPosition; visibleRenderers follows. The gathered list must outlive the camera's draws.
    void Assign(const std::vector<Item>& gathered, uint32_t cullingMask);
    // Works the items out from visibleRenderers; draws of results made by hand do it themselves.
    void Prepare() const;
    // The entries of `source` on a layer of the parameters' mask whose renderer's box meets every plane.
    void AssignCulled(const CullingResults& source, const ScriptableCullingParameters& parameters);
    // The view (looking down -z) and perspective projection a spot light's shadow is drawn with, by
    // its slot in visibleLights; false for a slot out of range or a light that is no spot light.
    bool ComputeSpotShadowMatricesAndCullingPrimitives(int32_t activeLightIndex, glm::mat4& view,
                                                       glm::mat4& projection) const;

    // The camera's items as draws read them: what they filter by, the squared distance from the camera
    // and the item, in a small record so that the filter reads little memory.
    struct Entry {
        int32_t layer;
        int32_t queue;
        uint32_t renderingLayerMask;
        float distance;
        const Item* item;
        uint64_t tagBits;
    };
    const std::vector<Entry>& entries() const;

private:
    // Items of results made by hand (Prepare).
    mutable std::vector<Item> items_;
    mutable std::vector<Entry> entries_;
    mutable size_t preparedFor_ = static_cast<size_t>(-1);
};

// Temporary targets by property id, allocated and released through command lists. The ledger counts
// both, so that a frame can be seen to give back all it took.
class RenderTemporaries {
public:
    struct Entry {
        int32_t nameId = -1;
        RenderTextureDescriptor descriptor;
        FilterMode filter = FilterMode::Point;
        int32_t cameraId = 0;
    };
    static const std::vector<Entry>& Live();
    static const Entry* Find(int32_t nameId);
    static uint64_t Allocations();
    static uint64_t Releases();
    // Released by the pipeline because their camera was done with them still held.
    static uint64_t Reclaimed();
    static void Reset();

    // For the context.
    static void Allocate(const Entry& entry);
    static void Release(int32_t nameId);
    static void ReclaimCamera(int32_t cameraId);
};

// One frame as drawn.
struct RenderRecord {
    struct CameraEntry {
        Handle<Camera> camera;
        int32_t cameraId = 0;
        CameraType cameraType = CameraType::Game;
        int32_t rendererIndex = 0;
        // Some pass asked for the depth texture as its input.
        bool depthInputRequested = false;
        // The renderer makes the camera depth texture: the camera (or the pipeline asset) wants it, or a
        // pass asked.
        bool depthTextureMade = false;
        // The copy of the opaque picture: the camera (or the pipeline asset) wants it, or a pass asked.
        bool opaqueTextureMade = false;
        // Drawn by hand inside another camera's rendering rather than by the frame.
        bool byHand = false;
        // The camera's matrices and the winding as it started: what it was drawn and culled with.
        glm::mat4 viewMatrix{1.0f};
        glm::mat4 projectionMatrix{1.0f};
        glm::mat4 cullingMatrix{1.0f};
        bool invertCulling = false;
        // The sky of its own it clears to: its sky component's material when its clear flags ask for the
        // sky (none: the scene's sky, or no sky).
        Handle<Material> sky;
    };
    struct PassEntry {
        size_t camera = 0;
        const ScriptableRenderPass* pass = nullptr;
        const std::string* name = nullptr;
        int32_t event = 0;
        RenderTargetIdentifier color;
        RenderTargetIdentifier depth;
        ClearFlag clear = ClearFlag::None;
        glm::vec4 clearColor{0.0f};
        ScriptableRenderPassInput input = ScriptableRenderPassInput::None;
    };
    struct DrawnItem {
        Handle<Renderer> renderer;
        int32_t rendererId = 0;
        const Material* material = nullptr;
        int32_t shaderPass = 0;
    };
    struct DrawEntry {
        size_t camera = 0;
        // The pass whose execution drew it; -1 outside any.
        int32_t pass = -1;
        // The innermost profiling scope open at the draw, or none.
        const std::string* scope = nullptr;
        RenderTargetIdentifier color;
        RenderTargetIdentifier depth;
        FilteringSettings filtering;
        DrawingSettings drawing;
        RenderStateBlock state;
        size_t first = 0;
        size_t count = 0;
    };
    struct CommandEntry {
        size_t camera = 0;
        int32_t pass = -1;
        RenderCommand command;
    };

    std::vector<CameraEntry> cameras;
    std::vector<PassEntry> passes;
    std::vector<DrawEntry> draws;
    std::vector<DrawnItem> drawn;
    std::vector<CommandEntry> commands;

    void Clear();
    // Renderers a draw took, in draw order (a renderer twice when two of its passes matched).
    std::vector<const Renderer*> DrawnBy(const DrawEntry& draw) const;
    std::vector<std::string> DrawnNames(const DrawEntry& draw) const;
};

class ScriptableRenderContext {
public:
    // Applies the list's commands in order and records them; the list itself is left as it was.
    void ExecuteCommandBuffer(const CommandBuffer& buffer);
    // Draws the culled renderers that pass the filter with the passes the settings name.
    void DrawRenderers(const CullingResults& culling, const DrawingSettings& drawing,
                       const FilteringSettings& filtering);
    void DrawRenderers(const CullingResults& culling, const DrawingSettings& drawing,
                       const FilteringSettings& filtering, const RenderStateBlock& state);

    // What the context has bound now.
    RenderTargetIdentifier colorTarget() const { return state_.color; }
    RenderTargetIdentifier depthTarget() const { return state_.depth; }
    const glm::mat4& viewMatrix() const { return state_.view; }
    const glm::mat4& projectionMatrix() const { return state_.projection; }
    // Open profiling scopes, innermost last.
    const std::vector<const std::string*>& scopes() const { return state_.scopes; }
    // The depth offset draws take now (constant, slope-scaled).
    float depthBias() const { return state_.depthBias; }
    float slopeDepthBias() const { return state_.slopeDepthBias; }
    // The camera's renderers culled again with other parameters (a light's view); the results stay the
    // context's until the next call. Culls from what the camera sees.
    const CullingResults& Cull(const ScriptableCullingParameters& parameters);

    // For the pipeline.
    void BeginCamera(RenderRecord& record, size_t camera, int32_t cameraId);
    void SetPass(int32_t pass) { state_.pass = pass; }
    void BindTargets(RenderTargetIdentifier color, RenderTargetIdentifier depth);
    void SetCameraCulling(const CullingResults* culling) { state_.culling = culling; }
    void EndCamera();
    // What the context holds for the camera being drawn; a camera drawn by hand inside another's rendering
    // leaves the outer camera's as it found it.
    struct CameraState {
        RenderRecord* record = nullptr;
        size_t camera = 0;
        int32_t cameraId = 0;
        int32_t pass = -1;
        RenderTargetIdentifier color;
        RenderTargetIdentifier depth;
        glm::mat4 view{1.0f};
        glm::mat4 projection{1.0f};
        float depthBias = 0.0f;
        float slopeDepthBias = 0.0f;
        const CullingResults* culling = nullptr;
        std::vector<const std::string*> scopes;
    };
    CameraState SaveCameraState() const;
    void RestoreCameraState(CameraState state);

private:
    // A draw of one pass of one item, with its sort keys packed so that ordering compares integers.
    struct Candidate {
        uint64_t layerKey;
        uint64_t queueDistanceKey;
        uint64_t serial;
        uint32_t tieKey;
        int32_t shaderPass;
        const CullingResults::Item* item;
    };

    CameraState state_;
    CullingResults recull_;
    std::vector<Candidate> candidates_;
    // The draw order: a candidate's first sort key and its place in candidates_.
    struct SortKey {
        uint64_t key;
        uint32_t index;
    };
    std::vector<SortKey> order_;
};

}  // namespace engine
