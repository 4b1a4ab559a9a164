/*
 * Walks a directory tree depth first with its own stack, and offers a file lister and folder
 * creation beside it. WalkTree asks the walker for its patterns, hands it the matching files and
 * folders, and obeys the command that comes back. GetFileList runs it with a FileScanner, which
 * collects the paths its filter accepts. Folders on the stack end in '/', so a name can be
 * appended directly.
 */
#include "foundation/shader/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "foundation/shader/StringUtils.h"

namespace ShaderVariantCollector {

namespace fs = std::filesystem;

FileUtils::TreeWalkerCmd FileUtils::FileScanner::DoFile(const std::string& path) {
    // An empty filter accepts every path.
    if (!m_fileFilter || m_fileFilter(path)) m_allFiles.push_back(path);
    return TreeWalkerCmd::Continue;
}

FileUtils::TreeWalkerCmd FileUtils::FileScanner::DoDirectory(const std::string& path) {
    return !m_directoryFilter || m_directoryFilter(path) ? TreeWalkerCmd::Continue : TreeWalkerCmd::Skip;
}

namespace {

bool Hidden(const std::string& folder) {
    // The trailing '/' has to go first: filename() of "a/.git/" is empty, so the test for a
    // leading dot would miss the folder.
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::string name = fs::path(trimmed).filename().string();
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// Files and sub-folders of one folder, each sorted by name.
void List(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& dirs) {
    // The error_code forms keep the listing from throwing on a filesystem error: a folder that
    // cannot be opened reads as empty, and an error midway ends the loop with the names found so
    // far.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        std::string name = it->path().filename().string();
        if (it->is_directory(typeError))
            dirs.push_back(name);
        else if (it->is_regular_file(typeError))
            files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
}

}  // namespace

void FileUtils::WalkTree(const std::string& dirName, ITreeWalker& walker) {
    const std::string start = StringUtils::StandardisePath(dirName);
    std::vector<std::string> stack{start};
    while (!stack.empty()) {
        std::string folder = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        if (folder != start && Hidden(folder)) continue;
        std::vector<std::string> files, dirs;
        List(folder, files, dirs);
        std::string filePattern = walker.FileSearchPattern();
        for (const auto& name : files) {
            if (!StringUtils::MatchWildcard(name, filePattern)) continue;
            // Exit ends the whole walk, including folders still on the stack. Any other answer to
            // a file just goes on to the next one.
            if (walker.DoFile(folder + name) == TreeWalkerCmd::Exit) return;
        }
        if (!walker.IsRecursive()) continue;
        std::string dirPattern = walker.DirectorySearchPattern();
        for (const auto& name : dirs) {
            if (!StringUtils::MatchWildcard(name, dirPattern) || name[0] == '.') continue;
            std::string path = folder + name;
            TreeWalkerCmd cmd = walker.DoDirectory(path);
            if (cmd == TreeWalkerCmd::Exit) return;
            // DoDirectory sees a before b, but the stack is last in, first out, so the contents of
            // b are walked before those of a.
            if (cmd == TreeWalkerCmd::Continue) stack.push_back(StringUtils::StandardisePath(path));
        }
    }
}

std::vector<std::string> FileUtils::GetFileList(const std::string& path, const Filter& filter, bool recursive) {
    if (path.empty()) return {};
    FileScanner scanner(filter, nullptr, recursive);
    WalkTree(path, scanner);
    // A member of a local object is not moved implicitly on return, so without std::move the list
    // would be copied.
    return std::move(scanner.m_allFiles);
}

bool FileUtils::CreateDirectory(const std::string& path) {
    try {
        std::vector<std::string> parts;
        std::string current;
        for (char c : path) {
            if (c == '/' || c == '\\') {
                if (!current.empty()) parts.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.empty()) {
            // A final part with an extension names a file.
            auto dot = current.rfind('.');
            // The dot counts only inside the name: "a/b.txt" creates a alone, while "a/.cache" and
            // "a/b." create their last part too. A part followed by a slash is not tested, so
            // "a/b.d/" creates b.d.
            bool hasExtension = dot != std::string::npos && dot + 1 < current.size() && dot != 0;
            if (!hasExtension) parts.push_back(current);
        }
        if (parts.empty())
            throw engine::ArgumentException("CreateDirectory: the path \"" + path + "\" names no folder");
        // Splitting dropped the empty parts, so an absolute path needs its leading '/' back:
        // "/a//b" is built as "/a", then "/a/b".
        std::string built = (!path.empty() && path[0] == '/') ? "/" : "";
        for (const auto& part : parts) {
            built += part;
            std::error_code ec;
            if (!fs::is_directory(built, ec)) {
                fs::create_directory(built, ec);
                // An error counts only if the folder is still absent, so one that appeared in the
                // meantime is accepted.
                if (ec && !fs::is_directory(built)) throw fs::filesystem_error("CreateDirectory", built, ec);
            }
            built += '/';
        }
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return false;
    }
}

}  // namespace ShaderVariantCollector
