/*
 * Fetches one URL into a temporary file on a thread of its own, continues a partial file where it
 * ended, hashes the bytes while they arrive and moves the finished file to its target.
 * CheckBreakpointResume comes first: it opens the temporary file and sets the offset from which
 * TryDownload's thread asks for the rest, or starts a finish-only thread when nothing is missing.
 * Both threads end successfully through Complete. The caller's thread steers them through shared
 * flags, while fileMutex_ guards the descriptor against a close in the middle of a write. A
 * registry maps file names to weak references, so being listed keeps no download alive.
 */
#include "net/http/HttpWebRequestDownloader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/web/HttpRequest.h"
#include "net/http/FileHash.h"

namespace YarvGame::Network {

using engine::Log;
namespace fs = std::filesystem;

namespace {

// The steady clock does not jump when the system time is set, so the pacing between chunks stays
// even.
int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// On Linux a backslash is an ordinary character in a name, so filename() and parent_path() would
// not split the path there.
std::string replaceBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

const char* boolText(bool b) { return b ? "True" : "False"; }

// "bytes S-E/T" -> S; -1 when the header is not of that form.
int64_t rangeStart(const std::string& contentRange) {
    const std::string unit = "bytes ";
    // rfind with position 0 compares the start of the text only. "bytes 500-999/1000" gives 500.
    if (contentRange.rfind(unit, 0) != 0) return -1;
    size_t dash = contentRange.find('-', unit.size());
    if (dash == std::string::npos || dash == unit.size()) return -1;
    // stoll throws on text without a leading number and on one too large for its type; both count
    // as a malformed header.
    try {
        return std::stoll(contentRange.substr(unit.size(), dash - unit.size()));
    } catch (...) {
        return -1;
    }
}

// "bytes */T" -> T; -1 otherwise.
int64_t unsatisfiedLength(const std::string& contentRange) {
    const std::string prefix = "bytes */";
    if (contentRange.rfind(prefix, 0) != 0) return -1;
    try {
        return std::stoll(contentRange.substr(prefix.size()));
    } catch (...) {
        return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------- HttpWebRequestDownloader

int32_t HttpWebRequestDownloader::IntervalForSpeed(int32_t speed) {
    // Milliseconds between two chunks of bufferSize bytes at `speed` bytes per second, rounded up
    // so that the limit is not exceeded: with a 1000-byte buffer, 3000 bytes per second would give
    // 334 ms, not 333. The 64-bit product avoids overflow, and the result is at least 1.
    if (speed <= 0) return 50;
    int64_t ms = (int64_t(bufferSize) * 1000 + speed - 1) / speed;
    return int32_t(std::clamp<int64_t>(ms, 1, INT32_MAX));
}

HttpWebRequestDownloader::HttpWebRequestDownloader(const std::string& filePath, const std::string& url, int32_t speed)
    : m_DownloadUrl(url), downloadSpeed(speed) {
    Init(filePath);
    // A speed of 0 means no limit: the interval keeps its initial value and Transfer never starts
    // the stopwatch that would use it.
    if (downloadSpeed != 0) m_InternalTime = IntervalForSpeed(downloadSpeed);
    m_InitOk = true;
}

HttpWebRequestDownloader::~HttpWebRequestDownloader() {
    // The download thread holds a shared reference to this object, so it may be the one that drops
    // the last reference and runs this destructor. A thread cannot join itself, hence the detach
    // in that case.
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void HttpWebRequestDownloader::Init(const std::string& filePath) {
    m_IsDone = false;
    m_Stop = false;
    error = false;
    m_DownloadFileLength = 0;
    m_TotalFileLength = 0;
    m_SaveFilePath = replaceBackslashes(filePath);
    downloadFileName = fs::path(m_SaveFilePath).filename().string();
    m_TemplateFilePath = m_SaveFilePath + m_TempalteFileSuffix;
}

// True when a transfer is still to be made, false when the temporary file was already complete and
// its finish has been started. For an original size of 1000, a temporary file of 1000 bytes is
// finished, one of 1200 is thrown away and one of 400 is continued at 400. With an original size
// of 0, a temporary file that holds bytes is thrown away too.
bool HttpWebRequestDownloader::CheckBreakpointResume(bool isCanUsedCache, int64_t orginalSize, int64_t& donwloadSize) {
    donwloadSize = 0;
    std::lock_guard<std::mutex> lock(fileMutex_);
    bool exists = fileExists(m_TemplateFilePath);
    std::error_code ec;
    // A failure here is not reported by itself; it shows up as the failed open that follows.
    fs::create_directories(fs::path(m_TemplateFilePath).parent_path(), ec);
    auto createEmpty = [this] {
        fd_ = ::open(m_TemplateFilePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0)
            Log::Error("[HttpWebRequestDownloader] cannot create " + m_TemplateFilePath + ": " + std::strerror(errno));
    };
    if (!isCanUsedCache) {
        if (exists) ::unlink(m_TemplateFilePath.c_str());
        createEmpty();
        return true;
    }
    if (!exists) {
        createEmpty();
        return true;
    }
    // No O_TRUNC here: the kept bytes are what makes a resume possible.
    fd_ = ::open(m_TemplateFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        Log::Error("[HttpWebRequestDownloader] cannot open " + m_TemplateFilePath + ": " + std::strerror(errno));
        return true;
    }
    // Seeking to the end gives the length. The position it leaves behind does not matter, because
    // chunks are written and hashed at explicit offsets.
    int64_t length = ::lseek(fd_, 0, SEEK_END);
    if (orginalSize != 0 && orginalSize == length) {
        m_DownloadFileLength = length;
        m_TotalFileLength = length;
        donwloadSize = length;
        Log::Info("临时文件资源:" + m_TemplateFilePath + "已经下载完成，直接使用");
        // Runs with fileMutex_ held, so TryFinish must not take that lock itself. The new thread
        // waits in Complete until this method has returned and let go of it.
        TryFinish();
        return false;
    }
    if (orginalSize < length) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(m_TemplateFilePath.c_str());
        m_DownloadFileLength = 0;
        createEmpty();
        Log::Info("临时文件资源:" + m_TemplateFilePath + "已经下载的长度大于原始长度，删除临时文件，重新下载");
        return true;
    }
    donwloadSize = length;
    // Transfer reads this length as the offset of its range request, so it has to be set before
    // TryDownload.
    m_DownloadFileLength = length;
    Log::Info(fmt::format("临时文件资源:{}没有下载完成，采用断点续传，起始位置:{}", m_TemplateFilePath, length));
    return true;
}

void HttpWebRequestDownloader::TryDownload() {
    if (m_Stop || !m_InitOk || m_IsDone) {
        Log::Error(fmt::format("m_Stop={},m_InitOk={},m_IsDone={},参数存在问题", boolText(m_Stop), boolText(m_InitOk),
                               boolText(m_IsDone)));
        return;
    }
    // shared_from_this needs an object already owned by a shared_ptr; one created on the stack
    // cannot be downloaded with.
    MultiThreadDownloadMgr::Add(downloadFileName, shared_from_this());
    StartThread(false);
}

void HttpWebRequestDownloader::TryFinish() { StartThread(true); }

void HttpWebRequestDownloader::StartThread(bool finishOnly) {
    // The exchange lets one call through, even if two arrive together, so a transfer and a finish
    // cannot run side by side on the same file.
    if (threadStarted_.exchange(true)) {
        Log::Error("[TryDownload]:a thread was already started for " + m_DownloadUrl);
        return;
    }
    try {
        // Set before the thread exists: a very short run could otherwise clear the flag first and
        // have it set again afterwards.
        threadRunning_ = true;
        // The copy captured by the thread keeps the object alive until the thread's work is over,
        // even if the caller lets go earlier.
        auto self = shared_from_this();
        thread = std::thread([self, finishOnly] {
            if (finishOnly)
                self->FinishOnly();
            else
                self->Transfer();
            self->threadRunning_ = false;
        });
    } catch (const std::exception& e) {
        threadRunning_ = false;
        Log::Error(std::string("[TryDownload]:") + e.what());
    }
}

// Holds the next chunk back until the interval since the last write has passed; false when the
// download is to end instead. The first chunk goes through at once. With an interval of 50 ms and
// a write 20 ms ago, 30 ms are left.
bool HttpWebRequestDownloader::WaitForChunkSlot() {
    if (!stopwatchRunning_ || firstChunk_) return true;
    int64_t intervalNs = int64_t(m_InternalTime) * 1000000;
    while (true) {
        if (m_Stop || error || m_Dispose) return false;
        int64_t left = stopwatchStartNs_ + intervalNs - steadyNs();
        if (left <= 0) return true;
        // Sleeps 10 ms at most in one go, so that a stop or disposal is noticed soon even when the
        // interval is long.
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<int64_t>(left, 10000000)));
    }
}

bool HttpWebRequestDownloader::WriteChunk(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (fd_ < 0 || m_DisposeFile) return false;  // closed by a forced disposal: nothing more is written
    int64_t offset = m_DownloadFileLength;
    size_t done = 0;
    while (done < length) {
        // pwrite may take fewer bytes than it was given, so the loop goes on from the first byte
        // not yet written.
        ssize_t n = ::pwrite(fd_, data + done, length - done, off_t(offset + int64_t(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
        }
        done += size_t(n);
    }
    // The length moves only after the whole chunk is in the file, and the hasher is told after
    // that, so it never reads bytes that have not landed. A write that throws leaves the length at
    // the end of the previous chunk.
    m_DownloadFileLength = offset + int64_t(length);
    if (hasher_) hasher_->Written(m_DownloadFileLength);
    return true;
}

void HttpWebRequestDownloader::Transfer() {
    bool completeOn416 = false;
    try {
        auto request = std::make_shared<engine::HttpRequest>(m_DownloadUrl);
        {
            std::lock_guard<std::mutex> lock(requestMutex_);
            m_HttpWebRequest = request;
        }
        // Dispose may have run before the request was stored and found nothing to cancel. Storing
        // first and checking the flag second means that one of the two sides sees the other.
        if (m_Dispose) request->Cancel();
        request->SetResponseTimeoutMs(15000);
        const int64_t offset = m_DownloadFileLength;
        if (offset != 0) request->SetRangeFrom(offset);
        // Bytes kept from an earlier attempt are hashed while the rest arrives.
        hasher_ = std::make_unique<Md5Follower>(m_TemplateFilePath);
        hasher_->Written(offset);

        auto onResponse = [&](const engine::HttpRequest::Response& r) -> bool {
            if (offset > 0 && r.status == 416 && unsatisfiedLength(r.contentRange) == offset) {
                completeOn416 = true;  // what we hold is the whole resource
                return false;
            }
            if (r.status >= 400 || r.status < 200 || r.status >= 300) {
                request->Fail(r.statusLine.empty() ? "HTTP " + std::to_string(r.status) : r.statusLine);
                return false;
            }
            if (offset > 0) {
                if (r.status == 206) {
                    // Bytes from another start would be written at our offset and spoil the file
                    // without any visible error.
                    if (rangeStart(r.contentRange) != offset) {
                        request->Fail("the server answered a range other than bytes=" + std::to_string(offset) +
                                      "-: " + r.contentRange);
                        return false;
                    }
                } else {
                    // The server sent the whole resource: start the temporary file over.
                    std::lock_guard<std::mutex> lock(fileMutex_);
                    if (fd_ >= 0 && !m_DisposeFile && ::ftruncate(fd_, 0) != 0) {
                        request->Fail(std::string("truncate failed: ") + std::strerror(errno));
                        return false;
                    }
                    // Length and hasher go back to zero together with the file, before any new
                    // data is written; otherwise the new body would land behind a gap and the
                    // digest would include the old bytes.
                    m_DownloadFileLength = 0;
                    hasher_->Restart();
                    Log::Warning("[HttpWebRequestDownloader]" + m_DownloadUrl + " ignored the range, starting over");
                }
            }
            // For a partial answer the content length covers only the rest: 400 bytes held and 600
            // announced give 1000. After a start over it is 0 plus the whole length. A total of 0
            // means unknown, and then no chunk can complete the download.
            m_TotalFileLength = r.contentLength > 0 ? m_DownloadFileLength + r.contentLength : 0;
            if (downloadSpeed != 0) {
                stopwatchRunning_ = true;
                stopwatchStartNs_ = steadyNs();
            }
            return true;
        };
        auto onData = [&](const uint8_t* data, size_t length) -> bool {
            size_t off = 0;
            while (off < length) {
                // The flags are checked before each chunk, so a stop takes effect within a block
                // and not only between blocks.
                if (error || m_Stop || m_IsDone) return false;
                if (!WaitForChunkSlot()) return false;
                // Without a speed limit a block goes to the file in one write.
                size_t n = downloadSpeed != 0 ? std::min<size_t>(bufferSize, length - off) : length - off;
                int64_t total = m_TotalFileLength;
                // Nothing is written past the total: with 900 of 1000 bytes held, a block of 300
                // contributes 100.
                if (total > 0) n = size_t(std::min<int64_t>(int64_t(n), total - m_DownloadFileLength));
                if (n == 0) return false;  // more than announced
                if (!WriteChunk(data + off, n)) return false;
                firstChunk_ = false;
                // The interval counts from the end of the write, so the time spent writing comes
                // on top of it.
                if (stopwatchRunning_) stopwatchStartNs_ = steadyNs();
                off += n;
                if (total != 0 && m_DownloadFileLength == total) {
                    // The done flag follows Complete, so whoever sees it set finds the file at its
                    // target and the MD5 filled in.
                    Complete();
                    m_IsDone = true;
                    // Bytes left over after the total end the transfer here, although the download
                    // itself has succeeded.
                    return off == length;
                }
            }
            return true;
        };

        auto result = request->Perform(onResponse, onData);
        // A download completed in onData is settled, however the request itself ended.
        if (!m_IsDone) {
            // Looked at before the result, because onResponse broke this request off on purpose by
            // returning false.
            if (completeOn416) {
                Complete();
                m_IsDone = true;
            } else if (m_Stop || m_Dispose || result == engine::HttpRequest::Result::Cancelled) {
                // asked to stop: a quiet end, the temporary file keeps what it has
            } else if (result == engine::HttpRequest::Result::Failed) {
                error = true;
                Log::Error("资源下载失败:" + m_DownloadUrl);
                Log::Error(request->error());
            } else {
                // The body ended before the announced length (or none was announced).
                error = true;
                Log::Error("资源下载失败:" + m_DownloadUrl);
                Log::Error(fmt::format("the response ended at {} of {} bytes", m_DownloadFileLength.load(),
                                       m_TotalFileLength.load()));
            }
        }
    } catch (const std::exception& e) {
        // An exception after a stop or disposal is taken as part of the requested end and is not
        // reported as an error.
        if (!m_Stop && !m_Dispose) {
            error = true;
            Log::Error("资源下载失败:" + m_DownloadUrl);
            Log::Error(e.what());
        }
    }
    // Joins the hashing thread on the paths that never reached its Finish, such as a stop or a
    // failed request.
    hasher_.reset();
    Log::Warning("线程:" + m_DownloadUrl + "释放完成");
    stopwatchRunning_ = false;
    Dispose();
}

// Here no hasher has followed the writes, so Complete reads the whole temporary file for the MD5.
void HttpWebRequestDownloader::FinishOnly() {
    try {
        Complete();
        m_IsDone = true;
    } catch (const std::exception& e) {
        error = true;
        Log::Error("资源下载失败:" + m_DownloadUrl);
        Log::Error(e.what());
    }
    // After a successful Complete this does nothing; it closes the descriptor when Complete threw
    // before getting that far.
    DisposeFileStream();
}

void HttpWebRequestDownloader::Complete() {
    // Checked by name, since an open descriptor keeps working after its file has been unlinked and
    // would not show the loss.
    if (!fileExists(m_TemplateFilePath)) {
        Log::Error(m_TemplateFilePath + "临时文件丢失，下载失败");
        throw engine::FileNotFoundException(m_TemplateFilePath + " is missing");
    }
    std::optional<std::string> digest;
    // Waits for the hashing of the last bytes without holding fileMutex_, so a disposal from
    // another thread is not blocked meanwhile.
    if (hasher_) digest = hasher_->Finish(m_DownloadFileLength);
    {
        std::lock_guard<std::mutex> lock(fileMutex_);
        // The second way to the digest, for a finish without a hasher or a hasher that could not
        // read the file. If this yields nothing either, the move still goes ahead and the MD5
        // stays empty.
        if (!digest && fd_ >= 0 && !m_DisposeFile) digest = Md5OfOpenFile(fd_);
    }
    // The descriptor is closed only after the hashing above, which may need it.
    DisposeFileStream();
    // Replaces an older file in one step; the bytes are on the disk before the name points at them.
    engine::Files::DurableMove(m_TemplateFilePath, m_SaveFilePath);
    // The MD5 names a file at its target, so it is set only once the move has succeeded.
    std::lock_guard<std::mutex> lock(md5Mutex_);
    m_MD5Str = digest.value_or(std::string());
}

// Only sets flags: the transfer ends at its next check, and a request waiting for data is not
// interrupted, which is what Dispose is for. The temporary file stays for a later resume.
// TryDownload refuses the object from now on.
void HttpWebRequestDownloader::Stop() {
    if (m_Stop.exchange(true)) return;
    if (m_IsDone) MultiThreadDownloadMgr::Remove(downloadFileName);
    m_IsDone = false;
}

// Cancels the request and closes the file, once. It does not join the thread, so the download
// thread can call it on itself at the end of Transfer.
void HttpWebRequestDownloader::Dispose() {
    if (m_Dispose.exchange(true)) return;
    std::shared_ptr<engine::HttpRequest> request;
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        // Copied under the lock and cancelled outside it, so requestMutex_ is never held during
        // Cancel.
        request = m_HttpWebRequest;
    }
    if (request) request->Cancel();
    DisposeFileStream();
}

void HttpWebRequestDownloader::DisposeFileStream() {
    // The flag goes up before the lock is taken: a chunk being written is finished first, and the
    // next one is refused. Closing without the lock could pull the descriptor away in the middle
    // of a write.
    if (m_DisposeFile.exchange(true)) return;
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

float HttpWebRequestDownloader::progress() const {
    int64_t done = m_DownloadFileLength;
    int64_t total = m_TotalFileLength;
    // Stays 0 until the response has announced a length, also when a resumed file already holds
    // bytes.
    if (done <= 0 || total <= 0) return 0.f;
    double q = double(done) / double(total);
    if (q > 1) {
        Log::Error(fmt::format("下载的长度比总长度还要大{0}m_DownloadFileLength={1},m_TotalFileLength={2}",
                               m_DownloadUrl, done, total));
        return 1.f;
    }
    return float(q);
}

// Returns a copy made under the lock, because the download thread sets the string. Empty until the
// move has succeeded, and after it when no digest could be made.
std::string HttpWebRequestDownloader::md5() const {
    std::lock_guard<std::mutex> lock(md5Mutex_);
    return m_MD5Str;
}

// ---------------------------------------------------------------- MultiThreadDownloadMgr

MultiThreadDownloadMgr::Dict& MultiThreadDownloadMgr::downloadDict() {
    // Created on first use. No lock guards the map and the download threads do not touch it, so
    // its callers must share one thread.
    static Dict dict;
    return dict;
}

void MultiThreadDownloadMgr::Add(const std::string& name, const std::shared_ptr<HttpWebRequestDownloader>& d) {
    if (name.empty()) return;
    // emplace leaves an existing entry alone, even one whose download is gone. IsExistDownload
    // erases such entries, so asking it first makes room for the new one.
    downloadDict().emplace(name, d);
}

void MultiThreadDownloadMgr::Remove(const std::string& name) {
    if (name.empty()) return;
    downloadDict().erase(name);
}

// True only for a download that still exists and has not been disposed; an entry that fails this
// is erased on the way.
bool MultiThreadDownloadMgr::IsExistDownload(const std::string& name) {
    auto& dict = downloadDict();
    auto it = dict.find(name);
    if (it == dict.end()) return false;
    auto d = it->second.lock();
    if (d && !d->IsDispose()) return true;
    dict.erase(it);
    return false;
}

void MultiThreadDownloadMgr::ForceDispose(const std::string& name) {
    if (name.empty()) return;
    auto& dict = downloadDict();
    auto it = dict.find(name);
    if (it == dict.end()) return;
    // The entry itself stays in the map until Remove, Clear or the next IsExistDownload for this
    // name.
    if (auto d = it->second.lock(); d && d->GetThread()) d->Dispose();
}

// Forgets the entries only; the downloads run on, as the map holds no ownership.
void MultiThreadDownloadMgr::Clear() { downloadDict().clear(); }

}  // namespace YarvGame::Network

// ---------------------------------------------------------------- script publication

namespace {
using YarvGame::Network::HttpWebRequestDownloader;
using YarvGame::Network::MultiThreadDownloadMgr;

// A snapshot for scripts. The plain pointers keep nothing alive, so each is valid only while
// someone else owns its downloader.
std::map<std::string, HttpWebRequestDownloader*> LiveEntries() {
    std::map<std::string, HttpWebRequestDownloader*> out;
    for (auto& [name, weak] : MultiThreadDownloadMgr::downloadDict())
        if (auto d = weak.lock()) out.emplace(name, d.get());
    return out;
}
}  // namespace

// Scripts find the members by these strings, so a string changed here has to change in the scripts
// too.
YARV_LUA_PUBLISH(HttpWebRequestDownloader) {
    engine::LuaClass<HttpWebRequestDownloader>("YarvGame.Network.HttpWebRequestDownloader")
        .Constructor<const std::string&, const std::string&, int32_t>()
        .Method("Init", &HttpWebRequestDownloader::Init)
        .Method("CheckBreakpointResume", &HttpWebRequestDownloader::CheckBreakpointResume)
        .Method("TryDownload", &HttpWebRequestDownloader::TryDownload)
        .Method("TryFinish", &HttpWebRequestDownloader::TryFinish)
        .Method("Stop", &HttpWebRequestDownloader::Stop)
        .Method("Dispose", &HttpWebRequestDownloader::Dispose)
        .Method("DisposeFileStream", &HttpWebRequestDownloader::DisposeFileStream)
        .Method("IsDispose", &HttpWebRequestDownloader::IsDispose)
        .Method("GetThread", &HttpWebRequestDownloader::GetThread)
        .Property("progress", &HttpWebRequestDownloader::progress)
        .Property("md5", &HttpWebRequestDownloader::md5)
        .Property("IsDone", &HttpWebRequestDownloader::IsDone);
}

YARV_LUA_PUBLISH(MultiThreadDownloadMgr) {
    engine::LuaClass<MultiThreadDownloadMgr>("YarvGame.Network.MultiThreadDownloadMgr")
        .Static("Add",
                [](const std::string& name, HttpWebRequestDownloader* d) {
                    if (!d) return;
                    // Gives nothing for an object no shared_ptr owns, where shared_from_this would
                    // throw; such an object is not registered.
                    if (auto owned = d->weak_from_this().lock()) MultiThreadDownloadMgr::Add(name, owned);
                })
        .Static("Remove", &MultiThreadDownloadMgr::Remove)
        .Static("IsExistDownload", &MultiThreadDownloadMgr::IsExistDownload)
        .Static("ForceDispose", &MultiThreadDownloadMgr::ForceDispose)
        .Static("Clear", &MultiThreadDownloadMgr::Clear)
        .StaticProperty("downloadDict", &LiveEntries);
}
