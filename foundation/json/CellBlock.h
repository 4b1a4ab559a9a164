#pragma once
// Shared storage behind table cells: the bytes of every text and of every nested node of one parsed
// document, kept alive by the cells that refer to them. Each entry is a 4-byte length followed by
// the bytes; a nested node's bytes are its compact JSON text, turned into a tree on first use.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/json/CellValue.h"

namespace YarvGame::Json {

struct alignas(16) CellBlock {
    std::atomic<uint32_t> refs{0};
    std::string chars;
    std::mutex treesMutex;
    std::unordered_map<uint64_t, std::shared_ptr<const JsonNode>> trees;  // by entry offset

    void AddRef() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    // Appends an entry; returns its offset.
    uint64_t Append(std::string_view bytes) {
        const uint64_t off = chars.size();
        const uint32_t len = static_cast<uint32_t>(bytes.size());
        chars.resize(off + sizeof len + bytes.size());
        std::memcpy(chars.data() + off, &len, sizeof len);
        if (!bytes.empty()) std::memcpy(chars.data() + off + sizeof len, bytes.data(), bytes.size());
        return off;
    }
    std::string_view Entry(uint64_t off) const {
        uint32_t len = 0;
        std::memcpy(&len, chars.data() + off, sizeof len);
        return std::string_view(chars.data() + off + sizeof len, len);
    }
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
