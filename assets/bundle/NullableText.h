#pragma once
// A text that can also be null, as the record files have it. Bundle names and hashes are a few dozen
// characters, so they are kept inside the record: a file set of tens of thousands of records then reads
// without a heap block per text. Longer texts go to the heap.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/common/Exceptions.h"

namespace YarvGame::AssetBundleModule {

class NullableText {
public:
    static constexpr size_t kInline = 40;

    NullableText() noexcept = default;
    NullableText(std::string_view s) { assign(s); }
    NullableText(const std::string& s) { assign(s); }
    NullableText(const char* s) { assign(std::string_view(s)); }
    NullableText(const NullableText& o) {
        if (o.has_value()) assign(o.view());
    }
    NullableText(NullableText&& o) noexcept { Take(o); }
    ~NullableText() { Free(); }

    NullableText& operator=(const NullableText& o) {
        if (this != &o) {
            if (o.has_value())
                assign(o.view());
            else
                reset();
        }
        return *this;
    }
    NullableText& operator=(NullableText&& o) noexcept {
        if (this != &o) {
            Free();
            Take(o);
        }
        return *this;
    }
    NullableText& operator=(std::string_view s) { return assign(s); }
    NullableText& operator=(const std::string& s) { return assign(s); }
    NullableText& operator=(const char* s) { return assign(std::string_view(s)); }
    NullableText& operator=(const std::optional<std::string>& s) {
        if (s)
            assign(*s);
        else
            reset();
        return *this;
    }

    // Sets the text; a heap buffer already big enough is reused. memmove: the text may be a view of our own.
    // An empty view may have no data at all (a member the list left out): nothing is copied from it.
    NullableText& assign(std::string_view s) {
        if (s.size() > UINT32_MAX) throw engine::ArgumentOutOfRangeException("NullableText: text too long");
        if (state_ == kHeap && s.size() <= heap_.capacity) {
            if (!s.empty()) std::memmove(heap_.data, s.data(), s.size());
        } else if (state_ != kHeap && s.size() <= kInline) {
            if (!s.empty()) std::memmove(inline_, s.data(), s.size());
            state_ = kInside;
        } else {
            // Longer than what we hold: the old buffer goes only after the copy.
            char* data = new char[s.size()];
            std::memcpy(data, s.data(), s.size());
            Free();
            heap_.data = data;
            heap_.capacity = static_cast<uint32_t>(s.size());
            state_ = kHeap;
        }
        size_ = static_cast<uint32_t>(s.size());
        return *this;
    }

    void reset() noexcept {
        Free();
        size_ = 0;
    }

    bool has_value() const noexcept { return state_ != kNull; }
    explicit operator bool() const noexcept { return has_value(); }

    // The text; empty when null.
    std::string_view view() const noexcept {
        return state_ == kHeap ? std::string_view(heap_.data, size_) : std::string_view(inline_, size_);
    }
    std::string str() const { return std::string(view()); }
    std::optional<std::string> optional() const {
        return has_value() ? std::optional<std::string>(str()) : std::nullopt;
    }

    // As an optional text compares: null equals only null; a text never equals null.
    friend bool operator==(const NullableText& a, const NullableText& b) noexcept {
        return a.has_value() == b.has_value() && a.view() == b.view();
    }
    friend bool operator==(const NullableText& a, std::string_view b) noexcept {
        return a.has_value() && a.view() == b;
    }
    friend bool operator==(const NullableText& a, const std::string& b) noexcept { return a == std::string_view(b); }
    friend bool operator==(const NullableText& a, const char* b) noexcept { return a == std::string_view(b); }

private:
    enum State : uint8_t { kNull, kInside, kHeap };

    void Free() noexcept {
        if (state_ == kHeap) delete[] heap_.data;
        state_ = kNull;
    }
    void Take(NullableText& o) noexcept {
        std::memcpy(static_cast<void*>(inline_), static_cast<const void*>(o.inline_), kInline);
        size_ = o.size_;
        state_ = o.state_;
        o.state_ = kNull;
        o.size_ = 0;
    }

    struct Heap {
        char* data;
        uint32_t capacity;
    };
    union {
        char inline_[kInline];
        Heap heap_;
    };
    uint32_t size_ = 0;
    State state_ = kNull;
};

inline std::string_view TextOf(const NullableText& t) { return t.view(); }

}  // namespace YarvGame::AssetBundleModule
