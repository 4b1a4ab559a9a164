#pragma once
// File helpers over the device's storage. Whole-file writes go through AtomicWrite (or AtomicFile): the
// bytes are written to a temporary file beside the target, flushed to disk, renamed over the target and the
// folder is flushed, so a crash leaves either the old or the new file, never a torn one. The temporary
// files a crash leaves are removed by the next atomic write into that folder.

#include <cstddef>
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

    // Removes the temporary files that atomic writes into `folder` left behind (a writer killed before its
    // rename); temporary files a live writer, of this process or another, still holds are kept. Atomic
    // writes do this themselves on their first write into a folder; a store may call it when it opens.
    static void RemoveStaleTemporaries(const std::string& folder);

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

// The temporary file of one atomic replace of `target`, for writers that produce their bytes piece by piece.
// It lies beside the target as target + ".tmp." + pid + "." + counter and is locked for as long as this
// object lives, so that the clean-up of stale temporary files can tell a live writer from a dead one.
// Dropped without Commit, the temporary file is removed and the target stays as it was.
class AtomicFile {
public:
    // DirectoryNotFoundException when the target's folder is missing, IOException when the temporary file
    // cannot be made. The first one made for a folder in this process removes the folder's stale ones.
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // IOException when the bytes cannot be written.
    void Write(const void* data, size_t size);
    // Moves the written bytes over the target with Files::DurableMove; IOException when that fails.
    void Commit();

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temp_; }

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace engine
