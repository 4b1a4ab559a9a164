#pragma once
// Shared storage behind table cells: the bytes of every text and of every nested node of one parsed
// document, kept alive by the cells that refer to them. Each entry is a 4-byte length followed by
// the bytes; a nested node's bytes are its compact JSON text, turned into a tree on first use.
//
// The bytes sit in one buffer of plain memory: reserving it generously touches no page, and growing
// or trimming it may move it in one step (cells hold offsets, not addresses).

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "foundation/json/CellValue.h"

namespace YarvGame::Json {

struct alignas(16) CellBlock {
    std::atomic<uint32_t> refs{0};
    std::mutex treesMutex;
    std::unordered_map<uint64_t, std::shared_ptr<const JsonNode>> trees;  // by entry offset

    CellBlock() = default;
    CellBlock(const CellBlock&) = delete;
    CellBlock& operator=(const CellBlock&) = delete;
    ~CellBlock() { std::free(chars_); }

    void AddRef() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }

    // Room for `bytes` more bytes of entries without moving the buffer.
    void Reserve(size_t bytes) {
        if (capacity_ - size_ < bytes) Resize(size_ + bytes);
    }
    // Appends an entry; returns its offset.
    uint64_t Append(std::string_view bytes) {
        const uint32_t len = static_cast<uint32_t>(bytes.size());
        const size_t need = sizeof len + bytes.size();
        if (capacity_ - size_ < need) Grow(need);
        const uint64_t off = size_;
        std::memcpy(chars_ + off, &len, sizeof len);
        if (!bytes.empty()) std::memcpy(chars_ + off + sizeof len, bytes.data(), bytes.size());
        size_ += need;
        return off;
    }
    std::string_view Entry(uint64_t off) const {
        uint32_t len = 0;
        std::memcpy(&len, chars_ + off, sizeof len);
        return std::string_view(chars_ + off + sizeof len, len);
    }
    // Gives back what was reserved and not used.
    void Trim() {
        if (capacity_ > size_ + size_ / 8 + 4096) Resize(size_);
    }

private:
    void Grow(size_t need) {
        size_t cap = capacity_ < 256 ? 256 : capacity_ * 2;
        if (cap - size_ < need) cap = size_ + need;
        Resize(cap);
    }
    void Resize(size_t cap) {
        void* p = std::realloc(chars_, cap == 0 ? 1 : cap);
        if (!p) throw std::bad_alloc();
        chars_ = static_cast<char*>(p);
        capacity_ = cap;
    }

    char* chars_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Holds a block while it is filled, so that it is freed if filling fails before any cell took it.
class CellBlockRef {
public:
    CellBlockRef() : block_(new CellBlock) { block_->AddRef(); }
    ~CellBlockRef() { block_->Release(); }
    CellBlockRef(const CellBlockRef&) = delete;
    CellBlockRef& operator=(const CellBlockRef&) = delete;
    CellBlock* operator->() const { return block_; }
    CellBlock* get() const { return block_; }

private:
    CellBlock* block_;
};

}  // namespace YarvGame::Json
