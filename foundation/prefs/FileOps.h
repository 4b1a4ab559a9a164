#pragma once
// The small text-file operations FileManager and YarvCacheManager share.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace YarvGame::Resource::FileOps {

// The names of the direct sub-folders, in the order the file system lists them; nullopt when the
// folder does not exist.
std::optional<std::vector<std::string>> ChildFolders(const std::string& folderPath);
// The file's UTF-8 lines joined with nothing between them (line breaks dropped, a byte-order mark
// skipped). FileNotFoundException when missing.
std::string Content(const std::string& filePath);
// Replaces the file with `content` (UTF-8, no byte-order mark). DirectoryNotFoundException when
// the folder is missing.
void WriteContent(const std::string& filePath, std::string_view content);
// Creates the folder when missing, then an empty file when missing.
void CreateFolderAndFile(const std::string& folderPath, const std::string& filePath);
// Deletes the tree depth-first; symbolic links are removed, never followed. IOException on failure.
void DeleteDirectory(const std::string& dirPath);
// ArgumentException unless `name` is a relative name that stays inside its folder (an empty
// name is allowed when `allowEmpty`).
void CheckName(std::string_view name, const char* what, bool allowEmpty);

}  // namespace YarvGame::Resource::FileOps
