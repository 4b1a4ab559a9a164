/*
 * Uploads and downloads files over SFTP and fetches URLs through curl, for native callers and for
 * scripts. One locked State holds the settings and the current account; each operation copies what
 * it needs under the lock and then works without it. An upload builds a client from those copies,
 * connects, makes the folders if asked, and sends, either on the caller's thread or on one owned
 * by UploadThreads. Settings and account are read as a transfer begins, so a later Configure or
 * SetCredentials does not affect it. SFTP errors end up in the log, whereas a URL that cannot be
 * used throws to the caller.
 */
#include "net/ftp/FTPTool.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <curl/curl.h>
#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Network {

using engine::Log;

namespace {

// The mutex guards the other three members. The account is kept apart from the settings so that it
// can be replaced at run time without touching the rest.
struct State {
    std::mutex mutex;
    FTPToolSettings settings;
    bool configured = false;
    // Null means no account. The object is const and is replaced whole, never edited, so a
    // transfer that already holds the pointer keeps a matching name and password.
    std::shared_ptr<const NetworkCredential> credential;
};

// Built on first use, so it exists even when a caller runs during static initialization, before
// this file's other globals are ready.
State& GetState() {
    static State state;
    return state;
}

// The first callback tells whether Configure has run since the last Reset; an account set through
// SetCredentials or SetUsrPwd alone does not count as configured.
const engine::SettingSlot settingsSlot{"FTPTool.settings", "the FTP tool's deployment settings",
                                       [] {
                                           auto& s = GetState();
                                           std::lock_guard lock(s.mutex);
                                           return s.configured;
                                       },
                                       [] { FTPTool::Reset(); }};

// Returns copies, so the caller can use them after the lock is released. The mutex is not
// recursive: do not call this, or the other accessors, while holding it.
HostKeyCheck CurrentHostKey() {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    return HostKeyCheck{s.settings.knownHostsFile, s.settings.hostKeySha256};
}

bool PlainFtpAllowed() {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.settings.allowPlainFtp;
}

// Upload threads are joined, never detached: a thread still running at exit would outlive the log.
class UploadThreads {
public:
    ~UploadThreads() { JoinAll(); }

    // Finished threads are reaped on each start, so the list does not grow with the number of
    // uploads made, only with those still running or ended since the last start.
    void Start(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        ReapFinished();
        // Shared by the thread and its entry, so the flag stays valid when the vector moves or
        // drops the entry.
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back({std::thread([work = std::move(work), done] {
                                // The thread's boundary: whatever escapes the upload is logged here, never
                                // left to end the process.
                                try {
                                    work();
                                } catch (const std::exception& e) {
                                    Log::Exception("FTPTool upload thread: " + engine::DescribeException(e));
                                }
                                // Set after the try block, so an upload that ended in a logged
                                // exception is reaped like one that succeeded.
                                done->store(true);
                            }),
                            done});
    }

    // Waits for the threads in the list at the moment of the call; one started after the swap is
    // not waited for.
    void JoinAll() {
        std::vector<Entry> taken;
        {
            std::lock_guard lock(mutex_);
            // Taking the list out lets the joins run without the lock, so Start is not blocked for
            // the length of a slow upload.
            taken.swap(threads_);
        }
        for (auto& entry : taken) entry.thread.join();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // The caller must hold mutex_. Only entries whose flag is set are joined, so this waits at
    // most for a thread's last steps, not for a transfer.
    void ReapFinished() {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->done->load()) {
                // The join must come before the erase: destroying a std::thread that is still
                // joinable terminates the process.
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::vector<Entry> threads_;
};

UploadThreads& GetUploadThreads() {
    static UploadThreads threads;
    return threads;
}

void LogUploadError(const std::string& host, const std::string& path, const std::string& what) {
    Log::Error("FTP上传出错，host:" + host + ",path:" + path);
    Log::Exception(what);
}

// Copies the bytes as they are, with no conversion, so the text must already be UTF-8 if the
// remote file is to be.
std::vector<uint8_t> Utf8Bytes(const std::string& content) {
    return std::vector<uint8_t>(content.begin(), content.end());
}

std::string UrlForLog(CURLU* url) {
    // The user-info part is left out so that no password reaches the log.
    char* scheme = nullptr;
    char* host = nullptr;
    char* path = nullptr;
    char* port = nullptr;
    // Flag 0 asks only for what the URL itself states. Without an explicit port curl leaves the
    // pointer null, and both the colon and the number drop out of the text; port 8443 shows as
    // ":8443". The query and fragment are not fetched, so they stay out of the log too.
    curl_url_get(url, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(url, CURLUPART_HOST, &host, 0);
    curl_url_get(url, CURLUPART_PORT, &port, 0);
    curl_url_get(url, CURLUPART_PATH, &path, 0);
    std::string text = fmt::format("{}://{}{}{}{}", scheme ? scheme : "", host ? host : "", port ? ":" : "",
                                   port ? port : "", path ? path : "");
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_free(path);
    return text;
}

// A curl write callback that adds up the size of the body and discards the data. It must return
// the full block size, since curl takes any other number as a write error and aborts the transfer.
size_t CountBytes(char*, size_t size, size_t count, void* user) {
    *static_cast<size_t*>(user) += size * count;
    return size * count;
}

}  // namespace

const std::vector<std::string> FTPTool::separator{"/"};

// Replaces the account as well, including one set earlier through SetCredentials or SetUsrPwd. An
// empty user name gives no account, even when a password is present.
void FTPTool::Configure(const FTPToolSettings& settings) {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    s.settings = settings;
    s.configured = true;
    s.credential =
        settings.userName.empty()
            ? nullptr
            : std::make_shared<const NetworkCredential>(NetworkCredential{settings.userName, settings.password});
}

void FTPTool::Reset() {
    // Joins the uploads before taking the lock, so other callers can still read the settings
    // during the wait.
    WaitForUploads();
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    s.settings = FTPToolSettings{};
    s.configured = false;
    s.credential.reset();
}

std::shared_ptr<const NetworkCredential> FTPTool::Credentials() {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.credential;
}

void FTPTool::SetCredentials(std::shared_ptr<const NetworkCredential> credential) {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    s.credential = std::move(credential);
}

// An unchanged pair keeps the current object. Unlike Configure, an empty user name still creates
// an account object here; the URL download checks for that and sends nothing.
void FTPTool::SetUsrPwd(const std::string& user, const std::string& pwd) {
    auto& s = GetState();
    std::lock_guard lock(s.mutex);
    if (s.credential && s.credential->UserName == user && s.credential->Password == pwd) return;
    s.credential = std::make_shared<const NetworkCredential>(NetworkCredential{user, pwd});
}

void FTPTool::UploadStr(const std::string& host, const std::string& path, const std::string& content,
                        bool autoCreateDir) {
    UploadAsync(host, path, kDefaultPort, Utf8Bytes(content), autoCreateDir);
}

void FTPTool::UploadStr(const std::string& host, const std::string& path, int port, const std::string& content,
                        bool autoCreateDir) {
    UploadAsync(host, path, port, Utf8Bytes(content), autoCreateDir);
}

void FTPTool::UploadStrSync(const std::string& host, const std::string& path, int port, const std::string& content,
                            bool autoCreateDir) {
    Upload(host, path, port, Utf8Bytes(content), autoCreateDir);
}

void FTPTool::Upload(const std::string& host, const std::string& path, const std::vector<uint8_t>& bytes,
                     bool autoCreateDir) {
    Upload(host, path, kDefaultPort, bytes, autoCreateDir);
}

void FTPTool::Upload(const std::string& host, const std::string& path, int port, const std::vector<uint8_t>& bytes,
                     bool autoCreateDir) {
    // Declared outside the try so that the handler can disconnect it; it is still null when
    // _Create itself throws.
    std::shared_ptr<SftpClient> client;
    try {
        client = _Create(host, port);
        client->Connect();
        if (autoCreateDir) {
            // Back to the starting directory afterwards, as the asynchronous form does, so that a
            // relative path names the folders just made and not a copy of them below the last one.
            std::string start = client->WorkingDirectory();
            _MakeDirs(*client, path);
            client->ChangeDirectory(SftpClient::PathOf(start));
        }
        client->UploadFile(bytes, path);
        client->Disconnect();
        Log::InfoF("FTPTool: uploaded {} bytes to {}:{}", bytes.size(), host, path);
    } catch (const std::exception& e) {
        // The error is logged and not rethrown, so the caller gets no sign of a failed upload
        // other than the log.
        if (client) client->Disconnect();
        LogUploadError(host, path, e.what());
    }
}

void FTPTool::UploadAsync(const std::string& host, const std::string& path, const std::vector<uint8_t>& bytes,
                          bool autoCreateDir) {
    UploadAsync(host, path, kDefaultPort, bytes, autoCreateDir);
}

void FTPTool::UploadAsync(const std::string& host, const std::string& path, int port, const std::vector<uint8_t>& bytes,
                          bool autoCreateDir) {
    std::shared_ptr<SftpClient> client;
    try {
        // Created on the calling thread, so the account and host key are those in force at the
        // call, and a failure here is logged before any thread starts.
        client = _Create(host, port);
    } catch (const std::exception& e) {
        LogUploadError(host, path, e.what());
        return;
    }
    // Everything is captured by value because the caller's references may be gone by the time the
    // thread runs. The shared client keeps the connection object alive along the way.
    GetUploadThreads().Start([client, host, path, bytes, autoCreateDir]() mutable {
        try {
            client->SetConnectTimeout(kAsyncConnectTimeout);
            client->Connect();
            if (autoCreateDir) {
                std::string start = client->WorkingDirectory();
                _MakeDirs(*client, path);
                client->ChangeDirectory(SftpClient::PathOf(start));
            }
        } catch (const std::exception& e) {
            client->Disconnect();
            LogUploadError(host, path, e.what());
            return;
        }
        // Reached only once connected and with the folders made. From here on _UploadEnd is
        // responsible for disconnecting; an exception thrown by this call itself is logged by the
        // thread's own handler.
        SftpClient::BeginUploadFile(client, std::move(bytes), path, &FTPTool::_UploadEnd);
    });
}

void FTPTool::_UploadEnd(const SftpUploadResult& result) {
    std::shared_ptr<SftpClient> client = result.AsyncState;
    try {
        if (result.IsCompleted) {
            // Called inside the try so that an error it throws is logged and the disconnect below
            // still runs.
            result.EndUpload();
            if (client) Log::InfoF("FTPTool: upload to {} finished", client->Host());
        } else {
            Log::Error(fmt::format("FTP异步上传出错，收到回调时不是完成状态：IsCompleted={}，CompletedSynchronously={}",
                                   result.IsCompleted ? "True" : "False",
                                   result.CompletedSynchronously ? "True" : "False"));
        }
    } catch (const std::exception& e) {
        Log::Exception(e.what());
    }
    if (client) client->Disconnect();
}

// Walks down from the current directory, creating what is missing, and leaves the client in the
// deepest folder, which is why callers go back afterwards. For "a/b/c.txt" the parts are a, b and
// c.txt: a is made if absent and entered, then b, and c.txt is left to the upload.
void FTPTool::_MakeDirs(SftpClient& client, const std::string& filePath) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filePath.size()) {
        size_t end = filePath.find(separator[0], start);
        if (end == std::string::npos) end = filePath.size();
        // Empty pieces are skipped, so "/a//b/f" gives a, b and f. With a trailing slash, "a/b/"
        // gives a and b, and b then counts as the file and is not created.
        if (end > start) parts.push_back(filePath.substr(start, end - start));
        start = end + separator[0].size();
    }
    if (!client.IsConnected()) return;
    // An absolute path starts from the root; any other is taken from the directory the client is
    // in.
    if (!filePath.empty() && filePath[0] == '/') client.ChangeDirectory("/");
    // Every part but the last by position is a folder, even when it carries the file's name.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& dir = parts[i];
        bool exists = false;
        for (const auto& name : client.ListDirectory()) {
            if (name == dir) {
                exists = true;
                break;
            }
        }
        if (!exists) client.CreateDirectory(dir);
        // Each level is entered before the next is looked at, because the listing and the creation
        // work on bare names, not on full paths.
        client.ChangeDirectory(dir);
    }
}

// The host is checked before a client exists, so when the check throws, callers are left with a
// null client and have nothing to disconnect.
std::shared_ptr<SftpClient> FTPTool::_Create(const std::string& host, int port) {
    CheckRemotePath(host);
    return std::make_shared<SftpClient>(host, port, Credentials(), CurrentHostKey());
}

std::optional<std::vector<uint8_t>> FTPTool::Download(const std::string& host, const std::string& filePath) {
    return Download(host, kDefaultPort, filePath);
}

std::optional<std::vector<uint8_t>> FTPTool::Download(const std::string& host, int port, const std::string& filePath) {
    std::shared_ptr<SftpClient> client;
    std::optional<std::vector<uint8_t>> result;
    try {
        client = _Create(host, port);
        client->Connect();
        result = client->DownloadFile(filePath);
    } catch (const std::exception& e) {
        Log::Error(fmt::format("FTP下载文件失败：{}, {}", host, filePath));
        Log::Exception(e.what());
        // Makes sure a failure yields no value, which callers can tell apart from an empty file.
        result.reset();
    }
    if (client) client->Disconnect();
    return result;
}

// Fetches the URL on the calling thread and blocks until it ends. The body is only counted, not
// returned or stored. An invalid URL or scheme throws, while a failed transfer is logged.
void FTPTool::Download(const std::string& url) {
    CURLU* parsed = curl_url();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> guard(parsed, &curl_url_cleanup);
    // No flag for guessing a scheme is given, so text without one is refused here.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        throw engine::ArgumentException("FTPTool.Download: not a valid URL");
    }
    char* schemeText = nullptr;
    curl_url_get(parsed, CURLUPART_SCHEME, &schemeText, 0);
    std::string scheme = schemeText ? schemeText : "";
    curl_free(schemeText);
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "ftps") {
        throw engine::ArgumentException("FTPTool.Download: unsupported scheme \"" + scheme + "\"");
    }
    std::string shown = UrlForLog(parsed);
    std::string target = url;
    if (scheme == "http") {
        // No account of any kind travels over plain http, not even one written into the URL.
        curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
        // Setting a part to null removes it from the parsed URL; the address handed to curl is
        // then rebuilt without the user info.
        curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
        char* cleaned = nullptr;
        if (curl_url_get(parsed, CURLUPART_URL, &cleaned, 0) == CURLUE_OK && cleaned) target = cleaned;
        curl_free(cleaned);
    }

    auto credential = Credentials();
    CURL* c = curl_easy_init();
    if (!c) throw engine::InvalidOperationException("curl_easy_init failed");
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(c, &curl_easy_cleanup);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    size_t received = 0;
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    // Redirects may lead only to https, whatever the first scheme was, so a server cannot steer
    // the transfer to an unencrypted address. At most 10 are followed.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Turns HTTP answers of 400 and above into an error code; otherwise an error page would count
    // as a successful download.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for its timeouts, which is not safe in a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Together with the next option this aborts a transfer that stays below 1 byte per second for
    // 30 seconds. There is no limit on the total time, so a large file may take as long as it
    // needs.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CountBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    // The account goes only over an encrypted channel: never over plain http, and over ftp only
    // when TLS is negotiated or the settings allow plain FTP.
    bool sendCredential = credential && !credential->UserName.empty() && scheme != "http";
    if (scheme == "ftp" && !PlainFtpAllowed()) {
        // Demands TLS for both the control and the data connection; if the server does not offer
        // it, the transfer fails instead of going on in the clear. An ftps URL is encrypted from
        // the start and needs no such option.
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    }
    if (sendCredential) {
        curl_easy_setopt(c, CURLOPT_USERNAME, credential->UserName.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, credential->Password.c_str());
        // Lets curl choose among the authentication methods the HTTP server offers, preferring the
        // strongest.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The buffer holds curl's specific message if it wrote one; when it is empty, the general
        // text for the code is used.
        std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        Log::Exception(fmt::format("FTPTool.Download {} failed: {}", shown, detail));
        return;
    }
    Log::InfoF("FTPTool.Download {}: {} bytes", shown, received);
}

void FTPTool::WaitForUploads() { GetUploadThreads().JoinAll(); }

}  // namespace YarvGame::Network

// Byte blocks travel to and from the scripts as Lua strings.
YARV_LUA_PUBLISH(FTPTool) {
    using YarvGame::Network::FTPTool;
    using YarvGame::Network::NetworkCredential;
    // Copies by length, so zero bytes inside a Lua string survive.
    auto bytesOf = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    engine::LuaClass<NetworkCredential>("YarvGame.Network.NetworkCredential")
        .Constructor<>()
        .Field("UserName", &NetworkCredential::UserName)
        .Field("Password", &NetworkCredential::Password);
    engine::LuaClass<FTPTool>("YarvGame.Network.FTPTool")
        .Constructor<>()
        .StaticProperty(
            "Credentials",
            []() -> std::shared_ptr<NetworkCredential> {
                // Scripts get a copy. Changing its fields leaves the stored account as it was
                // until the object is assigned back to the property, which copies it again.
                auto c = FTPTool::Credentials();
                return c ? std::make_shared<NetworkCredential>(*c) : nullptr;
            },
            [](std::shared_ptr<NetworkCredential> c) {
                FTPTool::SetCredentials(c ? std::make_shared<const NetworkCredential>(*c) : nullptr);
            })
        .Static("SetUsrPwd", &FTPTool::SetUsrPwd)
        .Static("UploadStr", [](const std::string& host, const std::string& path, const std::string& content,
                                bool autoCreateDir) { FTPTool::UploadStr(host, path, content, autoCreateDir); })
        .Static("UploadStr", [](const std::string& host, const std::string& path, int port, const std::string& content,
                                bool autoCreateDir) { FTPTool::UploadStr(host, path, port, content, autoCreateDir); })
        .Static("UploadStrSync", &FTPTool::UploadStrSync)
        .Static("UploadAsync",
                [bytesOf](const std::string& host, const std::string& path, const std::string& bytes,
                          bool autoCreateDir) { FTPTool::UploadAsync(host, path, bytesOf(bytes), autoCreateDir); })
        .Static(
            "UploadAsync",
            [bytesOf](const std::string& host, const std::string& path, int port, const std::string& bytes,
                      bool autoCreateDir) { FTPTool::UploadAsync(host, path, port, bytesOf(bytes), autoCreateDir); })
        .Static("Upload", [bytesOf](const std::string& host, const std::string& path, const std::string& bytes,
                                    bool autoCreateDir) { FTPTool::Upload(host, path, bytesOf(bytes), autoCreateDir); })
        .Static("Upload",
                [bytesOf](const std::string& host, const std::string& path, int port, const std::string& bytes,
                          bool autoCreateDir) { FTPTool::Upload(host, path, port, bytesOf(bytes), autoCreateDir); })
        .Static("Download", [](const std::string& url) { FTPTool::Download(url); })
        .Static("Download", [](const std::string& host, const std::string& filePath) -> std::optional<std::string> {
            auto bytes = FTPTool::Download(host, filePath);
            // Hands on the missing value, so a script can tell a failed download from an empty
            // file.
            if (!bytes) return std::nullopt;
            return std::string(bytes->begin(), bytes->end());
        });
}
