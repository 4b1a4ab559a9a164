/*
 * Keeps a single in-memory byte buffer for reuse and hands it out either emptied for writing or
 * filled from a source stream. The buffer, the busy flag and the current key sit in one static
 * state that the methods share. A caller claims the buffer with a key and gives it back with the
 * same key, while a copy raises the same flag for its own duration. MemoryStream reads and writes
 * through one cursor, so whoever fills it must rewind before reading.
 */
#include "foundation/toolkit/GMemoryStream.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "engine/log/Log.h"

namespace YarvGame::Toolkit {

using engine::Log;

// A negative length counts as zero. Growing appends zero bytes, and shrinking pulls the cursor
// back to the new end: with the position at 10, a length of 4 leaves it at 4.
void MemoryStream::SetLength(int64_t length) {
    bytes_.resize(static_cast<size_t>(std::max<int64_t>(length, 0)));
    if (position_ > Length()) position_ = Length();
}

// Gives 0 at or past the end. With 10 bytes and the position at 8, a request for 5 copies 2.
int MemoryStream::Read(uint8_t* buffer, int count) {
    if (count <= 0 || position_ >= Length()) return 0;
    int n = static_cast<int>(std::min<int64_t>(count, Length() - position_));
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

// Overwrites in place and grows only when the end is passed: 5 bytes written at position 8 of 10
// make the length 13. A position beyond the end leaves a gap of zeros.
void MemoryStream::Write(const uint8_t* data, size_t count) {
    size_t end = static_cast<size_t>(position_) + count;
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, data, count);
    position_ = static_cast<int64_t>(end);
}

GMemoryStream::State& GMemoryStream::state() {
    static State s;
    return s;
}

MemoryStream& GMemoryStream::Shared() {
    auto& s = state();
    if (!s._binStream) s._binStream = std::make_unique<MemoryStream>(BufferBytes);
    return *s._binStream;
}

void GMemoryStream::Lock(const std::string& uniqueKey) {
    auto& s = state();
    // Locking again with the held key succeeds, but nothing is counted, so one Free releases it.
    if (s._locking && *s._locking != uniqueKey) {
        Log::Error(fmt::format("[GMemoryStream] Can`t get lock for {}, already locked by {}", uniqueKey, *s._locking));
        return;
    }
    s._locking = uniqueKey;
    s.IsBusy = true;
}

void GMemoryStream::Free(const std::string& uniqueKey) {
    auto& s = state();
    if (!s._locking || *s._locking != uniqueKey) {
        Log::Error(fmt::format("[GMemoryStream] Can`t free lock use {}, current is {}", uniqueKey,
                               s._locking ? *s._locking : std::string()));
        return;
    }
    s._locking.reset();
    s.IsBusy = false;
}

bool GMemoryStream::IsBusy() { return state().IsBusy; }
const std::optional<std::string>& GMemoryStream::Locking() { return state()._locking; }

// Being busy is only logged here; the stream is still emptied and returned, whereas Read gives up
// with nullptr.
MemoryStream& GMemoryStream::Stream() {
    if (state().IsBusy) Log::Error("[GMemoryStream] Stream is busy!!");
    auto& stream = Shared();
    stream.SetPosition(0);
    stream.SetLength(0);
    return stream;
}

MemoryStream* GMemoryStream::Read(IReadStream* stream) {
    auto& s = state();
    if (s.IsBusy) {
        Log::Error("[GMemoryStream] Stream is busy, Can`t Read！");
        return nullptr;
    }
    if (!stream || stream->Position() >= stream->Length()) return nullptr;
    MemoryStream* result = nullptr;
    try {
        auto& shared = Shared();
        shared.SetPosition(0);
        shared.SetLength(0);
        // Raised before the source is called, so a nested Read from inside the source is refused.
        // The catch below does not rethrow, which lets the flag be lowered afterwards.
        s.IsBusy = true;
        int64_t length = stream->Length();
        shared.SetLength(length);
        int read = 0;
        // A source may deliver less than asked, so the loop goes on until the length is reached or
        // nothing more comes. The cap of 1 << 30 keeps each request within an int.
        while (read < length) {
            int n =
                stream->Read(shared.Bytes().data() + read, static_cast<int>(std::min<int64_t>(length - read, 1 << 30)));
            if (n <= 0) break;
            read += n;
        }
        if (read != length) {
            Log::Error(fmt::format("读取到的长度{},数据流总长度{},二者不一致!!", read, length));
            // Only what was read is content; the rest would be zeros that never came from the source.
            shared.SetLength(read);
        }
        shared.SetPosition(0);
        result = &shared;
    } catch (const std::exception& e) {
        Log::Exception(e.what());
        result = nullptr;
    }
    s.IsBusy = false;
    return result;
}

// Frees the buffer, so references and pointers handed out earlier become invalid. The key and busy
// flag stay, and the next use allocates a new buffer.
void GMemoryStream::Clear() { state()._binStream.reset(); }

void GMemoryStream::Reset() { state() = State{}; }

}  // namespace YarvGame::Toolkit
