/*
 * Reads a file without throwing, and replaces one through a temporary file so that a failed write
 * leaves the old content.
 */
#include "assets/bundle/BundleFiles.h"

#include <algorithm>
#include <filesystem>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"

namespace YarvGame::AssetBundleModule::BundleFiles {

std::optional<std::string> ReadText(const std::string& path) {
    try {
        return engine::Files::ReadAllBytes(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WriteAtomically(const std::string& path, const void* data, size_t size, size_t chunkSize,
                     const std::function<void(size_t)>& onChunk) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary file is removed if anything below fails; the move flushes the bytes before the rename.
    engine::AtomicFile file(path);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Zero means one single chunk, and the step itself is never zero. With size 10000 and
    // chunkSize 4096 the writes are 4096, 4096 and 1808 bytes; with size 0 the loop is skipped and
    // an empty file is committed.
    const size_t step = chunkSize == 0 ? (size == 0 ? 1 : size) : chunkSize;
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(step, size - done);
        file.Write(bytes + done, n);
        if (onChunk) onChunk(n);
        done += n;
    }
    file.Commit();
}

}  // namespace YarvGame::AssetBundleModule::BundleFiles
