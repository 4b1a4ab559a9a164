#pragma once
// Image files made in memory for tests that read pictures from a package.

#include <cstdint>
#include <vector>

namespace testsupport {

// A w x h RGBA PNG whose byte i of the pixel data is i * 7 (mod 256).
std::vector<uint8_t> EncodePng(int w, int h);

}  // namespace testsupport
