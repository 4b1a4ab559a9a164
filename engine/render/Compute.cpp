/*
 * Keeps compute work in process memory: uploads land in byte vectors, and a dispatch validates its
 * arguments, records itself and calls the kernel's C++ body if one was set. Callers turn a kernel
 * name into an index with FindKernel, bind resources against that index, then dispatch; the body
 * receives the shader and can read parameters and bindings back through the getters. Bindings
 * shared by the whole process live in a separate, lazily built store that a world reset empties.
 * The creation and release counters are atomic and keep counting across such a reset.
 */
#include "engine/render/Compute.h"

#include <algorithm>
#include <atomic>

#include "engine/common/Exceptions.h"
#include "engine/common/NamedValues.h"
#include "engine/core/World.h"

namespace engine {

namespace {

std::atomic<uint64_t> buffersMade{0};
std::atomic<uint64_t> buffersReleased{0};
std::atomic<uint64_t> texturesMade{0};

// Entries hold handles and not ownership: binding a resource here does not keep it alive, and an
// entry may outlast what it points to.
struct Globals {
    std::map<int32_t, Handle<ComputeBuffer>> buffers;
    struct Constant {
        Handle<ComputeBuffer> buffer;
        int32_t offset = 0;
        int32_t size = 0;
    };
    std::map<int32_t, Constant> constants;
    std::map<int32_t, Handle<RenderTexture>> textures;
};

// The second function-local static registers the reset callback once, on first access, so the
// callback is in place before a caller can store a binding.
Globals& TheGlobals() {
    static Globals globals;
    static bool registered = [] {
        World::RegisterReset("engine::GpuGlobals", [] { GpuGlobals::Reset(); });
        return true;
    }();
    (void)registered;
    return globals;
}

}  // namespace

ComputeBuffer::ComputeBuffer(int32_t count, int32_t stride, ComputeBufferType type)
    : Object("ComputeBuffer"), count_(count), stride_(stride), type_(type) {
    // Tested before the casts below, because a negative count converted to size_t would ask for an
    // enormous allocation. A count of 4 with a stride of 16 gives 64 bytes.
    if (count < 1 || stride < 1) throw ArgumentException("ComputeBuffer: count and stride must be positive");
    bytes_.assign(static_cast<size_t>(count) * static_cast<size_t>(stride), 0);
    // Registration and counting come last, so a rejected buffer leaves no trace in either.
    Object::Register(*this, ObjectOrigin::RunTime);
    ++buffersMade;
}

// count_ and stride_ keep their values afterwards, so code must ask IsValid and not infer from the
// dimensions that there is storage.
void ComputeBuffer::Release() {
    ++buffersReleased;
    if (!valid_) return;
    valid_ = false;
    bytes_.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back while the object
    // itself lives on.
    bytes_.shrink_to_fit();
    Object::Unregister(*this);
}

void ComputeBuffer::SetBytes(const void* data, size_t bytes, int32_t start) {
    const size_t stride = static_cast<size_t>(stride_);
    // `start` counts elements while `bytes` counts bytes. With 64 bytes and a stride of 16, start
    // 3 and 16 bytes ends at exactly 64 and fits; start 3 and 32 bytes ends at 80 and throws.
    if (!valid_ || start < 0 || bytes % stride != 0 || static_cast<size_t>(start) * stride + bytes > bytes_.size())
        throw ArgumentOutOfRangeException("ComputeBuffer::SetBytes: the data does not fit the buffer");
    // An empty upload skips the copy, so `data` may then be null, yet it still counts as an
    // upload.
    if (bytes) std::memcpy(bytes_.data() + static_cast<size_t>(start) * stride, data, bytes);
    ++uploads_;
}

uint64_t ComputeBuffer::Created() { return buffersMade.load(); }
uint64_t ComputeBuffer::Released() { return buffersReleased.load(); }

ComputeTexture::ComputeTexture(std::string name, int32_t width, int32_t height)
    : RenderTexture(std::move(name), {}), width(std::max(1, width)), height(std::max(1, height)) {
    // `this->` matters: the parameters hide the members of the same name, and only the members are
    // clamped. A request for 0 x 8 becomes 1 x 8, so 8 texels.
    texels.assign(static_cast<size_t>(this->width) * static_cast<size_t>(this->height), glm::ivec4(0));
    ++texturesMade;
}

uint64_t ComputeTexture::Created() { return texturesMade.load(); }

ComputeShader::ComputeShader(std::string name, std::vector<std::string> kernels)
    : Object(std::move(name)), kernels_(std::move(kernels)) {
    // bodies_ and bindings_ run parallel to kernels_ and share its index. The list of kernels is
    // not changed after construction, which is why CheckKernel can test against kernels_ alone.
    bodies_.resize(kernels_.size());
    bindings_.resize(kernels_.size());
    Object::Register(*this, ObjectOrigin::Asset);
}

// If a name is listed twice, the first index is returned.
int32_t ComputeShader::FindKernel(std::string_view name) const {
    auto it = std::find(kernels_.begin(), kernels_.end(), name);
    return it == kernels_.end() ? -1 : static_cast<int32_t>(it - kernels_.begin());
}

void ComputeShader::CheckKernel(int32_t kernel) const {
    if (kernel < 0 || kernel >= static_cast<int32_t>(kernels_.size()))
        throw ArgumentException("ComputeShader \"" + name() + "\": no kernel " + std::to_string(kernel));
}

void ComputeShader::SetKernelBody(int32_t kernel, KernelBody body) {
    CheckKernel(kernel);
    bodies_[static_cast<size_t>(kernel)] = std::move(body);
}

void ComputeShader::SetInt(std::string_view name, int32_t value) { PutNamed(ints_, name, value); }
void ComputeShader::SetFloat(std::string_view name, float value) { PutNamed(floats_, name, value); }
void ComputeShader::SetVector(std::string_view name, const glm::vec4& value) { PutNamed(vectors_, name, value); }

void ComputeShader::SetFloats(std::string_view name, const float* values, size_t count) {
    auto it = floatArrays_.find(name);
    if (it == floatArrays_.end()) it = floatArrays_.emplace(std::string(name), std::vector<float>{}).first;
    // Replaces the whole array, length included: setting 4 values and then 2 leaves 2.
    it->second.assign(values, values + count);
}

// The lookup used by the setters: it throws on a bad kernel and inserts an empty binding for a new
// name. Map nodes do not move, so the pointer survives later insertions.
ComputeShader::Binding* ComputeShader::FindBinding(int32_t kernel, std::string_view name) {
    CheckKernel(kernel);
    auto& m = bindings_[static_cast<size_t>(kernel)];
    auto it = m.find(name);
    if (it == m.end()) it = m.emplace(std::string(name), Binding{}).first;
    return &it->second;
}

// The lookup used by the getters: a bad kernel or unknown name gives null, so reading neither
// throws nor adds an entry.
const ComputeShader::Binding* ComputeShader::FindBinding(int32_t kernel, std::string_view name) const {
    if (kernel < 0 || kernel >= static_cast<int32_t>(kernels_.size())) return nullptr;
    const auto& m = bindings_[static_cast<size_t>(kernel)];
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

// Assigns all three slots at once, as the SetTexture overloads do, so a name holds one kind of
// resource and the latest call wins. Binding a texture to a name that held a buffer makes
// GetBuffer return null.
void ComputeShader::SetBuffer(int32_t kernel, std::string_view name, const ComputeBuffer* buffer) {
    *FindBinding(kernel, name) = Binding{Handle<ComputeBuffer>(buffer), {}, std::nullopt};
}

void ComputeShader::SetTexture(int32_t kernel, std::string_view name, const RenderTexture* texture) {
    *FindBinding(kernel, name) = Binding{{}, Handle<RenderTexture>(texture), std::nullopt};
}

void ComputeShader::SetTexture(int32_t kernel, std::string_view name, RenderTargetIdentifier texture) {
    *FindBinding(kernel, name) = Binding{{}, {}, texture};
}

std::optional<int32_t> ComputeShader::GetInt(std::string_view name) const { return FindNamed(ints_, name); }
std::optional<float> ComputeShader::GetFloat(std::string_view name) const { return FindNamed(floats_, name); }
std::optional<glm::vec4> ComputeShader::GetVector(std::string_view name) const { return FindNamed(vectors_, name); }
// An array that was set with no values cannot be told apart from one that was not set.
std::vector<float> ComputeShader::GetFloats(std::string_view name) const {
    return FindNamed(floatArrays_, name).value_or(std::vector<float>{});
}

ComputeBuffer* ComputeShader::GetBuffer(int32_t kernel, std::string_view name) const {
    const Binding* b = FindBinding(kernel, name);
    return b ? b->buffer.Get() : nullptr;
}

RenderTexture* ComputeShader::GetTexture(int32_t kernel, std::string_view name) const {
    const Binding* b = FindBinding(kernel, name);
    return b ? b->texture.Get() : nullptr;
}

std::optional<RenderTargetIdentifier> ComputeShader::GetTextureTarget(int32_t kernel, std::string_view name) const {
    const Binding* b = FindBinding(kernel, name);
    return b ? b->target : std::nullopt;
}

void ComputeShader::Dispatch(int32_t kernel, int32_t x, int32_t y, int32_t z) {
    CheckKernel(kernel);
    if (x < 1 || y < 1 || z < 1)
        throw ArgumentException("ComputeShader \"" + name() + "\": thread-group counts must be at least 1");
    // Recorded before the body runs, so the body sees its own dispatch in lastDispatch, and a body
    // that throws has still been counted.
    ++dispatches_;
    last_ = {kernel, {x, y, z}};
    if (auto& body = bodies_[static_cast<size_t>(kernel)]) body(*this, {x, y, z});
}

void GpuGlobals::SetGlobalBuffer(int32_t nameId, const ComputeBuffer* buffer) {
    TheGlobals().buffers[nameId] = Handle<ComputeBuffer>(buffer);
}

ComputeBuffer* GpuGlobals::GetGlobalBuffer(int32_t nameId) {
    auto& m = TheGlobals().buffers;
    auto it = m.find(nameId);
    return it == m.end() ? nullptr : it->second.Get();
}

void GpuGlobals::SetGlobalConstantBuffer(int32_t nameId, const ComputeBuffer* buffer, int32_t offset, int32_t size) {
    // The sum is taken in 64 bits because two large int32_t values could overflow. For a 64-byte
    // buffer, offset 48 with size 16 is accepted and with size 32 is refused. A null buffer skips
    // the test, which makes it the way to unbind.
    if (buffer && (offset < 0 || size < 0 ||
                   static_cast<int64_t>(offset) + size > int64_t(buffer->count()) * int64_t(buffer->stride())))
        throw ArgumentOutOfRangeException("GpuGlobals::SetGlobalConstantBuffer: the window is past the buffer");
    TheGlobals().constants[nameId] = {Handle<ComputeBuffer>(buffer), offset, size};
}

std::optional<GpuGlobals::ConstantBinding> GpuGlobals::GetGlobalConstantBuffer(int32_t nameId) {
    auto& m = TheGlobals().constants;
    auto it = m.find(nameId);
    // The entry stays in the map when its buffer is gone, so the handle has to be tested as well
    // as the key.
    if (it == m.end() || !it->second.buffer) return std::nullopt;
    return ConstantBinding{it->second.buffer.Get(), it->second.offset, it->second.size};
}

void GpuGlobals::SetGlobalTexture(int32_t nameId, const RenderTexture* texture) {
    TheGlobals().textures[nameId] = Handle<RenderTexture>(texture);
}

RenderTexture* GpuGlobals::GetGlobalTexture(int32_t nameId) {
    auto& m = TheGlobals().textures;
    auto it = m.find(nameId);
    return it == m.end() ? nullptr : it->second.Get();
}

// Drops the bindings and not the resources, which belong to their creators.
void GpuGlobals::Reset() { TheGlobals() = Globals{}; }

}  // namespace engine
