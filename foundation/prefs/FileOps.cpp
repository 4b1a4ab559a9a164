/*
 * Does the disk work on complete paths, plus the name check that callers run before they build
 * such a path. It keeps no state, so each call looks at the disk afresh. Failures surface as
 * engine exceptions, with std::filesystem error codes turned into IOException during tree
 * deletion.
 */
#include "foundation/prefs/FileOps.h"

#include <filesystem>
#include <system_error>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"

namespace YarvGame::Resource::FileOps {
namespace fs = std::filesystem;

std::optional<std::vector<std::string>> ChildFolders(const std::string& folderPath) {
    if (!engine::Files::DirectoryExists(folderPath)) return std::nullopt;
    return engine::Files::ListDirectories(folderPath);
}

std::string Content(const std::string& filePath) {
    const std::string text = engine::Files::ReadAllText(filePath);
    std::string out;
    out.reserve(text.size());
    // "a\r\nb" comes back as "ab". Going byte by byte cannot damage a character, since multi-byte
    // UTF-8 sequences contain no CR or LF bytes.
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

void WriteContent(const std::string& filePath, std::string_view content) {
    // Replaced atomically, so that a crash never leaves half a file behind.
    engine::Files::AtomicWrite(filePath, content);
}

void CreateFolderAndFile(const std::string& folderPath, const std::string& filePath) {
    if (!engine::Files::DirectoryExists(folderPath)) engine::Files::CreateDirectories(folderPath);
    // An existing file keeps its content.
    if (!engine::Files::FileExists(filePath)) engine::Files::Touch(filePath);
}

void DeleteDirectory(const std::string& dirPath) {
    std::error_code ec;
    // symlink_status looks at the entry itself, not at a link's target. A missing path ends here
    // quietly.
    auto status = fs::symlink_status(dirPath, ec);
    if (ec || !fs::is_directory(status)) return;
    // Entries are gathered first and deleted later, so the folder does not change under the
    // running iterator.
    std::vector<fs::path> folders, files;
    for (fs::directory_iterator it(dirPath, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (fs::is_directory(it->symlink_status(sec))) {
            folders.push_back(it->path());
        } else {
            // A link to a folder lands here too, so only the link is removed and its target stays
            // untouched.
            files.push_back(it->path());
        }
    }
    // A listing that broke off stops the deletion before anything at this level is removed.
    if (ec) throw engine::IOException("Cannot list '" + dirPath + "': " + ec.message());
    if (!folders.empty() || !files.empty()) {
        for (const auto& f : folders) DeleteDirectory(f.string());
        for (const auto& f : files) {
            // remove() returns false without an error when the file has already vanished, which
            // counts as success.
            if (!fs::remove(f, ec) && ec)
                throw engine::IOException("Cannot delete '" + f.string() + "': " + ec.message());
        }
    }
    fs::remove_all(dirPath, ec);
    if (ec) throw engine::IOException("Cannot delete folder '" + dirPath + "': " + ec.message());
}

void CheckName(std::string_view name, const char* what, bool allowEmpty) {
    // An empty name means the base folder itself.
    if (name.empty() && allowEmpty) return;
    if (!engine::Files::IsSafeRelativePath(name)) {
        throw engine::ArgumentException(std::string(what) + " '" + std::string(name) +
                                        "' must be a relative name inside its folder");
    }
}

}  // namespace YarvGame::Resource::FileOps
