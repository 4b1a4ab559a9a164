/*
 * Keeps one static buffer that the editing methods change in place. A writer makes room first,
 * copies the characters, sets _len and then calls Terminate, which relies on _len already being
 * the new length. _buffer has _bufferSize + 1 slots and _len stays within _bufferSize, so the
 * closing 0 fits even when the buffer is full.
 */
#include "foundation/toolkit/BufferStr.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace YarvGame::Toolkit {

BufferStr::State& BufferStr::state() {
    static State s;
    return s;
}

void BufferStr::Terminate() {
    auto& s = state();
    s._buffer[s._len] = 0;
}

// Grows to exactly the requested size and never shrinks. The text is kept, but growth can move the
// storage, so a pointer taken earlier from Buffer() may no longer hold.
void BufferStr::ExpandBuffer(int size) {
    auto& s = state();
    if (s._bufferSize >= size) return;
    s._buffer.resize(static_cast<size_t>(size) + 1, 0);
    s._bufferSize = size;
}

void BufferStr::SubStr(const std::u16string* raw, int beginIdx, int endIdx) {
    // A range that starts before 0 or ends before it starts has no characters to copy.
    if (!raw || endIdx >= static_cast<int>(raw->size()) || beginIdx < 0 || endIdx < beginIdx) return;
    // Both ends count: 1 to 3 of "hello" gives 3 characters, "ell".
    int len = endIdx - beginIdx + 1;
    ExpandBuffer(len + 1);
    auto& s = state();
    std::copy(raw->begin() + beginIdx, raw->begin() + endIdx + 1, s._buffer.begin());
    s._len = len;
    Terminate();
}

void BufferStr::SetLower(const std::u16string& raw) {
    int len = static_cast<int>(raw.size());
    ExpandBuffer(len);
    auto& s = state();
    for (int i = 0; i < len; ++i) {
        char16_t c = raw[i];
        // Only ASCII letters change, by adding 32: A is 65 and a is 97.
        s._buffer[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    s._len = len;
    Terminate();
}

void BufferStr::CopyFromStrPtr(const uint8_t* strBytePtr, int size) {
    if (!strBytePtr || size < 0) return;
    ExpandBuffer(size);
    auto& s = state();
    for (int i = 0; i < size; ++i) {
        uint8_t b = strBytePtr[i];
        // Each byte is judged alone, so a two-byte UTF-8 character becomes two U+FFFD.
        s._buffer[i] = b < 0x80 ? static_cast<char16_t>(b) : u'\uFFFD';
    }
    s._len = size;
    Terminate();
}

void BufferStr::Append(const std::u16string* str, std::optional<int> beginIdx) {
    auto& s = state();
    if (beginIdx) {
        if (*beginIdx > s._len) {
            engine::Log::Error("[BufferStr] beginIdx can not bigger than Length!");
            return;
        }
        if (*beginIdx < 0) {
            engine::Log::Error("[BufferStr] beginIdx can not be negative!");
            return;
        }
        // Cuts the text before appending, even when str is null: "XY" at 2 turns "abcdef" into
        // "abXY".
        s._len = *beginIdx;
        Terminate();
    }
    if (!str) return;
    int add = static_cast<int>(str->size());
    ExpandBuffer(s._len + add);
    std::copy(str->begin(), str->end(), s._buffer.begin() + s._len);
    s._len += add;
    Terminate();
}

void BufferStr::DelRangeChar(int charIdx, int len) {
    auto& s = state();
    if (charIdx < 0 || len < 0 || charIdx + len >= s._len) {
        engine::Log::Error("范围超长");
        return;
    }
    // Closes the gap by moving the tail left: removing 2 from index 1 of "abcdef" gives "adef".
    std::copy(s._buffer.begin() + charIdx + len, s._buffer.begin() + s._len, s._buffer.begin() + charIdx);
    s._len -= len;
    Terminate();
}

void BufferStr::Clear() {
    state()._len = 0;
    Terminate();
}

std::u16string BufferStr::GetString() {
    auto& s = state();
    return std::u16string(s._buffer.data(), s._len);
}

bool BufferStr::Equal(const std::u16string* str) {
    auto& s = state();
    // Lengths are compared first, since old characters may remain beyond _len.
    return str && static_cast<int>(str->size()) == s._len && std::equal(str->begin(), str->end(), s._buffer.begin());
}

const char16_t* BufferStr::Buffer() { return state()._buffer.data(); }
int BufferStr::Length() { return state()._len; }
int BufferStr::Capacity() { return state()._bufferSize; }

// Unlike Clear, this also gives up any grown capacity.
void BufferStr::Reset() { state() = State{}; }

}  // namespace YarvGame::Toolkit
