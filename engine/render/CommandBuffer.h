#pragma once
// Command lists: what a pass asks of the render context, recorded in order and applied when the context
// executes the list (targets, clears, temporaries, profiling scopes, matrices, globals, keywords, copies
// and mesh draws). Lists
// from the pool keep their storage between uses, so a steady frame records without allocating.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Compute.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/ShaderGlobals.h"

namespace engine {

struct RenderCommand {
    enum class Type : uint8_t {
        SetRenderTarget,
        ClearRenderTarget,
        GetTemporaryRT,
        ReleaseTemporaryRT,
        BeginSample,
        EndSample,
        SetViewProjectionMatrices,
        SetGlobalTexture,
        EnableKeyword,
        DisableKeyword,
        Blit,
        SetGlobalFloat,
        DrawMesh,
        // Compute and global shader values.
        SetGlobalInt,
        SetGlobalVector,
        SetGlobalVectorArray,
        SetGlobalBuffer,
        SetGlobalConstantBuffer,
        SetComputeBufferParam,
        SetComputeTextureParam,
        DispatchCompute,
        DrawProcedural,
        SetGlobalMatrix,
        // value: the constant bias, vector.x: the slope-scaled bias.
        SetGlobalDepthBias,
    };
    Type type = Type::SetRenderTarget;
    RenderTargetIdentifier color;
    RenderTargetIdentifier depth;
    RenderBufferLoadAction colorLoad = RenderBufferLoadAction::Load;
    RenderBufferStoreAction colorStore = RenderBufferStoreAction::Store;
    RenderBufferLoadAction depthLoad = RenderBufferLoadAction::Load;
    RenderBufferStoreAction depthStore = RenderBufferStoreAction::Store;
    ClearFlag clear = ClearFlag::None;
    glm::vec4 clearColor{0.0f};
    int32_t nameId = -1;
    RenderTextureDescriptor descriptor;
    FilterMode filter = FilterMode::Point;
    // Sampler or keyword name; owned by the sampler or keyword, which outlive the frame.
    const std::string* name = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    bool setInverses = false;
    // A copy reads source and writes color through the material's shader pass (none: a plain copy).
    RenderTargetIdentifier source;
    const Material* material = nullptr;
    int32_t shaderPass = 0;
    float value = 0.0f;
    // A mesh drawn at matrix, its sub-mesh with the material's shader pass.
    const Mesh* mesh = nullptr;
    int32_t submesh = 0;
    glm::mat4 matrix{1.0f};
    // A procedural draw makes vertexCount vertices of its topology in the vertex shader, from no mesh.
    MeshTopology topology = MeshTopology::Triangles;
    int32_t vertexCount = 0;
    // Compute and global shader values: the shader and kernel, the buffer with its window, the group
    // counts, the value and an array that its owner keeps alive past the frame.
    Handle<ComputeShader> compute;
    int32_t kernel = -1;
    Handle<ComputeBuffer> buffer;
    int32_t offset = 0;
    int32_t size = 0;
    glm::ivec3 groups{0};
    int32_t intValue = 0;
    glm::vec4 vector{0.0f};
    const glm::vec4* vectors = nullptr;
};

class CommandBuffer {
public:
    CommandBuffer() = default;
    explicit CommandBuffer(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void SetName(const std::string& name) { name_.assign(name); }
    const std::vector<RenderCommand>& commands() const { return commands_; }
    // Forgets the recorded commands, keeping the storage.
    void Clear() { commands_.clear(); }

    // A depth target of none binds the colour target alone.
    void SetRenderTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth = {});
    // With what each target keeps before and after: a target not loaded starts undefined, one not
    // stored is thrown away once the pass is done.
    void SetRenderTarget(RenderTargetIdentifier color, RenderBufferLoadAction colorLoad,
                         RenderBufferStoreAction colorStore, RenderTargetIdentifier depth,
                         RenderBufferLoadAction depthLoad, RenderBufferStoreAction depthStore);
    void ClearRenderTarget(ClearFlag flags, glm::vec4 color);
    void GetTemporaryRT(int32_t nameId, const RenderTextureDescriptor& descriptor,
                        FilterMode filter = FilterMode::Point);
    void ReleaseTemporaryRT(int32_t nameId);
    void BeginSample(const ProfilingSampler& sampler);
    void EndSample(const ProfilingSampler& sampler);
    // The view and the (GPU) projection matrix, with their inverses when asked.
    void SetViewProjectionMatrices(const glm::mat4& view, const glm::mat4& projection, bool setInverses = false);
    void SetGlobalTexture(int32_t nameId, RenderTargetIdentifier texture);
    void EnableShaderKeyword(const GlobalKeyword& keyword);
    void DisableShaderKeyword(const GlobalKeyword& keyword);
    // Copies source into dest through the material's pass (a plain copy without a material) and leaves
    // dest bound, as a draw into it would.
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, const Material* material = nullptr,
              int32_t pass = 0);
    void SetGlobalFloat(int32_t nameId, float value);
    void SetGlobalMatrix(int32_t nameId, const glm::mat4& value);
    // The depth offset every later draw is rendered with (constant and slope-scaled), until set again.
    void SetGlobalDepthBias(float bias, float slopeBias);
    // Draws the mesh into the bound target; a shader pass of -1 draws every pass of the material.
    void DrawMesh(const Mesh* mesh, const glm::mat4& matrix, const Material* material, int32_t submeshIndex = 0,
                  int32_t shaderPass = -1);
    // Draws vertices the material's vertex shader makes from their index alone into the bound target; three
    // as triangles cover the screen with one triangle.
    void DrawProcedural(const glm::mat4& matrix, const Material* material, int32_t shaderPass, MeshTopology topology,
                        int32_t vertexCount);
    void SetKeyword(const GlobalKeyword& keyword, bool enabled);

    void SetGlobalInt(int32_t nameId, int32_t value);
    void SetGlobalVector(int32_t nameId, const glm::vec4& value);
    // `values` is read when the list runs and must live as long as the list's record (the owner's array).
    void SetGlobalVectorArray(int32_t nameId, const glm::vec4* values, int32_t count);
    void SetGlobalBuffer(int32_t nameId, const ComputeBuffer* buffer);
    // A window of `size` bytes from `offset`.
    void SetGlobalConstantBuffer(const ComputeBuffer* buffer, int32_t nameId, int32_t offset, int32_t size);
    void SetComputeBufferParam(ComputeShader* shader, int32_t kernel, int32_t nameId, const ComputeBuffer* buffer);
    void SetComputeTextureParam(ComputeShader* shader, int32_t kernel, int32_t nameId, RenderTargetIdentifier texture);
    void DispatchCompute(ComputeShader* shader, int32_t kernel, int32_t x, int32_t y, int32_t z);

private:
    RenderCommand& Add(RenderCommand::Type type);

    std::string name_;
    std::vector<RenderCommand> commands_;
};

// Lists lent for the length of a pass. A list not given back stays the pool's and is lent again at the
// next frame, so a pass that threw costs nothing lasting.
class CommandBufferPool {
public:
    static CommandBuffer* Get(const std::string& name = {});
    static void Release(CommandBuffer* buffer);
    // Lists lent and not given back.
    static size_t LentCount();
    // Takes back every lent list (the pipeline, once a frame is drawn).
    static void ReclaimAll();
    static void Reset();
};

// Opens a profiling scope on the list and closes it when it goes, also when a draw throws.
class ProfilingScope {
public:
    ProfilingScope(CommandBuffer* buffer, const ProfilingSampler& sampler) : buffer_(buffer), sampler_(sampler) {
        if (buffer_) buffer_->BeginSample(sampler_);
    }
    ~ProfilingScope() {
        if (buffer_) buffer_->EndSample(sampler_);
    }
    ProfilingScope(const ProfilingScope&) = delete;
    ProfilingScope& operator=(const ProfilingScope&) = delete;

private:
    CommandBuffer* buffer_;
    const ProfilingSampler& sampler_;
};

}  // namespace engine
