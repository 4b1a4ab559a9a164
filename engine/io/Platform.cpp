/*
 * Publishes the platform identity as an immutable object behind a shared pointer. Readers copy the
 * pointer under a mutex, and Set swaps in a new object, so a snapshot already handed out does not
 * change. InitializeIo checks the folders, publishes their paths and then opens the preferences;
 * ShutdownIo closes the preferences again.
 */
#include "engine/io/Platform.h"

#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/io/PlayerPrefs.h"

namespace engine {
namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

// Returns the shared pointer itself, so callers must hold mutex() while they use it.
std::shared_ptr<const PlatformInfo>& current() {
    static std::shared_ptr<const PlatformInfo> info = std::make_shared<PlatformInfo>();
    return info;
}

// "/srv/game/" becomes "/srv/game"; the size test leaves the root "/" as it is.
std::string withoutTrailingSeparator(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

std::shared_ptr<const PlatformInfo> Platform::Info() {
    std::lock_guard lock(mutex());
    return current();
}

void Platform::Set(PlatformInfo info) {
    auto next = std::make_shared<const PlatformInfo>(std::move(info));
    std::lock_guard lock(mutex());
    current() = std::move(next);
}

void Platform::Reset() { Set(PlatformInfo{}); }

// These return copies, because the snapshot may die at the end of the statement. Code that needs
// several values from one moment should take Info() once.
std::string Platform::PlatformName() { return Info()->platformName; }
std::string Platform::StreamingAssetsPath() { return Info()->streamingAssetsPath; }
std::string Platform::PersistentDataPath() { return Info()->persistentDataPath; }
std::string Platform::TemporaryCachePath() { return Info()->temporaryCachePath; }
std::string Platform::PackagePath() { return Info()->packagePath; }

void InitializeIo(const std::string& packageDir, const std::string& dataDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder needs execute permission as well as read: without it the names can be listed but
    // the files not opened.
    if (!Files::DirectoryExists(packageDir) || ::access(packageDir.c_str(), R_OK | X_OK) != 0) {
        throw IOException("package folder '" + packageDir + "' is missing or unreadable");
    }
    try {
        Files::CreateDirectories(dataDir);
    } catch (const IOException&) {
        throw IOException("data folder '" + dataDir + "' cannot be created");
    }
    if (::access(dataDir.c_str(), R_OK | W_OK | X_OK) != 0) {
        throw IOException("data folder '" + dataDir + "' is not writable");
    }
    std::string package = withoutTrailingSeparator(fs::absolute(packageDir, ec).lexically_normal().string());
    std::string data = withoutTrailingSeparator(fs::absolute(dataDir, ec).lexically_normal().string());

    // Starts from the current identity, so device facts set earlier by a test or tool survive;
    // only the four paths change.
    PlatformInfo info = *Platform::Info();
    info.packagePath = package;
    info.streamingAssetsPath = package;
    info.persistentDataPath = data;
    info.temporaryCachePath = data + "/cache";
    Platform::Set(std::move(info));
    PlayerPrefs::Open(data + "/" + PlayerPrefs::kFileName);
}

void ShutdownIo() { PlayerPrefs::Close(); }

}  // namespace engine
