/*
 * Runs a private nginx as a child process and reads back what it served. Construction makes a
 * temporary prefix, writes a configuration (and a certificate when asked), starts nginx and
 * returns once the chosen ports accept connections, so a constructed object has a listening
 * server. The URL helpers just build strings from those ports, and the file writers put content
 * below the folder nginx serves. Results come from the access log, parsed afresh on each call, and
 * from the status page, polled over a plain socket. To see the entry of an aborted request, wait
 * for idleness first and read the log afterwards.
 */
#include "tests/support/nginx/NginxServer.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/nginx/ChildProcess.h"

namespace testsupport {
namespace fs = std::filesystem;

namespace {

// When no fixed path is executable the bare name is returned, so a missing nginx is not reported
// here but surfaces as a failed start.
std::string nginxBinary() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
        if (access(candidate, X_OK) == 0) return candidate;
    return "nginx";
}

// A file that cannot be opened gives an empty string, not an error. Start and AccessLog rely on
// this, because nginx may not have created its logs yet.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The high half of the byte comes first: 0x3a becomes "3a". An MD5 digest of 16 bytes gives 32
// characters.
std::string toHex(const unsigned char* digest, unsigned len) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// A P-256 key and a one-day self-signed certificate for CN 127.0.0.1.
void writeSelfSigned(const fs::path& certFile, const fs::path& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) throw std::runtime_error("NginxServer: cannot make a key");
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equal to subject is what makes the certificate self-signed. The signature covers
    // these fields, so signing has to come after the last of them is set.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    FILE* k = std::fopen(keyFile.c_str(), "wb");
    FILE* c = std::fopen(certFile.c_str(), "wb");
    // The result is kept in `ok` instead of throwing at once, so that the files are closed and the
    // key and certificate freed on failure too.
    bool ok = k && c && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) && PEM_write_X509(c, cert);
    if (k) std::fclose(k);
    if (c) std::fclose(c);
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!ok) throw std::runtime_error("NginxServer: cannot write the certificate");
}

std::string configText(const fs::path& prefix, const fs::path& root, int port, int httpsPort,
                       const NginxServer::Options& o) {
    std::ostringstream c;
    // With no daemon and no master, nginx stays the one process that was started, so ending that
    // child ends the server. Its log, pid and temporary paths lie below the prefix, which keeps
    // servers running side by side apart. The tab-separated log columns must keep the order in
    // which AccessLog reads them: method, URI, Range, status, body bytes.
    c << "daemon off;\n"
         "master_process off;\n"
         "worker_processes 1;\n"
      << "pid " << (prefix / "nginx.pid").string() << ";\n"
      << "error_log " << (prefix / "error.log").string() << " info;\n"
      << "events { worker_connections 512; }\n"
         "http {\n"
         "  default_type application/octet-stream;\n"
         "  log_format tsv '$request_method\\t$request_uri\\t$http_range\\t$status\\t$body_bytes_sent';\n"
      << "  access_log " << (prefix / "access.log").string() << " tsv;\n"
      << "  client_body_temp_path " << (prefix / "body").string() << ";\n"
      << "  proxy_temp_path " << (prefix / "proxy").string() << ";\n"
      << "  fastcgi_temp_path " << (prefix / "fastcgi").string() << ";\n"
      << "  uwsgi_temp_path " << (prefix / "uwsgi").string() << ";\n"
      << "  scgi_temp_path " << (prefix / "scgi").string() << ";\n"
      << "  sendfile on;\n"
         "  keepalive_timeout 5s;\n"
         "  server {\n"
      << "    listen 127.0.0.1:" << port << ";\n";
    // The TLS listener joins the same server block, so the locations below answer on both ports.
    // Port 0 means no TLS, and then no certificate files are named.
    if (httpsPort > 0)
        c << "    listen 127.0.0.1:" << httpsPort << " ssl;\n"
          << "    ssl_certificate " << (prefix / "cert.pem").string() << ";\n"
          << "    ssl_certificate_key " << (prefix / "key.pem").string() << ";\n";
    // An alias replaces the location's prefix: /norange/a.bin is a.bin below the root. The one 16k
    // buffer on /slow/ keeps the pieces small against the rate; at the default 65536 bytes per
    // second it holds a quarter of a second's data.
    c << "    root " << root.string() << ";\n"
      << "    location /norange/ { alias " << root.string() << "/; max_ranges 0; }\n"
      << "    location /slow/ { alias " << root.string() << "/; limit_rate " << o.slowRate
      << "; sendfile off; output_buffers 1 16k; }\n";
    // nginx takes the value of `to` from the query without decoding it, so the target goes out as
    // it was written, up to the first '&'.
    c << "    location = /redirect { return 302 $arg_to; }\n";
    // Kept out of the access log, so that polling by WaitUntilIdle adds no lines to what tests
    // count.
    c << "    location = /nginx-status { stub_status; access_log off; }\n";
    // A code needs its own exact location here; one outside the list falls through to the static
    // files and normally gets 404. 301 needs a target, so a client that follows it ends at the 200
    // answer.
    for (int status : {200, 301, 403, 416, 500, 502, 503})
        if (status == 301)
            c << "    location = /status/301 { return 301 /status/200; }\n";
        else
            c << "    location = /status/" << status << " { return " << status << " \"status " << status
              << "\\n\"; }\n";
    c << "  }\n}\n";
    return c.str();
}

}  // namespace

NginxServer::NginxServer() : NginxServer(Options{}) {}

NginxServer::NginxServer(const Options& options) { Start(options); }

NginxServer::~NginxServer() {
    // nginx must be gone before its folder is removed, or it could still write there. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    process_.reset();
    std::error_code ec;
    if (!prefix_.empty()) fs::remove_all(prefix_, ec);
}

void NginxServer::Start(const Options& options) {
    std::string pattern = (fs::temp_directory_path() / "yarv-nginx-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so `pattern` holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("NginxServer: mkdtemp failed");
    prefix_ = pattern;
    root_ = prefix_ / "www";
    fs::create_directories(root_);
    fs::create_directories(prefix_ / "logs");
    if (options.https) writeSelfSigned(prefix_ / "cert.pem", prefix_ / "key.pem");
    std::string lastError;
    // Another process can take a picked port before nginx binds it, so a failed start is tried
    // again with new ports and a rewritten configuration.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreeLoopbackPort();
        httpsPort_ = options.https ? FreeLoopbackPort() : 0;
        // One port cannot serve both plain HTTP and TLS, so equal picks use up an attempt. Without
        // TLS the second number is 0 and differs from a real port.
        if (httpsPort_ == port_) continue;
        auto conf = prefix_ / "nginx.conf";
        // The unnamed stream is closed at the end of this statement, so the whole configuration is
        // on disk before nginx reads it.
        std::ofstream(conf, std::ios::trunc) << configText(prefix_, root_, port_, httpsPort_, options);
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{nginxBinary(), "-p", prefix_.string() + "/", "-c", conf.string(), "-e",
                                     (prefix_ / "error.log").string()},
            (prefix_ / "stdout.log").string(), (prefix_ / "stderr.log").string());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // An nginx that exits, for example because a port was taken, ends the wait at once instead
        // of after ten seconds. With TLS both ports must answer before the server counts as ready.
        while (std::chrono::steady_clock::now() < deadline && process_->Running()) {
            if (WaitForLoopbackPort(port_, std::chrono::milliseconds(50)) &&
                (httpsPort_ == 0 || WaitForLoopbackPort(httpsPort_, std::chrono::milliseconds(50))))
                return;
        }
        lastError = readAll(prefix_ / "error.log") + readAll(prefix_ / "stderr.log");
        // Ends a child that runs but never answered, before the next attempt starts another in the
        // same prefix.
        process_.reset();
    }
    throw std::runtime_error("NginxServer: nginx did not start: " + lastError);
}

std::string NginxServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
// BaseUrl ends in a slash, so paths are given without a leading one, here and in the helpers
// below.
std::string NginxServer::Url(const std::string& path) const { return BaseUrl() + path; }
std::string NginxServer::HttpsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(httpsPort_) + "/" + path;
}
std::string NginxServer::NoRangeUrl(const std::string& path) const { return BaseUrl() + "norange/" + path; }
std::string NginxServer::SlowUrl(const std::string& path) const { return BaseUrl() + "slow/" + path; }
std::string NginxServer::RedirectUrl(const std::string& target) const { return BaseUrl() + "redirect?to=" + target; }
std::string NginxServer::StatusUrl(int status) const { return BaseUrl() + "status/" + std::to_string(status); }

fs::path NginxServer::WriteFile(const std::string& relative, const std::string& content) const {
    auto full = root_ / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    // `out` is closed before the caller gets the path back, so the content can be requested
    // straight away.
    out << content;
    return full;
}

std::string NginxServer::WriteRandomFile(const std::string& relative, int64_t size, uint32_t seed) const {
    auto full = root_ / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    std::mt19937 gen(seed);
    std::string block;
    int64_t left = size;
    while (left > 0) {
        // Blocks of 1 MiB keep large files out of memory, and the digest is taken from the same
        // blocks. The block size must stay a multiple of four: each generator value fills four
        // bytes, and a block ending inside one would drop the rest and no longer match
        // RandomBytes.
        int64_t n = std::min<int64_t>(left, 1 << 20);
        block.resize(size_t(n));
        for (int64_t i = 0; i < n; i += 4) {
            uint32_t v = gen();
            // The low byte goes first whatever the machine's byte order: 0x11223344 is written as
            // 44 33 22 11. A size of 6 takes two values and uses just the low two bytes of the
            // second.
            for (int k = 0; k < 4 && i + k < n; ++k) block[size_t(i + k)] = char((v >> (8 * k)) & 0xff);
        }
        out.write(block.data(), std::streamsize(n));
        EVP_DigestUpdate(ctx, block.data(), size_t(n));
        left -= n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    return toHex(digest, len);
}

std::vector<NginxServer::Access> NginxServer::AccessLog() const {
    std::vector<Access> out;
    std::istringstream in(readAll(prefix_ / "access.log"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        size_t start = 0;
        while (true) {
            size_t tab = line.find('\t', start);
            // Empty columns are kept, so later ones do not shift. The last column has no tab after
            // it and runs to the end of the line.
            cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (cols.size() < 5) continue;
        Access a;
        a.method = cols[0];
        a.uri = cols[1];
        // nginx logs an absent header as "-".
        a.range = cols[2] == "-" ? "" : cols[2];
        a.status = std::atoi(cols[3].c_str());
        a.bytesSent = std::atoll(cols[4].c_str());
        out.push_back(a);
    }
    return out;
}

namespace {

// The body of a plain GET of `path` on 127.0.0.1:port, empty when the request failed.
std::string LoopbackGet(int port, const std::string& path) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) {
        // HTTP/1.0 without keep-alive makes nginx close the connection after its answer, which is
        // what ends the recv loop below.
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        // MSG_NOSIGNAL turns a connection closed by the peer into an error result instead of a
        // SIGPIPE that would end the test program.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buf[1024];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0) response.append(buf, size_t(n));
        }
    }
    ::close(fd);
    const size_t body = response.find("\r\n\r\n");
    return body == std::string::npos ? "" : response.substr(body + 4);
}

}  // namespace

bool NginxServer::WaitUntilIdle(int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // The status request itself is the one being written.
        const std::string status = LoopbackGet(port_, "/nginx-status");
        // Idle keep-alive connections are counted under Waiting and do not matter here. The space
        // after the 1 keeps "Writing: 12" from matching. A failed request gives an empty text and
        // counts as not idle.
        if (status.find("Reading: 0 Writing: 1 ") != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<NginxServer::Access> NginxServer::WaitForAccesses(size_t count, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        auto log = AccessLog();
        // On the time-out the shorter log is returned, so callers must check its size. `count`
        // covers the whole log since the start, not just new requests.
        if (log.size() >= count || std::chrono::steady_clock::now() >= deadline) return log;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Must produce the same sequence as WriteRandomFile for the same seed, so that
// Md5Hex(RandomBytes(n, s)) equals what WriteRandomFile returns for n and s.
std::string RandomBytes(int64_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string block(size_t(size), '\0');
    for (int64_t i = 0; i < size; i += 4) {
        uint32_t v = gen();
        for (int k = 0; k < 4 && i + k < size; ++k) block[size_t(i + k)] = char((v >> (8 * k)) & 0xff);
    }
    return block;
}

std::string Md5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
    return toHex(digest, len);
}

std::string Md5OfFile(const fs::path& path) { return Md5Hex(readAll(path)); }

}  // namespace testsupport
