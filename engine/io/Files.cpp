#include "engine/io/Files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/common/Exceptions.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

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

std::string parentOf(const std::string& path) {
    fs::path p(path);
    fs::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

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
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw IOException("Cannot read '" + path + "': it is a folder");
    }
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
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
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF && static_cast<unsigned char>(s[1]) == 0xBB &&
        static_cast<unsigned char>(s[2]) == 0xBF) {
        s.erase(0, 3);
    }
    return s;
}

void Files::AtomicWrite(const std::string& path, std::string_view data) {
    static std::atomic<uint64_t> counter{0};
    const std::string folder = parentOf(path);
    if (!DirectoryExists(folder)) {
        throw DirectoryNotFoundException("Could not find a part of the path '" + path + "'.");
    }
    const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw IOException("Cannot create '" + temp + "': " + errnoText(errno));
    auto fail = [&](const std::string& what) {
        int err = errno;
        ::unlink(temp.c_str());
        throw IOException(what + " '" + path + "': " + errnoText(err));
    };
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0) fail("Cannot flush");
    if (::close(fd.release()) != 0) fail("Cannot close");
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("Cannot replace");
    // The rename is durable only once the folder itself is flushed.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

void Files::DurableMove(const std::string& from, const std::string& to) {
    {
        Fd fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) throw IOException("Cannot open '" + from + "': " + errnoText(errno));
        if (::fsync(fd.get()) != 0) throw IOException("Cannot flush '" + from + "': " + errnoText(errno));
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw IOException("Cannot move '" + from + "' to '" + to + "': " + errnoText(errno));
    }
    Fd dir(::open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

void Files::CreateDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !DirectoryExists(path)) {
        throw IOException("Cannot create folder '" + path + "': " + (ec ? ec.message() : "not a folder"));
    }
}

void Files::Touch(const std::string& path) {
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
        if (!it->is_directory(tec)) out.push_back(it->path().filename().string());
    }
    if (ec) throw IOException("Cannot list '" + path + "': " + ec.message());
    return out;
}

std::string Files::Join(std::string_view a, std::string_view b) {
    std::string out(a);
    if (!out.empty() && out.back() == '/' && !b.empty() && b.front() == '/') b.remove_prefix(1);
    if (!out.empty() && out.back() != '/' && !b.empty() && b.front() != '/') out += '/';
    out += b;
    return out;
}

bool Files::IsSafeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    // One pass: server lists hand us tens of thousands of names at a start.
    size_t segment = 0;  // where the current segment begins
    for (size_t i = 0; i <= name.size(); ++i) {
        const char c = i < name.size() ? name[i] : '/';
        if (c == '\0' || c == '\\') return false;
        if (c == '/') {
            if (i - segment == 2 && name[segment] == '.' && name[segment + 1] == '.') return false;
            segment = i + 1;
        }
    }
    return true;
}

}  // namespace engine
