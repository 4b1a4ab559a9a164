/*
 * Runs SFTP operations as blocking libcurl transfers on one reusable handle. An operation resolves
 * its path against the client-side working directory, calls Prepare to reset and refill the
 * handle, adds its own options, then calls Perform, which turns a curl error into SftpException.
 * Connect has to succeed first, because the other operations check connected_ before they touch
 * the handle. The handle, error buffer and working directory are shared without a lock, so one
 * client belongs to one thread at a time.
 */
#include "net/ftp/SftpClient.h"

#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "engine/common/ScopeGuard.h"

namespace YarvGame::Network {

namespace {

// call_once lets clients be constructed on several threads while libcurl's process-wide setup runs
// a single time.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b"; the leading slash is lost, and the
// caller must remember whether the path was absolute.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        // At the last part, end equals the size, so start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    return parts;
}

// Folds "." and ".." so that the client-side working directory stays a plain list of names.
// A ".." above the home directory is kept; the server resolves it.
std::string Normalise(const std::string& path, bool absolute) {
    std::vector<std::string> out;
    for (auto& part : SplitPath(path)) {
        if (part == ".") continue;
        // Only a real name can be cancelled: "a/b/../c" folds to "a/c", while "../../x" keeps both
        // leading "..".
        if (part == ".." && !out.empty() && out.back() != "..") {
            out.pop_back();
            continue;
        }
        // The root has no parent, so "/../a" becomes "/a".
        if (part == ".." && absolute) continue;
        out.push_back(part);
    }
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) joined += '/';
        joined += out[i];
    }
    // When nothing is left, an absolute path becomes "/" and a relative one "", which stands for
    // the home directory.
    return absolute ? "/" + joined : joined;
}

// curl treats a returned count other than the one offered as a write error, so the full count is
// returned.
size_t AppendToString(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t AppendToBytes(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size * count);
    return size * count;
}

// offset never passes bytes.size(), which keeps the unsigned subtraction in ReadFromMemory from
// wrapping.
struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

size_t ReadFromMemory(char* buffer, size_t size, size_t count, void* user) {
    auto* reader = static_cast<MemoryReader*>(user);
    size_t n = std::min(size * count, reader->bytes.size() - reader->offset);
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes. The returned 0 tells curl that the upload data has ended.
    if (n) std::memcpy(buffer, reader->bytes.data() + reader->offset, n);
    reader->offset += n;
    return n;
}

// Only a key that the known-hosts file holds for this host is accepted; curl's own default
// would depend on its version.
int AcceptKnownKeyOnly(CURL*, const curl_khkey*, const curl_khkey*, enum curl_khmatch match, void*) {
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

// Brings both accepted spellings to the bare base64 text: "SHA256:abc=" becomes "abc".
std::string CleanSha256(std::string fingerprint) {
    if (fingerprint.rfind("SHA256:", 0) == 0) fingerprint.erase(0, 7);
    while (!fingerprint.empty() && fingerprint.back() == '=') fingerprint.pop_back();
    return fingerprint;
}

// Quoted for curl's quote-command parser, which takes \" and \\ inside double quotes.
std::string QuoteForCommand(const std::string& path) {
    // Escaping keeps a quote inside the name from ending the argument early: a"b becomes "a\"b".
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

void CheckRemotePath(const std::string& path) {
    // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars they
    // would be negative and fall below 0x20.
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) throw SftpException("remote path holds a control character");
    }
}

// Opens no connection: the handle is made by the first Prepare, and a null credential is reported
// by Connect.
SftpClient::SftpClient(std::string host, int port, std::shared_ptr<const NetworkCredential> credential,
                       HostKeyCheck hostKey)
    : host_(std::move(host)), port_(port), credential_(std::move(credential)), hostKey_(std::move(hostKey)) {
    GlobalInit();
}

SftpClient::~SftpClient() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// The result is absolute when it starts with "/", otherwise relative to home. With working
// directory "a/b", "../c" gives "a/c", "~/c" gives "c" and "/c" stays "/c".
std::string SftpClient::Resolve(const std::string& path) const {
    if (!path.empty() && path[0] == '/') return Normalise(path, true);
    if (path == "~") return "";
    if (path.rfind("~/", 0) == 0) return Normalise(path.substr(2), false);
    // Splitting loses the leading slash of an absolute working directory, so this flag tells
    // Normalise to put it back.
    bool absolute = !workingDirectory_.empty() && workingDirectory_[0] == '/';
    std::string joined = workingDirectory_.empty() ? path : workingDirectory_ + "/" + path;
    return Normalise(joined, absolute);
}

std::string SftpClient::UrlFor(const std::string& resolvedPath, bool directory) const {
    // "/~/" is curl's URL form for the home directory: "docs/a" becomes "/~/docs/a". A trailing
    // slash makes curl list a directory instead of fetching a file.
    std::string path = !resolvedPath.empty() && resolvedPath[0] == '/' ? resolvedPath : "/~/" + resolvedPath;
    if (directory && path.back() != '/') path += '/';

    CURLU* url = curl_url();
    std::string port = std::to_string(port_);
    // Setting the parts separately with URL encoding keeps a space, "#" or "?" in a file name
    // within the path.
    bool ok = curl_url_set(url, CURLUPART_SCHEME, "sftp", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, host_.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) == CURLUE_OK;
    char* text = nullptr;
    if (ok) ok = curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
    // The text is copied before curl frees it, and both frees come before the throw so that the
    // error path leaks nothing.
    std::string result = ok ? text : "";
    curl_free(text);
    curl_url_cleanup(url);
    if (!ok) throw SftpException(fmt::format("not a valid SFTP host or path: {}:{}", host_, port_));
    return result;
}

void SftpClient::Prepare(const std::string& resolvedPath, bool directory) {
    CheckRemotePath(resolvedPath);
    if (!curl_) curl_ = curl_easy_init();
    if (!curl_) throw SftpException("curl_easy_init failed");
    CURL* c = static_cast<CURL*>(curl_);
    // The reset clears options left by the previous operation but keeps the open connection, so
    // the SSH session is reused. Everything below must therefore be set again each time.
    curl_easy_reset(c);
    std::string url = UrlFor(resolvedPath, directory);
    errorBuffer_[0] = 0;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer_);
    // curl copies string options, so the local url, and fp further down, may go away when this
    // method returns.
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "sftp");
    // Keeps curl from using signals for time-outs, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD));
    curl_easy_setopt(c, CURLOPT_USERNAME, credential_->UserName.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, credential_->Password.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
    // A stalled transfer gives up instead of blocking its thread for ever.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit above: less than 1 byte per second for 30 seconds ends the transfer
    // with an error.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    if (!hostKey_.sha256.empty()) {
        std::string fp = CleanSha256(hostKey_.sha256);
        curl_easy_setopt(c, CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, fp.c_str());
    }
    if (!hostKey_.knownHostsFile.empty()) {
        curl_easy_setopt(c, CURLOPT_SSH_KNOWNHOSTS, hostKey_.knownHostsFile.c_str());
        curl_easy_setopt(c, CURLOPT_SSH_KEYFUNCTION, &AcceptKnownKeyOnly);
    }
}

void SftpClient::Perform(const std::string& what, const std::string& resolvedPath) {
    CURLcode rc = curl_easy_perform(static_cast<CURL*>(curl_));
    if (rc == CURLE_OK) return;
    // Prepare empties the buffer, so a non-empty one belongs to this transfer and is more precise
    // than the generic text.
    std::string detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc);
    throw SftpException(
        fmt::format("SFTP {} failed on {}:{} for \"{}\": {}", what, host_, port_, resolvedPath, detail));
}

// Checks that Connect succeeded and Disconnect has not followed, not that the session is still
// alive. If the server dropped it, curl can log in again with the options Prepare has set.
void SftpClient::RequireConnected() const {
    if (!connected_) throw SftpException(fmt::format("SFTP client for {}:{} is not connected", host_, port_));
}

// Logs in by listing the home directory and discarding the names. The settings are checked before
// any network traffic, and a failure leaves connected_ and the working directory as they were.
void SftpClient::Connect() {
    if (!credential_ || credential_->UserName.empty()) {
        throw SftpException("no FTP account is configured; refusing to connect to " + host_);
    }
    if (hostKey_.Empty()) {
        throw SftpException(fmt::format(
            "no known-hosts file or host key fingerprint is configured; refusing to connect to {}:{}", host_, port_));
    }
    if (port_ <= 0 || port_ > 65535) throw SftpException(fmt::format("invalid SFTP port {}", port_));
    Prepare("", true);
    std::string listing;
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendToString);
    // Without a write target curl would print the listing to standard output.
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &listing);
    Perform("connect", "~");
    connected_ = true;
    workingDirectory_.clear();
}

void SftpClient::Disconnect() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    // A null handle keeps the destructor from freeing it twice and makes the next Prepare create a
    // new one.
    curl_ = nullptr;
    connected_ = false;
}

std::vector<std::string> SftpClient::ListDirectory(const std::string& path) {
    RequireConnected();
    return ListResolved(Resolve(path));
}

// Takes a path that is already resolved. Resolving again would join it twice: "a/b" under working
// directory "a" would become "a/a/b".
std::vector<std::string> SftpClient::ListResolved(const std::string& resolved) {
    Prepare(resolved, true);
    std::string listing;
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendToString);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &listing);
    Perform("list", resolved);
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string name = listing.substr(start, end - start);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

// The "~/" prefix makes Resolve ignore the working directory, so "a/b" becomes "~/a/b" and
// resolves back to "a/b" from anywhere.
std::string SftpClient::PathOf(const std::string& resolved) {
    if (resolved.empty()) return "~";
    return resolved[0] == '/' ? resolved : "~/" + resolved;
}

void SftpClient::ChangeDirectory(const std::string& path) {
    RequireConnected();
    std::string resolved = Resolve(path);
    ListResolved(resolved);  // fails unless the directory exists
    // Assigned after the listing, so a failed change keeps the old directory.
    workingDirectory_ = resolved;
}

// Sends mkdir as a quote command on a body-less request to the home directory. It makes one level,
// so the parent must exist, and a refusal by the server raises SftpException.
void SftpClient::CreateDirectory(const std::string& path) {
    RequireConnected();
    std::string resolved = Resolve(path);
    if (resolved.empty() || resolved == "/") throw SftpException("no directory name to create");
    Prepare("", true);
    // Relative names go to the server as they are: it resolves them from the home directory.
    std::string command = "mkdir " + QuoteForCommand(resolved);
    curl_slist* quote = curl_slist_append(nullptr, command.c_str());
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_setopt(c, CURLOPT_QUOTE, quote);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    // curl keeps the list pointer without copying the list, so it must live until Perform ends.
    // The guard also covers a throw, and detaches the list before freeing it.
    engine::ScopeExit unquote{[c, quote] {
        curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(quote);
    }};
    Perform("mkdir", resolved);
}

void SftpClient::UploadFile(std::span<const uint8_t> bytes, const std::string& path) {
    RequireConnected();
    std::string resolved = Resolve(path);
    if (resolved.empty() || resolved == "/") throw SftpException("no file name to upload to");
    Prepare(resolved, false);
    // The reader and the caller's bytes need to live only until Perform returns, since the
    // transfer is synchronous.
    MemoryReader reader{bytes};
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFromMemory);
    curl_easy_setopt(c, CURLOPT_READDATA, &reader);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    Perform("upload", resolved);
}

// Collects the whole file in memory; if the transfer fails, the exception discards the partial
// bytes.
std::vector<uint8_t> SftpClient::DownloadFile(const std::string& path) {
    RequireConnected();
    std::string resolved = Resolve(path);
    Prepare(resolved, false);
    std::vector<uint8_t> bytes;
    CURL* c = static_cast<CURL*>(curl_);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendToBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &bytes);
    Perform("download", resolved);
    return bytes;
}

void SftpClient::BeginUploadFile(const std::shared_ptr<SftpClient>& self, std::vector<uint8_t> bytes,
                                 const std::string& path,
                                 const std::function<void(const SftpUploadResult&)>& callback) {
    SftpUploadResult result;
    result.AsyncState = self;
    try {
        self->UploadFile(bytes, path);
    } catch (...) {
        // The failure is stored, not thrown, so the callback runs either way and learns of it
        // through EndUpload. IsCompleted therefore means finished, not succeeded.
        result.error = std::current_exception();
    }
    result.IsCompleted = true;
    if (callback) callback(result);
}

}  // namespace YarvGame::Network
