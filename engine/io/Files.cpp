/*
 * Wraps POSIX calls and std::filesystem into file helpers that report most failures as exceptions
 * carrying the path. A whole-file replace runs through AtomicFile: create and lock a temporary
 * file beside the target, write to it, then let DurableMove flush and rename it. Two things keep
 * the clean-up of leftovers away from live writers: a process-wide set of names being written, and
 * the flock each writer holds on its temporary file. The first AtomicFile for a folder starts that
 * clean-up.
 */
#include "engine/io/Files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/common/Exceptions.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

// Takes the code as an argument so that a caller can save errno before other calls change it.
std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Owns one descriptor and closes it at the end of the scope, on exceptions too. A negative value,
// from a failed open, is allowed and is not closed. Copying is deleted because two owners would
// close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// "data/save.json" gives "data"; a bare "save.json" gives ".", since an empty path could not be
// opened or checked as a folder.
std::string parentOf(const std::string& path) {
    fs::path p(path);
    fs::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

// stat follows symbolic links, so a dangling link counts as missing, as does a path that may not
// be looked up.
bool Files::Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool Files::FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Files::DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Files::ReadAllBytes(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) throw FileNotFoundException("Could not find file '" + path + "'.");
        throw IOException("Cannot open '" + path + "': " + errnoText(err));
    }
    // Opening a folder read-only succeeds, so it has to be recognised here to get a clear message.
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw IOException("Cannot read '" + path + "': it is a folder");
    }
    std::string out;
    // The size only saves reallocations. The loop below reads until end of file, so a file that
    // grows, shrinks or reports size 0 is still read to its end.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            // A signal arrived before any byte was read; nothing is lost by trying again.
            if (errno == EINTR) continue;
            throw IOException("Cannot read '" + path + "': " + errnoText(errno));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string Files::ReadAllText(const std::string& path) {
    std::string s = ReadAllBytes(path);
    // The casts matter where char is signed: the byte 0xEF would then compare as -17 and never
    // match.
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF && static_cast<unsigned char>(s[1]) == 0xBB &&
        static_cast<unsigned char>(s[2]) == 0xBF) {
        s.erase(0, 3);
    }
    return s;
}

// If Write or Commit throws, the destructor of `file` removes the temporary file.
void Files::AtomicWrite(const std::string& path, std::string_view data) {
    AtomicFile file(path);
    file.Write(data.data(), data.size());
    file.Commit();
}

namespace {

// What this process knows of its own temporary files: the ones being written (a clean-up must not take a
// file whose writer has made it but not locked it yet) and the folders already cleaned up.
struct Temporaries {
    // Guards both sets. It is not recursive, so it must not be held while calling
    // RemoveStaleTemporaries, which locks it too.
    std::mutex mutex;
    std::unordered_set<std::string> writing;
    // Folders are compared as spelled: "data" and "./data" are two entries, each cleaned once.
    std::unordered_set<std::string> swept;
};

Temporaries& temporaries() {
    static Temporaries t;
    return t;
}

// "<name>.tmp.<pid>.<counter>", the names AtomicFile gives.
bool IsTemporaryName(std::string_view file) {
    // Start of the run of digits that ends just before `end`; returns `end` itself when there is
    // no digit.
    auto digitsBefore = [&](size_t end) {
        size_t i = end;
        while (i > 0 && file[i - 1] >= '0' && file[i - 1] <= '9') --i;
        return i;
    };
    // Parsed from the back, since the target's own name may hold dots and digits. In
    // "save.json.tmp.4321.7" the counter starts at 19, the pid at 14, and the five characters from
    // 9 are ".tmp.".
    const size_t counter = digitsBefore(file.size());
    if (counter == file.size() || counter == 0 || file[counter - 1] != '.') return false;
    const size_t pid = digitsBefore(counter - 1);
    if (pid == counter - 1) return false;
    constexpr std::string_view kMark = ".tmp.";
    // Strictly greater, so at least one character of a target name must precede the mark:
    // ".tmp.12.3" is refused.
    return pid > kMark.size() && file.substr(pid - kMark.size(), kMark.size()) == kMark;
}

}  // namespace

// Best effort: a folder that cannot be listed ends the loop quietly, and a file that cannot be
// opened, locked or removed is passed over.
void Files::RemoveStaleTemporaries(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name)) continue;
        const std::string path = it->path().string();
        {
            std::lock_guard lock(temporaries().mutex);
            if (temporaries().writing.count(path)) continue;
        }
        // A writer holds its lock until its rename: a lock we can take belongs to no live writer.
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting
        // on a FIFO that happens to bear such a name.
        if (fd.get() < 0) continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // LOCK_NB returns at once when a writer holds the lock. Once taken, the lock lasts until
        // `fd` closes at the end of this pass, after the unlink.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        ::unlink(path.c_str());
    }
}

// The order matters: the name is registered before the file exists, so that a clean-up on another
// thread finds it in the set during the gap between open and flock.
AtomicFile::AtomicFile(const std::string& target) : target_(target) {
    static std::atomic<uint64_t> counter{0};
    const std::string folder = parentOf(target);
    if (!Files::DirectoryExists(folder)) {
        throw DirectoryNotFoundException("Could not find a part of the path '" + target + "'.");
    }
    // The pid keeps processes apart and the counter keeps writers within one process apart:
    // "save.json" in process 4321 first becomes "save.json.tmp.4321.0".
    temp_ = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    bool sweep = false;
    {
        std::lock_guard lock(temporaries().mutex);
        temporaries().writing.insert(temp_);
        // insert reports true only for the first writer into this folder, so one thread does the
        // clean-up.
        sweep = temporaries().swept.insert(folder).second;
    }
    if (sweep) Files::RemoveStaleTemporaries(folder);
    // O_EXCL refuses a name that already exists instead of writing into someone else's file.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
        // Saved first, because close and unlink may overwrite errno. The undoing is done by hand
        // here since a constructor that throws gets no destructor call.
        const int err = errno;
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temp_.c_str());
        }
        std::lock_guard lock(temporaries().mutex);
        temporaries().writing.erase(temp_);
        throw IOException("Cannot create '" + temp_ + "': " + errnoText(err));
    }
}

AtomicFile::~AtomicFile() {
    // Removed while still open and locked, so no clean-up competes for it. After a commit the name
    // is gone and must be left alone.
    if (!committed_) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
    std::lock_guard lock(temporaries().mutex);
    temporaries().writing.erase(temp_);
}

void AtomicFile::Write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked: if 4 of 10 are accepted, the next call offers the
        // 6 bytes from offset 4.
        ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOException("Cannot write '" + target_ + "': " + errnoText(errno));
        }
        done += static_cast<size_t>(n);
    }
}

// Call it last: fd_ stays open on the renamed file, so a later Write would change the target in
// place.
void AtomicFile::Commit() {
    // Still open and locked while it moves, so no clean-up takes it on the way.
    Files::DurableMove(temp_, target_);
    // Reached only when the move succeeded; after an exception the destructor still removes the
    // temporary file.
    committed_ = true;
}

void Files::DurableMove(const std::string& from, const std::string& to) {
    {
        Fd fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) throw IOException("Cannot open '" + from + "': " + errnoText(errno));
        // Must come before the rename; otherwise a power cut could leave the new name pointing at
        // data that never reached the disk.
        if (::fsync(fd.get()) != 0) throw IOException("Cannot flush '" + from + "': " + errnoText(errno));
    }
    // rename replaces an existing target in one step, but only within one file system; across two
    // it fails and this throws.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw IOException("Cannot move '" + from + "' to '" + to + "': " + errnoText(errno));
    }
    Fd dir(::open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

void Files::CreateDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // An existing folder is no error. The second test makes sure that the path really is a folder.
    if (ec || !DirectoryExists(path)) {
        throw IOException("Cannot create folder '" + path + "': " + (ec ? ec.message() : "not a folder"));
    }
}

void Files::Touch(const std::string& path) {
    // There is no O_TRUNC, so existing contents survive. With O_CREAT, ENOENT points at the
    // missing parent folder, not at the file.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        int err = errno;
        if (err == ENOENT) throw DirectoryNotFoundException("Could not find a part of the path '" + path + "'.");
        throw IOException("Cannot create '" + path + "': " + errnoText(err));
    }
}

bool Files::DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    int err = errno;
    // ENOTDIR means that a parent in the path is a plain file, so the file cannot exist either.
    if (err == ENOENT || err == ENOTDIR) return false;
    throw IOException("Cannot delete '" + path + "': " + errnoText(err));
}

void Files::DeleteTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) throw IOException("Cannot delete folder '" + path + "': " + ec.message());
}

std::vector<std::string> Files::ListDirectories(const std::string& path) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, so that one entry whose type cannot be read does not end the
        // listing.
        std::error_code tec;
        if (it->is_directory(tec)) out.push_back(it->path().filename().string());
    }
    if (ec) throw IOException("Cannot list '" + path + "': " + ec.message());
    return out;
}

std::vector<std::string> Files::ListFiles(const std::string& path) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        // Everything that is not a folder is listed, including dangling links and entries whose
        // type cannot be read.
        if (!it->is_directory(tec)) out.push_back(it->path().filename().string());
    }
    if (ec) throw IOException("Cannot list '" + path + "': " + ec.message());
    return out;
}

std::string Files::Join(std::string_view a, std::string_view b) {
    std::string out(a);
    // "a/" and "/b" give "a/b", as do "a" and "b". With one side empty the other is returned
    // unchanged.
    if (!out.empty() && out.back() == '/' && !b.empty() && b.front() == '/') b.remove_prefix(1);
    if (!out.empty() && out.back() != '/' && !b.empty() && b.front() != '/') out += '/';
    out += b;
    return out;
}

bool Files::IsSafeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    // Server lists hand us tens of thousands of names at a start: the C library's vectorised scans find the
    // two forbidden bytes, and only a ".." found (rare in a name) is looked at more closely.
    if (std::memchr(name.data(), '\0', name.size()) || std::memchr(name.data(), '\\', name.size())) return false;
    // A ".." counts only as a whole component: "a/../b" is refused because slashes surround it,
    // while "a..b" passes.
    for (size_t p = name.find(".."); p != std::string_view::npos; p = name.find("..", p + 1)) {
        if ((p == 0 || name[p - 1] == '/') && (p + 2 == name.size() || name[p + 2] == '/')) return false;
    }
    return true;
}

}  // namespace engine
