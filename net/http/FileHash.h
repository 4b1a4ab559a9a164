#pragma once
// MD5 of downloaded files as 32 lower-case hexadecimal digits.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace YarvGame::Network {

// Reads the open file from its first byte (without moving its position); empty on a read error.
std::string Md5OfOpenFile(int fd);

// Hashes a file on a thread of its own while another thread is still writing it, so that the digest is
// ready soon after the last byte lands instead of costing a second pass over the whole file once the
// transfer has ended. It reads back what the writer reports as written (from the page cache, at once) and
// asks the disk to start writing out what it has hashed, so the flush before the final move has little
// left to do.
class Md5Follower {
public:
    // Opens `path` for reading; a file that cannot be opened makes Finish() give nothing.
    explicit Md5Follower(const std::string& path);
    ~Md5Follower();
    Md5Follower(const Md5Follower&) = delete;
    Md5Follower& operator=(const Md5Follower&) = delete;

    // The first `length` bytes of the file are written and stay as they are.
    void Written(int64_t length);
    // The writer started the file over from empty: what was hashed so far no longer counts.
    void Restart();
    // Waits until the first `length` bytes are hashed and ends the thread. The digest of exactly those
    // bytes; nothing when the file could not be read that far (the caller then hashes it itself).
    std::optional<std::string> Finish(int64_t length);

private:
    void Run();

    int fd_ = -1;
    EVP_MD_CTX* ctx_ = nullptr;  // the hashing thread's
    std::mutex mu_;              // guards everything below; the only lock of this class
    std::condition_variable cv_;
    int64_t written_ = 0;
    int64_t hashed_ = 0;
    int64_t flushedTo_ = 0;
    bool restart_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace YarvGame::Network
