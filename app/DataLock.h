#pragma once
// One client per data folder: two would share the partial downloads and the preferences. The running client
// holds a lock on a file of the folder; the kernel releases it however the client ends.

#include <string>

namespace app {

// The name of the lock file in the data folder.
inline constexpr const char* kDataLockFile = "client.lock";

// Takes the lock for the rest of the process. Returns "" when taken, else one line saying why not.
std::string LockDataFolder(const std::string& dataDir);

}  // namespace app
