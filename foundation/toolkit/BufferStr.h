#pragma once
// One shared 16-bit character buffer for editing text without making new strings. Main thread only.
// The character after the content is always 0, so the buffer holds one slot beyond its capacity.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace YarvGame::Toolkit {

class BufferStr {
public:
    static constexpr int kInitialSize = 512;

    static void ExpandBuffer(int size);
    // Copies raw[beginIdx..endIdx] (inclusive) when raw exists and the range lies inside it.
    static void SubStr(const std::u16string* raw, int beginIdx, int endIdx);
    static void SetLower(const std::u16string& raw);
    // ASCII bytes as characters; a byte above 0x7F becomes U+FFFD.
    static void CopyFromStrPtr(const uint8_t* strBytePtr, int size);
    static void Append(const std::u16string* str, std::optional<int> beginIdx = std::nullopt);
    static void DelRangeChar(int charIdx, int len);
    static void Clear();

    static std::u16string GetString();
    static bool Equal(const std::u16string* str);
    static const char16_t* Buffer();
    static int Length();
    static int Capacity();

    // Teardown and tests only: back to an empty buffer of the initial size.
    static void Reset();

private:
    struct State {
        std::vector<char16_t> _buffer = std::vector<char16_t>(kInitialSize + 1, 0);
        int _bufferSize = kInitialSize;
        int _len = 0;
    };
    static State& state();
    static void Terminate();
};

}  // namespace YarvGame::Toolkit
