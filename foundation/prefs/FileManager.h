#pragma once
// The scripts' service for small text files under the persistent data folder: folders of ".txt"
// files, and the developer tools' configuration files under "/gm/Config/". Folder and file names
// must stay inside the data folder (ArgumentException otherwise).

#include <optional>
#include <string>
#include <vector>

namespace YarvGame::Resource {

class FileManager {
public:
    static FileManager& Instance();

    std::string GetFilePath(const std::string& folderName, const std::string& fileName);
    std::string GetFilePathWithExt(const std::string& folderName, const std::string& fileName,
                                   const std::string& ext = ".txt");
    void CreateFolderAndFile(const std::string& folderPath, const std::string& filePath);
    std::string GetFolderPath(const std::string& folderName);
    void DeleteFile(const std::string& folderName, const std::string& fileName);
    void DeleteFolder(const std::string& folderName);
    std::optional<std::vector<std::string>> GetChildFolders(const std::string& folderName);
    // FileNotFoundException when the file is missing.
    std::string GetContent(const std::string& filePath);
    // DirectoryNotFoundException when the folder is missing.
    void WriteContent(const std::string& filePath, const std::string& content);
    std::string GetGmFilePath(const std::string& fileName);

private:
    FileManager() = default;
    static std::string PersistentPath();
};

}  // namespace YarvGame::Resource
