/*
 * Turns folder and file names into paths under one shared download root and passes the disk work
 * to FileOps and engine::Files. SetRootPath has to come first, because the path-building methods
 * get the root through Root(), which throws while it is empty. Methods that take a complete path
 * work without a root. The mutex guards only the root string, not the file operations.
 */
#include "foundation/prefs/YarvCacheManager.h"

#include <mutex>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "foundation/prefs/FileOps.h"

namespace YarvGame::Resource {
namespace {

std::mutex& rootMutex() {
    // A function-local static is built on first use, so callers running during static
    // initialisation find it ready.
    static std::mutex m;
    return m;
}
std::string& rootValue() {
    static std::string root;
    return root;
}

}  // namespace

void YarvCacheManager::SetRootPath(const std::string& root) {
    std::string r = root;
    // "/data/b" becomes "/data/b/", so names can be appended directly. An empty root stays empty,
    // which keeps it recognisable as not set.
    if (!r.empty() && r.back() != '/') r += '/';
    std::lock_guard lock(rootMutex());
    rootValue() = std::move(r);
}

std::string YarvCacheManager::GetRootPath() {
    std::lock_guard lock(rootMutex());
    // The copy is made under the lock, so a later SetRootPath does not affect the caller's string.
    return rootValue();
}

std::string YarvCacheManager::Root() {
    std::string root = GetRootPath();
    if (root.empty()) throw engine::InvalidOperationException("The download root is not set yet.");
    return root;
}

void YarvCacheManager::DeleteDirectory(const std::string& dirPath) { FileOps::DeleteDirectory(dirPath); }

std::string YarvCacheManager::GetFolderPath(const std::string& folderName) {
    FileOps::CheckName(folderName, "folder name", true);
    // An empty folderName gives the root itself, with its trailing separator.
    std::string path = Root() + folderName;
    if (!engine::Files::DirectoryExists(path)) engine::Files::CreateDirectories(path);
    return path;
}

std::string YarvCacheManager::GetFilePath(const std::string& folderName, const std::string& fileName) {
    // Checked before GetFolderPath, so a bad file name does not leave a newly created folder
    // behind.
    FileOps::CheckName(fileName, "file name", false);
    const std::string folder = GetFolderPath(folderName);
    // The folder ends in a separator only if folderName is empty or ends in one, hence Join
    // instead of plain appending.
    const std::string path = engine::Files::Join(folder, fileName);
    FileOps::CreateFolderAndFile(folder, path);
    return path;
}

std::string YarvCacheManager::GetFilePath(const std::string& fileName) { return GetFilePath("", fileName); }

std::string YarvCacheManager::GetFilePathWithExt(const std::string& fileName, const std::string& ext) {
    // The extension is attached first, so the name check covers it: "notes" and ".txt" are checked
    // as "notes.txt".
    return GetFilePath("", fileName + ext);
}

std::string YarvCacheManager::GetFilePathWithFolderAndExt(const std::string& folderName, const std::string& fileName,
                                                          const std::string& ext) {
    return GetFilePath(folderName, fileName + ext);
}

void YarvCacheManager::DeleteFile(const std::string& filePath) {
    if (engine::Files::FileExists(filePath)) engine::Files::DeleteFile(filePath);
}

void YarvCacheManager::DeleteFolder(const std::string& folderName) {
    // An empty name would mean the whole root and is therefore not allowed. A folder that does not
    // exist is no error.
    FileOps::CheckName(folderName, "folder name", false);
    DeleteDirectory(Root() + folderName);
}

std::optional<std::vector<std::string>> YarvCacheManager::GetChildFolders(const std::string& folderName) {
    FileOps::CheckName(folderName, "folder name", true);
    // nullopt means there is no such folder; an existing one without subfolders gives an empty
    // vector.
    return FileOps::ChildFolders(Root() + folderName);
}

std::string YarvCacheManager::GetContent(const std::string& filePath) { return FileOps::Content(filePath); }

void YarvCacheManager::WriteContent(const std::string& filePath, const std::string& content) {
    FileOps::WriteContent(filePath, content);
}

}  // namespace YarvGame::Resource
