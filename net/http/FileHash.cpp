#include "net/http/FileHash.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <openssl/evp.h>

#include "engine/common/Convert.h"

namespace YarvGame::Network {

namespace {

// Hashed bytes are handed to the disk's write-back in steps of this size.
constexpr int64_t kWriteBackStep = 8 << 20;
constexpr size_t kReadBlock = 1 << 20;

}  // namespace

std::string Md5OfOpenFile(int fd) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return {};
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    std::vector<unsigned char> buffer(1 << 20);
    off_t offset = 0;
    bool ok = true;
    while (true) {
        ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx, buffer.data(), size_t(n));
        offset += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    return engine::ToLowerHex(digest, len);
}

Md5Follower::Md5Follower(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ctx_ = EVP_MD_CTX_new();
    if (fd_ < 0 || !ctx_ || EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) != 1) {
        failed_ = true;
        return;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        failed_ = true;  // no thread to spare: the caller hashes the file itself at the end
    }
}

Md5Follower::~Md5Follower() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (ctx_) EVP_MD_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
}

void Md5Follower::Written(int64_t length) {
    {
        std::lock_guard lock(mu_);
        written_ = length;
    }
    cv_.notify_all();
}

void Md5Follower::Restart() {
    {
        std::lock_guard lock(mu_);
        restart_ = true;
        // A read that failed because the file was cut short for the new start is not a failure of it.
        failed_ = false;
        written_ = 0;
    }
    cv_.notify_all();
}

void Md5Follower::Run() {
    std::vector<unsigned char> buffer(kReadBlock);
    std::unique_lock lock(mu_);
    while (true) {
        cv_.wait(lock, [&] { return stop_ || restart_ || (!failed_ && written_ > hashed_); });
        if (stop_) return;
        if (restart_) {
            restart_ = false;
            failed_ = false;
            hashed_ = flushedTo_ = 0;
            EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr);
            continue;
        }
        const int64_t from = hashed_;
        const size_t want = size_t(std::min<int64_t>(written_ - from, int64_t(kReadBlock)));
        lock.unlock();
        ssize_t n = ::pread(fd_, buffer.data(), want, off_t(from));
        while (n < 0 && errno == EINTR) n = ::pread(fd_, buffer.data(), want, off_t(from));
        if (n > 0) EVP_DigestUpdate(ctx_, buffer.data(), size_t(n));
        lock.lock();
        if (restart_) continue;  // those bytes belonged to the file before it started over
        if (n <= 0) {
            // Written bytes that cannot be read back: the file was changed behind the writer's back.
            failed_ = true;
            cv_.notify_all();
            continue;
        }
        hashed_ = from + n;
        if (hashed_ - flushedTo_ >= kWriteBackStep) {
            // Starts the write-back only; it does not wait for the disk.
            ::sync_file_range(fd_, flushedTo_, hashed_ - flushedTo_, SYNC_FILE_RANGE_WRITE);
            flushedTo_ = hashed_;
        }
        cv_.notify_all();
    }
}

std::optional<std::string> Md5Follower::Finish(int64_t length) {
    std::unique_lock lock(mu_);
    if (!thread_.joinable()) return std::nullopt;
    written_ = length;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !restart_ && (failed_ || hashed_ >= length); });
    const bool ok = !failed_ && hashed_ == length;
    stop_ = true;
    lock.unlock();
    cv_.notify_all();
    thread_.join();
    if (!ok) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &len) != 1) return std::nullopt;
    return engine::ToLowerHex(digest, len);
}

}  // namespace YarvGame::Network
