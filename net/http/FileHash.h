#pragma once
// MD5 of downloaded files as 32 lower-case hexadecimal digits.

#include <string>

namespace YarvGame::Network {

// Reads the open file from its first byte (without moving its position); empty on a read error.
std::string Md5OfOpenFile(int fd);

}  // namespace YarvGame::Network
