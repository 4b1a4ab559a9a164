/*
 * Builds paths under the persistent data folder from folder and file names, then hands the disk
 * work to FileOps and engine::Files. Names are checked before a path is put together, and the
 * methods that return a path also create what it points to. Reading and writing take a complete
 * path, such as one returned by GetFilePath. The data folder has to be set before a path can be
 * built.
 */
#include "foundation/prefs/FileManager.h"

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "foundation/prefs/FileOps.h"

namespace YarvGame::Resource {

FileManager& FileManager::Instance() {
    static FileManager instance;
    return instance;
}

std::string FileManager::PersistentPath() {
    std::string path = engine::Platform::PersistentDataPath();
    // With an empty base, "/" + folderName would point at the root of the file system.
    if (path.empty()) throw engine::InvalidOperationException("The persistent data folder is not set yet.");
    return path;
}

std::string FileManager::GetFilePath(const std::string& folderName, const std::string& fileName) {
    return GetFilePathWithExt(folderName, fileName, ".txt");
}

std::string FileManager::GetFilePathWithExt(const std::string& folderName, const std::string& fileName,
                                            const std::string& ext) {
    FileOps::CheckName(folderName, "folder name", true);
    // The extension is checked with the name because both end up in the path: "save", "slot1" and
    // ".txt" give "<data>/save/slot1.txt".
    FileOps::CheckName(fileName + ext, "file name", false);
    const std::string folderPath = PersistentPath() + "/" + folderName;
    const std::string filePath = folderPath + "/" + fileName + ext;
    // Asking for a path leaves an empty file behind if there was none, so FileExists is no test
    // for saved content afterwards.
    CreateFolderAndFile(folderPath, filePath);
    return filePath;
}

void FileManager::CreateFolderAndFile(const std::string& folderPath, const std::string& filePath) {
    FileOps::CreateFolderAndFile(folderPath, filePath);
}

std::string FileManager::GetFolderPath(const std::string& folderName) {
    FileOps::CheckName(folderName, "folder name", true);
    const std::string folderPath = PersistentPath() + "/" + folderName;
    if (!engine::Files::DirectoryExists(folderPath)) engine::Files::CreateDirectories(folderPath);
    return folderPath;
}

void FileManager::DeleteFile(const std::string& folderName, const std::string& fileName) {
    FileOps::CheckName(folderName, "folder name", true);
    FileOps::CheckName(fileName + ".txt", "file name", false);
    // Built by hand because GetFilePath would first create the file.
    const std::string filePath = PersistentPath() + "/" + folderName + "/" + fileName + ".txt";
    if (engine::Files::FileExists(filePath)) engine::Files::DeleteFile(filePath);
}

void FileManager::DeleteFolder(const std::string& folderName) {
    // An empty name is not let through here, as it would stand for the whole data folder.
    FileOps::CheckName(folderName, "folder name", false);
    const std::string folderPath = PersistentPath() + "/" + folderName;
    if (!engine::Files::DirectoryExists(folderPath)) return;
    for (const std::string& child : engine::Files::ListDirectories(folderPath)) {
        FileOps::DeleteDirectory(folderPath + "/" + child);
    }
    // The subfolders are gone by now; this removes the loose files and the folder itself.
    FileOps::DeleteDirectory(folderPath);
}

std::optional<std::vector<std::string>> FileManager::GetChildFolders(const std::string& folderName) {
    FileOps::CheckName(folderName, "folder name", true);
    return FileOps::ChildFolders(PersistentPath() + "/" + folderName);
}

std::string FileManager::GetContent(const std::string& filePath) { return FileOps::Content(filePath); }

void FileManager::WriteContent(const std::string& filePath, const std::string& content) {
    FileOps::WriteContent(filePath, content);
}

std::string FileManager::GetGmFilePath(const std::string& fileName) {
    FileOps::CheckName(fileName, "file name", false);
    const std::string folderPath = PersistentPath() + "/gm/Config/";
    // No extension is added, so fileName must carry its own.
    const std::string filePath = folderPath + fileName;
    CreateFolderAndFile(folderPath, filePath);
    return filePath;
}

}  // namespace YarvGame::Resource
