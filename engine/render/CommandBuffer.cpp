/*
 * Records rendering work as a flat list of commands and lends such lists from a shared pool. The
 * recording methods append a RenderCommand through Add and fill the fields its type needs, leaving
 * the rest at their defaults; some fields serve several types, so a reader must look at the type
 * first. Meshes, materials, names and vector arrays are kept as plain pointers and must outlive
 * the list's use. A pooled list goes from Get to its user and back through Release or ReclaimAll,
 * while Reset destroys them all.
 */
#include "engine/render/CommandBuffer.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

// The command starts from its defaults, so nothing carries over from before a Clear. The reference
// points into the vector and may dangle after the next Add, so callers fill it in before recording
// anything else.
RenderCommand& CommandBuffer::Add(RenderCommand::Type type) {
    RenderCommand& c = commands_.emplace_back();
    c.type = type;
    return c;
}

// Load and store actions stay at their defaults, Load and Store, so both targets keep their
// contents before and after the pass.
void CommandBuffer::SetRenderTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth) {
    RenderCommand& c = Add(RenderCommand::Type::SetRenderTarget);
    c.color = color;
    c.depth = depth;
}

void CommandBuffer::SetRenderTarget(RenderTargetIdentifier color, RenderBufferLoadAction colorLoad,
                                    RenderBufferStoreAction colorStore, RenderTargetIdentifier depth,
                                    RenderBufferLoadAction depthLoad, RenderBufferStoreAction depthStore) {
    RenderCommand& c = Add(RenderCommand::Type::SetRenderTarget);
    c.color = color;
    c.depth = depth;
    c.colorLoad = colorLoad;
    c.colorStore = colorStore;
    c.depthLoad = depthLoad;
    c.depthStore = depthStore;
}

void CommandBuffer::ClearRenderTarget(ClearFlag flags, glm::vec4 color) {
    RenderCommand& c = Add(RenderCommand::Type::ClearRenderTarget);
    c.clear = flags;
    c.clearColor = color;
}

void CommandBuffer::GetTemporaryRT(int32_t nameId, const RenderTextureDescriptor& descriptor, FilterMode filter) {
    RenderCommand& c = Add(RenderCommand::Type::GetTemporaryRT);
    c.nameId = nameId;
    c.descriptor = descriptor;
    c.filter = filter;
}

void CommandBuffer::ReleaseTemporaryRT(int32_t nameId) { Add(RenderCommand::Type::ReleaseTemporaryRT).nameId = nameId; }

void CommandBuffer::BeginSample(const ProfilingSampler& sampler) {
    // Only the address of the name is stored, which avoids a string copy but requires the sampler
    // to live until the list has been read.
    Add(RenderCommand::Type::BeginSample).name = &sampler.name();
}

void CommandBuffer::EndSample(const ProfilingSampler& sampler) {
    Add(RenderCommand::Type::EndSample).name = &sampler.name();
}

void CommandBuffer::SetViewProjectionMatrices(const glm::mat4& view, const glm::mat4& projection, bool setInverses) {
    RenderCommand& c = Add(RenderCommand::Type::SetViewProjectionMatrices);
    c.view = view;
    c.projection = projection;
    c.setInverses = setInverses;
}

void CommandBuffer::SetGlobalTexture(int32_t nameId, RenderTargetIdentifier texture) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalTexture);
    c.nameId = nameId;
    c.color = texture;
}

void CommandBuffer::EnableShaderKeyword(const GlobalKeyword& keyword) {
    Add(RenderCommand::Type::EnableKeyword).name = &keyword.name();
}

void CommandBuffer::DisableShaderKeyword(const GlobalKeyword& keyword) {
    Add(RenderCommand::Type::DisableKeyword).name = &keyword.name();
}

void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, const Material* material,
                         int32_t pass) {
    RenderCommand& c = Add(RenderCommand::Type::Blit);
    c.source = source;
    // The destination shares the color field with SetRenderTarget; source has a field of its own.
    c.color = dest;
    c.material = material;
    c.shaderPass = pass;
}

void CommandBuffer::SetGlobalFloat(int32_t nameId, float value) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalFloat);
    c.nameId = nameId;
    c.value = value;
}

void CommandBuffer::DrawMesh(const Mesh* mesh, const glm::mat4& matrix, const Material* material, int32_t submeshIndex,
                             int32_t shaderPass) {
    RenderCommand& c = Add(RenderCommand::Type::DrawMesh);
    c.mesh = mesh;
    c.matrix = matrix;
    c.material = material;
    c.submesh = submeshIndex;
    c.shaderPass = shaderPass;
}

void CommandBuffer::DrawProcedural(const glm::mat4& matrix, const Material* material, int32_t shaderPass,
                                   MeshTopology topology, int32_t vertexCount) {
    RenderCommand& c = Add(RenderCommand::Type::DrawProcedural);
    c.matrix = matrix;
    c.material = material;
    c.shaderPass = shaderPass;
    c.topology = topology;
    c.vertexCount = vertexCount;
}

// The choice is made while recording, so the list holds an ordinary enable or disable command and
// a later change of the flag has no effect on it.
void CommandBuffer::SetKeyword(const GlobalKeyword& keyword, bool enabled) {
    if (enabled)
        EnableShaderKeyword(keyword);
    else
        DisableShaderKeyword(keyword);
}

void CommandBuffer::SetGlobalInt(int32_t nameId, int32_t value) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalInt);
    c.nameId = nameId;
    c.intValue = value;
}

void CommandBuffer::SetGlobalVector(int32_t nameId, const glm::vec4& value) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalVector);
    c.nameId = nameId;
    c.vector = value;
}

void CommandBuffer::SetGlobalVectorArray(int32_t nameId, const glm::vec4* values, int32_t count) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalVectorArray);
    c.nameId = nameId;
    c.vectors = values;
    // Here size counts vectors, while SetGlobalConstantBuffer stores bytes in the same field: four
    // vectors are recorded as 4, not 64.
    c.size = count;
}

void CommandBuffer::SetGlobalBuffer(int32_t nameId, const ComputeBuffer* buffer) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalBuffer);
    c.nameId = nameId;
    c.buffer = Handle<ComputeBuffer>(buffer);
}

void CommandBuffer::SetGlobalConstantBuffer(const ComputeBuffer* buffer, int32_t nameId, int32_t offset, int32_t size) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalConstantBuffer);
    c.nameId = nameId;
    c.buffer = Handle<ComputeBuffer>(buffer);
    c.offset = offset;
    c.size = size;
}

void CommandBuffer::SetComputeBufferParam(ComputeShader* shader, int32_t kernel, int32_t nameId,
                                          const ComputeBuffer* buffer) {
    RenderCommand& c = Add(RenderCommand::Type::SetComputeBufferParam);
    c.compute = Handle<ComputeShader>(shader);
    c.kernel = kernel;
    c.nameId = nameId;
    c.buffer = Handle<ComputeBuffer>(buffer);
}

void CommandBuffer::SetComputeTextureParam(ComputeShader* shader, int32_t kernel, int32_t nameId,
                                           RenderTargetIdentifier texture) {
    RenderCommand& c = Add(RenderCommand::Type::SetComputeTextureParam);
    c.compute = Handle<ComputeShader>(shader);
    c.kernel = kernel;
    c.nameId = nameId;
    // The texture goes into color, as it does for SetGlobalTexture, not into a field of its own.
    c.color = texture;
}

void CommandBuffer::SetGlobalMatrix(int32_t nameId, const glm::mat4& value) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalMatrix);
    c.nameId = nameId;
    c.matrix = value;
}

void CommandBuffer::SetGlobalDepthBias(float bias, float slopeBias) {
    RenderCommand& c = Add(RenderCommand::Type::SetGlobalDepthBias);
    c.value = bias;
    c.vector = glm::vec4(slopeBias, 0.0f, 0.0f, 0.0f);
}

void CommandBuffer::DispatchCompute(ComputeShader* shader, int32_t kernel, int32_t x, int32_t y, int32_t z) {
    RenderCommand& c = Add(RenderCommand::Type::DispatchCompute);
    c.compute = Handle<ComputeShader>(shader);
    c.kernel = kernel;
    c.groups = {x, y, z};
}

namespace {

// The vector all owns the lists; free and lent only point into it. Between calls a list is in
// exactly one of those two, and a change that breaks this could lend one list to two users.
struct Pool {
    std::vector<std::unique_ptr<CommandBuffer>> all;
    std::vector<CommandBuffer*> free;
    std::vector<CommandBuffer*> lent;
};

Pool& ThePool() {
    static Pool pool;
    static bool registered = [] {
        // Registered on the first use of the pool, so a world reset also destroys the pooled
        // lists.
        World::RegisterReset("engine::CommandBufferPool", [] { CommandBufferPool::Reset(); });
        return true;
    }();
    (void)registered;
    return pool;
}

}  // namespace

CommandBuffer* CommandBufferPool::Get(const std::string& name) {
    Pool& p = ThePool();
    CommandBuffer* buffer;
    // A new list is made only when none is free, so the pool grows to the largest number lent at
    // once. Otherwise the one returned last is reused: after A and then B come back, the next Get
    // gives B.
    if (p.free.empty()) {
        p.all.push_back(std::make_unique<CommandBuffer>());
        buffer = p.all.back().get();
    } else {
        buffer = p.free.back();
        p.free.pop_back();
    }
    // Release has already emptied a returned list, but a caller that kept its pointer may have
    // recorded into it since.
    buffer->Clear();
    buffer->SetName(name);
    p.lent.push_back(buffer);
    return buffer;
}

void CommandBufferPool::Release(CommandBuffer* buffer) {
    Pool& p = ThePool();
    // The pointer is only compared until it is found among the lent lists, so null is ignored
    // without being dereferenced.
    auto it = std::find(p.lent.begin(), p.lent.end(), buffer);
    if (it == p.lent.end()) return;  // not lent by the pool, or given back twice
    *it = p.lent.back();
    // The last entry has taken the released one's place, so dropping the tail finishes the removal
    // without shifting the rest. Releasing A from A, B, C leaves C, B; the order of lent lists
    // carries no meaning.
    p.lent.pop_back();
    buffer->Clear();
    p.free.push_back(buffer);
}

size_t CommandBufferPool::LentCount() { return ThePool().lent.size(); }

// Call this once the frame's lists have been executed: a list still in use loses its commands here
// and may be lent to someone else by the next Get. Releasing such a list afterwards does nothing
// unless it has been lent again.
void CommandBufferPool::ReclaimAll() {
    Pool& p = ThePool();
    for (CommandBuffer* b : p.lent) {
        b->Clear();
        p.free.push_back(b);
    }
    p.lent.clear();
}

// Unlike ReclaimAll, this frees the lists themselves, so pointers from earlier Get calls dangle. A
// ProfilingScope on a pooled list must end before this runs, because its destructor still records
// into the list.
void CommandBufferPool::Reset() {
    Pool& p = ThePool();
    p.lent.clear();
    p.free.clear();
    p.all.clear();
}

}  // namespace engine
