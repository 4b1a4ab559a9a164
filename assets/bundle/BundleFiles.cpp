#include "assets/bundle/BundleFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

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
    namespace fs = std::filesystem;
    static std::atomic<unsigned> counter{0};
    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw engine::IOException("cannot create " + temp + ": " + std::strerror(errno));
    auto fail = [&](const std::string& what) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        throw engine::IOException(what + " " + path + ": " + reason);
    };
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    const size_t step = chunkSize == 0 ? (size == 0 ? 1 : size) : chunkSize;
    while (done < size) {
        const size_t n = std::min(step, size - done);
        size_t written = 0;
        while (written < n) {
            ssize_t w = ::write(fd, bytes + done + written, n - written);
            if (w < 0) {
                if (errno == EINTR) continue;
                fail("cannot write");
            }
            written += static_cast<size_t>(w);
        }
        if (onChunk) onChunk(n);
        done += n;
    }
    if (::fsync(fd) != 0) fail("cannot sync");
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw engine::IOException("cannot close " + temp);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        throw engine::IOException("cannot replace " + path + ": " + reason);
    }
    // The rename itself is durable only once the folder is synced.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace YarvGame::AssetBundleModule::BundleFiles
