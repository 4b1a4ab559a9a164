#pragma once
// GPU compute as the render passes meet it: compute shaders with named kernels, their parameters and
// bindings, dispatches (counted, and run when the kernel has a body written in C++), structured and
// constant buffers that hold what was uploaded, random-write textures of four 32-bit integer channels,
// and the buffers and textures bound for every shader. Everything is an object, so bindings are handles
// and a released or destroyed resource reads as unbound rather than dangling.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Object.h"
#include "engine/render/RenderTypes.h"

namespace engine {

enum class ComputeBufferType : int32_t { Structured = 0, Raw = 1, Constant = 2 };

class ComputeBuffer final : public Object {
public:
    // `count` elements of `stride` bytes, zero-filled.
    ComputeBuffer(int32_t count, int32_t stride, ComputeBufferType type = ComputeBufferType::Structured);
    ~ComputeBuffer() override = default;

    int32_t count() const { return count_; }
    int32_t stride() const { return stride_; }
    ComputeBufferType type() const { return type_; }
    // False once released.
    bool IsValid() const { return valid_; }
    void Release();

    // Copies whole elements (`bytes` of them) from `data` into the buffer from element `start`;
    // a range past the buffer, a released buffer or a size that is not whole elements throws
    // std::out_of_range.
    void SetBytes(const void* data, size_t bytes, int32_t start = 0);
    template <typename T>
    void SetData(const T* data, int32_t first, int32_t elements) {
        SetBytes(data + first, sizeof(T) * static_cast<size_t>(elements), 0);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Element `index` read back as a T (whose size must be the stride).
    template <typename T>
    T Get(int32_t index) const {
        if (sizeof(T) != static_cast<size_t>(stride_) || index < 0 || index >= count_)
            throw ArgumentOutOfRangeException("ComputeBuffer::Get: index or type does not fit the buffer");
        T value;
        std::memcpy(&value, bytes_.data() + static_cast<size_t>(index) * sizeof(T), sizeof(T));
        return value;
    }
    int32_t uploads() const { return uploads_; }

    // Buffers made so far in this process, for callers that must not make them needlessly.
    static uint64_t Created();
    // Release calls so far, a repeated one on the same buffer too: a ledger that balances with Created
    // shows every buffer released exactly once.
    static uint64_t Released();

private:
    int32_t count_;
    int32_t stride_;
    ComputeBufferType type_;
    bool valid_ = true;
    int32_t uploads_ = 0;
    std::vector<uint8_t> bytes_;
};

// A texture compute kernels write into: width x height texels of four signed 32-bit integers.
class ComputeTexture final : public RenderTexture {
public:
    ComputeTexture(std::string name, int32_t width, int32_t height);
    const int32_t width;
    const int32_t height;
    int32_t depthBufferBits = 0;
    bool enableRandomWrite = true;
    bool sRGB = false;
    FilterMode filterMode = FilterMode::Point;
    std::vector<glm::ivec4> texels;

    static uint64_t Created();
};

struct ComputeDispatch {
    int32_t kernel = -1;
    glm::ivec3 groups{0};
};

class ComputeShader final : public Object {
public:
    using KernelBody = std::function<void(ComputeShader&, glm::ivec3 groups)>;

    ComputeShader(std::string name, std::vector<std::string> kernels);
    ~ComputeShader() override = default;

    // The kernel's index, -1 for a name the shader does not have.
    int32_t FindKernel(std::string_view name) const;
    bool HasKernel(std::string_view name) const { return FindKernel(name) >= 0; }
    // What a dispatch of the kernel runs; without one a dispatch is only counted.
    void SetKernelBody(int32_t kernel, KernelBody body);

    void SetInt(std::string_view name, int32_t value);
    void SetFloat(std::string_view name, float value);
    void SetFloats(std::string_view name, const float* values, size_t count);
    void SetVector(std::string_view name, const glm::vec4& value);
    void SetBuffer(int32_t kernel, std::string_view name, const ComputeBuffer* buffer);
    void SetTexture(int32_t kernel, std::string_view name, const RenderTexture* texture);
    // A texture the pipeline names (the camera's depth texture, a temporary).
    void SetTexture(int32_t kernel, std::string_view name, RenderTargetIdentifier texture);

    std::optional<int32_t> GetInt(std::string_view name) const;
    std::optional<float> GetFloat(std::string_view name) const;
    std::vector<float> GetFloats(std::string_view name) const;
    std::optional<glm::vec4> GetVector(std::string_view name) const;
    // The bound resource, none when unbound or gone.
    ComputeBuffer* GetBuffer(int32_t kernel, std::string_view name) const;
    RenderTexture* GetTexture(int32_t kernel, std::string_view name) const;
    std::optional<RenderTargetIdentifier> GetTextureTarget(int32_t kernel, std::string_view name) const;

    // An unknown kernel or a group count below 1 throws std::invalid_argument.
    void Dispatch(int32_t kernel, int32_t x, int32_t y, int32_t z);
    int64_t dispatchCount() const { return dispatches_; }
    const ComputeDispatch& lastDispatch() const { return last_; }

private:
    struct Binding {
        Handle<ComputeBuffer> buffer;
        Handle<RenderTexture> texture;
        std::optional<RenderTargetIdentifier> target;
    };
    Binding* FindBinding(int32_t kernel, std::string_view name);
    const Binding* FindBinding(int32_t kernel, std::string_view name) const;
    void CheckKernel(int32_t kernel) const;

    std::vector<std::string> kernels_;
    std::vector<KernelBody> bodies_;
    std::vector<std::map<std::string, Binding, std::less<>>> bindings_;
    std::map<std::string, int32_t, std::less<>> ints_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, std::vector<float>, std::less<>> floatArrays_;
    std::map<std::string, glm::vec4, std::less<>> vectors_;
    int64_t dispatches_ = 0;
    ComputeDispatch last_;
};

// Buffers and textures bound for every shader, by property id. Constant buffers are bound as a window
// (offset and size in bytes) of a buffer.
class GpuGlobals {
public:
    struct ConstantBinding {
        ComputeBuffer* buffer = nullptr;
        int32_t offset = 0;
        int32_t size = 0;
    };
    static void SetGlobalBuffer(int32_t nameId, const ComputeBuffer* buffer);
    static ComputeBuffer* GetGlobalBuffer(int32_t nameId);
    // A window past the buffer's end throws std::out_of_range.
    static void SetGlobalConstantBuffer(int32_t nameId, const ComputeBuffer* buffer, int32_t offset, int32_t size);
    static std::optional<ConstantBinding> GetGlobalConstantBuffer(int32_t nameId);
    static void SetGlobalTexture(int32_t nameId, const RenderTexture* texture);
    static RenderTexture* GetGlobalTexture(int32_t nameId);
    static void Reset();
};

}  // namespace engine
