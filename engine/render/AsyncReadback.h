#pragma once
// Asynchronous read-back of a compute buffer to the CPU, as the graphics device offers it. A request takes
// the buffer's contents as they are when it is made (after the dispatches executed before it) and completes
// on the main thread some frames later (kFramesLater frame-system steps after the request), with the data
// or with an error. Devices without it say so (SystemInfo::supportsAsyncGPUReadback); requests there complete
// with an error.
// Main thread only; a world reset drops pending requests without calling them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "engine/render/Compute.h"

namespace engine {

class AsyncGPUReadbackRequest {
public:
    bool hasError() const { return hasError_; }
    bool done() const { return done_; }
    // The data as T; empty with an error.
    template <typename T>
    std::span<const T> GetData() const {
        static_assert(alignof(T) <= alignof(uint64_t), "read-back data is 8-byte aligned");
        return {reinterpret_cast<const T*>(words_.data()), bytes_ / sizeof(T)};
    }
    size_t byteCount() const { return bytes_; }

private:
    friend class AsyncGPUReadback;
    bool hasError_ = false;
    bool done_ = false;
    // Whole words, so that the data may be read as any element type up to eight bytes.
    std::vector<uint64_t> words_;
    size_t bytes_ = 0;
};

class AsyncGPUReadback {
public:
    using Callback = std::function<void(const AsyncGPUReadbackRequest&)>;
    static constexpr int kFramesLater = 2;

    // Requests made from now on complete with an error, as a lost device's would (tests).
    static void SetFailRequests(bool fail);

    // A released or missing buffer completes with an error.
    static void Request(const ComputeBuffer* buffer, Callback callback);
    static size_t pending();
    // Completes every pending request now, oldest first (what the frame system does when their time comes).
    static void CompleteAll();
    static void Reset();

    // A request on its way (the implementation's).
    struct Pending;

private:
    static void Complete(Pending& pending);
    static void Step();
};

}  // namespace engine
