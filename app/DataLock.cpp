/*
 * Opens or creates the lock file in the data folder and tries once, without waiting, to take an
 * exclusive flock on it, turning each failure into a line that names the folder.
 */
#include "app/DataLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

std::string LockDataFolder(const std::string& dataDir) {
    const std::string path = dataDir + "/" + kDataLockFile;
    // Left open on purpose: the lock lasts as long as the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return "data folder '" + dataDir + "': cannot make its lock file: " + std::strerror(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return "data folder '" + dataDir + "' is in use by another running client";
    return "data folder '" + dataDir + "' cannot be locked: " + std::strerror(err);
}

}  // namespace app
