#pragma once
// File operations under the bundle download root, and deleting folder trees for the cache
// clearing. The root is set by the bundle file manager once it knows its folder; until then the
// operations that build paths throw InvalidOperationException.

#include <optional>
#include <string>
#include <vector>

namespace YarvGame::Resource {

class YarvCacheManager {
public:
    // Kept with a trailing separator.
    static void SetRootPath(const std::string& root);

    static void DeleteDirectory(const std::string& dirPath);
    static std::string GetRootPath();
    static std::string GetFolderPath(const std::string& folderName);
    static std::string GetFilePath(const std::string& folderName, const std::string& fileName);
    static std::string GetFilePath(const std::string& fileName);
    static std::string GetFilePathWithExt(const std::string& fileName, const std::string& ext = ".txt");
    static std::string GetFilePathWithFolderAndExt(const std::string& folderName, const std::string& fileName,
                                                   const std::string& ext = ".txt");
    static void DeleteFile(const std::string& filePath);
    static void DeleteFolder(const std::string& folderName);
    static std::optional<std::vector<std::string>> GetChildFolders(const std::string& folderName);
    static std::string GetContent(const std::string& filePath);
    static void WriteContent(const std::string& filePath, const std::string& content);

private:
    static std::string Root();
};

}  // namespace YarvGame::Resource
