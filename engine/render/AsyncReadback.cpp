/*
 * Takes a copy of a compute buffer's bytes when asked and hands it to a callback some frames
 * later. Request queues an entry in one shared deque and makes sure a frame system exists to run
 * Step, which counts entries down and passes the due ones to Complete. Failed requests travel the
 * same queue, so their callbacks are delayed too.
 */
#include "engine/render/AsyncReadback.h"

#include <deque>
#include <utility>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/SystemInfo.h"

namespace engine {

struct AsyncGPUReadback::Pending {
    AsyncGPUReadbackRequest request;
    AsyncGPUReadback::Callback callback;
    int framesLeft = AsyncGPUReadback::kFramesLater;
};

namespace {

struct ReadbackState {
    bool fail = false;
    std::deque<AsyncGPUReadback::Pending> pending;
};

ReadbackState& S() {
    static ReadbackState state;
    static bool registered = [] {
        World::RegisterReset("engine::AsyncGPUReadback", [] { AsyncGPUReadback::Reset(); });
        return true;
    }();
    (void)registered;
    return state;
}

}  // namespace

void AsyncGPUReadback::Complete(Pending& p) {
    p.request.done_ = true;
    if (!p.callback) return;
    // A throwing callback is logged here, so the other requests due in the same pass still
    // complete.
    try {
        p.callback(p.request);
    } catch (const std::exception& e) {
        Log::Error(std::string("[AsyncGPUReadback] a completion threw: ") + e.what());
    }
}

// Completions run outside the queue, so that one may request again.
void AsyncGPUReadback::Step() {
    std::deque<Pending> due;
    auto& q = S().pending;
    for (auto it = q.begin(); it != q.end();) {
        // With kFramesLater at 2, the first Step leaves 1 and the entry stays; the second reaches
        // 0 and moves it out.
        if (--it->framesLeft <= 0) {
            due.push_back(std::move(*it));
            it = q.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& p : due) Complete(p);
}

void AsyncGPUReadback::SetFailRequests(bool fail) { S().fail = fail; }

void AsyncGPUReadback::Request(const ComputeBuffer* buffer, Callback callback) {
    ReadbackState& s = S();
    Pending p;
    p.callback = std::move(callback);
    if (!SystemInfo::supportsAsyncGPUReadback() || s.fail || !buffer || !buffer->IsValid()) {
        p.request.hasError_ = true;
    } else {
        const auto& bytes = buffer->bytes();
        p.request.bytes_ = bytes.size();
        // Rounds up to whole words: 13 bytes need (13 + 7) / 8 = 2 words, with the 3 spare bytes
        // left zero.
        p.request.words_.assign((bytes.size() + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
        if (!bytes.empty()) std::memcpy(p.request.words_.data(), bytes.data(), bytes.size());
    }
    s.pending.push_back(std::move(p));
    // A second system under this name would run Step twice a frame and halve the delay.
    if (!Player::HasFrameSystem("readback")) Player::AddFrameSystem("readback", [] { Step(); });
}

size_t AsyncGPUReadback::pending() { return S().pending.size(); }

void AsyncGPUReadback::CompleteAll() {
    std::deque<Pending> due;
    // Emptying the shared queue first means a request made inside a callback stays pending instead
    // of being completed by this loop.
    due.swap(S().pending);
    for (Pending& p : due) Complete(p);
}

void AsyncGPUReadback::Reset() {
    ReadbackState& s = S();
    s.fail = false;
    s.pending.clear();
}

}  // namespace engine
