#pragma once
// File helpers of the bundle module.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace YarvGame::AssetBundleModule::BundleFiles {

// The file's bytes; none when it is missing or unreadable.
std::optional<std::string> ReadText(const std::string& path);

// The chunked form of the atomic write, for received files: written to a temporary file beside `path` in
// chunks of at most `chunkSize` bytes (each handed to the kernel before the next), then moved over `path`
// with the data and the folder flushed (engine::Files::DurableMove), so a crash or a power cut leaves the
// old file or the whole new one. Missing folders are created. engine::IOException on failure (the
// temporary file is removed); the temporary files of writers killed earlier go with the first write.
void WriteAtomically(const std::string& path, const void* data, size_t size, size_t chunkSize = 0,
                     const std::function<void(size_t)>& onChunk = {});

}  // namespace YarvGame::AssetBundleModule::BundleFiles
