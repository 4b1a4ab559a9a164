#pragma once
// File helpers over the device's storage. Whole-file writes go through AtomicWrite: the bytes are
// written to a temporary file beside the target, flushed to disk, renamed over the target and the
// folder is flushed, so a crash leaves either the old or the new file, never a torn one.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Files {
public:
    static bool Exists(const std::string& path);      // a file or a folder
    static bool FileExists(const std::string& path);  // a regular file
    static bool DirectoryExists(const std::string& path);

    // FileNotFoundException when missing, IOException when unreadable.
    static std::string ReadAllBytes(const std::string& path);
    // As ReadAllBytes, without a leading UTF-8 byte-order mark.
    static std::string ReadAllText(const std::string& path);

    // DirectoryNotFoundException when the folder is missing, IOException on any other failure
    // (the target is then unchanged).
    static void AtomicWrite(const std::string& path, std::string_view data);

    // Moves a finished file (a download written beside its target) over `to` so that a power cut leaves
    // either the old target or all of the new bytes: the data is flushed before the rename and the
    // folder after it. IOException when any step fails; `from` is then left where it was.
    static void DurableMove(const std::string& from, const std::string& to);

    // Creates the folder and its parents; IOException when that fails.
    static void CreateDirectories(const std::string& path);
    // Creates an empty file when missing; an existing file is untouched.
    static void Touch(const std::string& path);
    // Returns whether a file was deleted; IOException when it exists and cannot be.
    static bool DeleteFile(const std::string& path);
    // Deletes a folder with everything under it; nothing when missing; IOException on failure.
    static void DeleteTree(const std::string& path);

    // Names (not paths) of the direct sub-folders / files, in the order the file system lists them.
    static std::vector<std::string> ListDirectories(const std::string& path);
    static std::vector<std::string> ListFiles(const std::string& path);

    // "a" + "/" + "b" without doubling a separator.
    static std::string Join(std::string_view a, std::string_view b);

    // A relative name that stays inside the folder it is joined to: not empty, not absolute, no ".."
    // component, no NUL and no backslash. Names that come from outside are checked with this
    // before they become paths.
    static bool IsSafeRelativePath(std::string_view name);
};

}  // namespace engine
