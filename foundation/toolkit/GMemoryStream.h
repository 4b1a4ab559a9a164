#pragma once
// One shared memory stream, handed around under a cooperative ownership key. Main thread only:
// the "lock" is a key check, not a mutex.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace YarvGame::Toolkit {

// What GMemoryStream::Read copies from.
class IReadStream {
public:
    virtual ~IReadStream() = default;
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    // Up to `count` bytes from the position onward; gives how many came.
    virtual int Read(uint8_t* buffer, int count) = 0;
};

class MemoryStream : public IReadStream {
public:
    explicit MemoryStream(size_t capacity = 0) { bytes_.reserve(capacity); }
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int64_t Length() const override { return static_cast<int64_t>(bytes_.size()); }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) { position_ = position < 0 ? 0 : position; }
    void SetLength(int64_t length);
    size_t Capacity() const { return bytes_.capacity(); }
    int Read(uint8_t* buffer, int count) override;
    void Write(const uint8_t* data, size_t count);
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

class GMemoryStream {
public:
    static constexpr size_t BufferBytes = 0x100000;

    static void Lock(const std::string& uniqueKey);
    static void Free(const std::string& uniqueKey);
    static bool IsBusy();
    static const std::optional<std::string>& Locking();

    // The shared stream emptied; made with BufferBytes of room on first use.
    static MemoryStream& Stream();
    // Copies `stream` from its position into the shared stream and rewinds it; nullptr when busy,
    // missing or at its end.
    static MemoryStream* Read(IReadStream* stream);
    static void Clear();

    // Teardown and tests: also drops the lock.
    static void Reset();

private:
    struct State {
        std::unique_ptr<MemoryStream> _binStream;
        bool IsBusy = false;
        std::optional<std::string> _locking;
    };
    static State& state();
    static MemoryStream& Shared();
};

}  // namespace YarvGame::Toolkit
