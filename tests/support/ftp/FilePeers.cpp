#include "tests/support/ftp/FilePeers.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

constexpr auto kStartWait = std::chrono::seconds(5);

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string Base64(const unsigned char* data, size_t size) {
    // Base64 gives 4 characters for each 3 bytes begun, and EVP_EncodeBlock adds a closing zero
    // byte. A 32-byte digest needs 44 + 1 = 45; the resize below drops the extra one.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(n > 0 ? n : 0);
    return out;
}

std::vector<unsigned char> Unbase64(const std::string& text) {
    std::vector<unsigned char> out(3 * text.size() / 4 + 3);
    int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts padding as decoded zero bytes, so n is a multiple of 3. "QQ==" gives
    // 3, and taking off its two '=' leaves the one real byte.
    size_t pad = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++pad;
    out.resize(n - pad);
    return out;
}

// "ssh-ed25519 AAAA... comment" -> the fingerprint and the "type blob" part.
bool ReadPublicKey(const fs::path& pub, std::string* typeAndBlob, std::string* sha256) {
    std::istringstream in(ReadText(pub));
    std::string type, blob;
    if (!(in >> type >> blob)) return false;
    auto raw = Unbase64(blob);
    if (raw.empty()) return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(raw.data(), raw.size(), digest, &len, EVP_sha256(), nullptr);
    // OpenSSH writes fingerprints without padding, so the 44 characters of a SHA-256 digest are
    // cut to 43 below.
    std::string fp = Base64(digest, len);
    while (!fp.empty() && fp.back() == '=') fp.pop_back();
    *typeAndBlob = type + " " + blob;
    *sha256 = "SHA256:" + fp;
    return true;
}

// The peer's folder must be reachable by the account (mkdtemp makes it private).
void OpenUp(const fs::path& dir) { chmod(dir.c_str(), 0755); }

}  // namespace

SshdPeer::SshdPeer() {
    const std::string sshd = "/usr/sbin/sshd";
    const std::string keygen = "/usr/bin/ssh-keygen";
    if (access(sshd.c_str(), X_OK) != 0 || access(keygen.c_str(), X_OK) != 0) {
        skipReason_ = "openssh-server (sshd, ssh-keygen) is not installed";
        return;
    }
    OpenUp(dir_.path());
    account_ = std::make_unique<LocalAccount>((dir_.path() / "home").string());
    if (!account_->SkipReason().empty()) {
        skipReason_ = account_->SkipReason();
        return;
    }
    auto key = dir_.path() / "host_key";
    // The server is not given this second key. It exists to fill the known_hosts file that must
    // not match.
    auto otherKey = dir_.path() / "other_key";
    if (RunProgram({keygen, "-q", "-t", "ed25519", "-N", "", "-f", key.string()}) != 0 ||
        RunProgram({keygen, "-q", "-t", "ed25519", "-N", "", "-f", otherKey.string()}) != 0) {
        skipReason_ = "ssh-keygen could not make a host key";
        return;
    }
    std::string typeAndBlob, otherTypeAndBlob, otherSha;
    if (!ReadPublicKey(key.string() + ".pub", &typeAndBlob, &sha256_) ||
        !ReadPublicKey(otherKey.string() + ".pub", &otherTypeAndBlob, &otherSha)) {
        skipReason_ = "could not read the generated host key";
        return;
    }
    // sshd's privilege separation needs its run folder.
    std::error_code ec;
    fs::create_directories("/run/sshd", ec);

    // A port found free can be taken by another process before sshd binds it, so each of up to
    // three attempts picks a new port and rewrites the config.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreeLoopbackPort();
        auto config = dir_.path() / "sshd_config";
        // Password login by the one test account is the sole way in. StrictModes is off so that
        // the ownership and modes of the temporary home do not matter, and internal-sftp needs no
        // separate helper program.
        WriteText(config, "Port " + std::to_string(port_) +
                              "\n"
                              "ListenAddress 127.0.0.1\n"
                              "HostKey " +
                              key.string() +
                              "\n"
                              "PidFile " +
                              (dir_.path() / "sshd.pid").string() +
                              "\n"
                              "UsePAM no\n"
                              "PasswordAuthentication yes\n"
                              "KbdInteractiveAuthentication no\n"
                              "PubkeyAuthentication no\n"
                              "PermitRootLogin no\n"
                              "StrictModes no\n"
                              "AllowUsers " +
                              account_->User() +
                              "\n"
                              "Subsystem sftp internal-sftp\n"
                              "LogLevel VERBOSE\n");
        // -D keeps sshd in the foreground, so process_ holds the server itself and can stop it. -e
        // sends its log to stderr instead of the system log.
        if (!process_.Start({sshd, "-D", "-e", "-f", config.string()}, (dir_.path() / "sshd.log").string())) {
            skipReason_ = "sshd could not be started";
            return;
        }
        // Both checks are needed: another process could be answering on the port while this sshd
        // has already exited after failing to bind it.
        if (WaitForLoopbackPort(port_, kStartWait) && process_.Running()) {
            skipReason_.clear();
            break;
        }
        process_.Stop();
        skipReason_ = "sshd did not start listening on 127.0.0.1: " + ServerLog();
    }
    if (!skipReason_.empty()) return;
    std::string hostPort = "[127.0.0.1]:" + std::to_string(port_);
    knownHosts_ = (dir_.path() / "known_hosts").string();
    wrongKnownHosts_ = (dir_.path() / "wrong_known_hosts").string();
    WriteText(knownHosts_, hostPort + " " + typeAndBlob + "\n");
    WriteText(wrongKnownHosts_, hostPort + " " + otherTypeAndBlob + "\n");
}

SshdPeer::~SshdPeer() { process_.Stop(); }

void SshdPeer::MakeFolder(const std::string& relative) const {
    fs::create_directories(fs::path(account_->Home()) / relative);
    // The folders are created by the account running the test, so they are handed over for the
    // server's user to write in. The bare colon selects that user's login group.
    RunProgram({"/bin/chown", "-R", account_->User() + ":", account_->Home()});
}

// The parent folder must already exist, since the write does not create it; MakeFolder does that
// for nested paths.
void SshdPeer::PutFile(const std::string& relative, const std::string& content) const {
    WriteText(fs::path(account_->Home()) / relative, content);
    RunProgram({"/bin/chown", "-R", account_->User() + ":", account_->Home()});
}

std::string SshdPeer::ServerLog() const { return ReadText(dir_.path() / "sshd.log"); }

VsftpdPeer::VsftpdPeer() {
    const std::string vsftpd = "/usr/sbin/vsftpd";
    if (access(vsftpd.c_str(), X_OK) != 0) {
        skipReason_ = "vsftpd is not installed";
        return;
    }
    OpenUp(dir_.path());
    account_ = std::make_unique<LocalAccount>((dir_.path() / "home").string());
    if (!account_->SkipReason().empty()) {
        skipReason_ = account_->SkipReason();
        return;
    }
    auto empty = dir_.path() / "empty";
    fs::create_directories(empty);
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreeLoopbackPort();
        // Used as both the lowest and highest passive port, so data connections are all offered on
        // this one port.
        int pasvLow = FreeLoopbackPort();
        auto config = dir_.path() / "vsftpd.conf";
        // background=NO keeps vsftpd attached to process_, as -D does for sshd. secure_chroot_dir
        // has to name an empty folder, which is made above.
        WriteText(config,
                  "listen=YES\n"
                  "listen_ipv6=NO\n"
                  "listen_address=127.0.0.1\n"
                  "listen_port=" +
                      std::to_string(port_) +
                      "\n"
                      "background=NO\n"
                      "anonymous_enable=NO\n"
                      "local_enable=YES\n"
                      "write_enable=YES\n"
                      "pasv_enable=YES\n"
                      "pasv_address=127.0.0.1\n"
                      "pasv_min_port=" +
                      std::to_string(pasvLow) +
                      "\n"
                      "pasv_max_port=" +
                      std::to_string(pasvLow) +
                      "\n"
                      "secure_chroot_dir=" +
                      empty.string() +
                      "\n"
                      "pam_service_name=vsftpd\n"
                      "seccomp_sandbox=NO\n"
                      "isolate=NO\n"
                      "isolate_network=NO\n"
                      "userlist_enable=NO\n"
                      "ssl_enable=NO\n"
                      "vsftpd_log_file=" +
                      (dir_.path() / "vsftpd.log").string() +
                      "\n"
                      "xferlog_enable=YES\n"
                      "dual_log_enable=YES\n"
                      "log_ftp_protocol=YES\n");
        if (!process_.Start({vsftpd, config.string()}, (dir_.path() / "vsftpd.out").string())) {
            skipReason_ = "vsftpd could not be started";
            return;
        }
        if (WaitForLoopbackPort(port_, kStartWait) && process_.Running()) {
            skipReason_.clear();
            break;
        }
        process_.Stop();
        // Start-up errors are read from the program's own output, whereas ServerLog reads the
        // protocol log that the config names.
        skipReason_ = "vsftpd did not start listening on 127.0.0.1: " + ReadText(dir_.path() / "vsftpd.out");
    }
}

VsftpdPeer::~VsftpdPeer() { process_.Stop(); }

void VsftpdPeer::PutFile(const std::string& name, const std::string& content) const {
    auto path = fs::path(account_->Home()) / name;
    WriteText(path, content);
    // Changes the owner of this one file, not of the whole home as in SshdPeer.
    RunProgram({"/bin/chown", account_->User() + ":", path.string()});
}

std::string VsftpdPeer::ServerLog() const { return ReadText(dir_.path() / "vsftpd.log"); }

}  // namespace testsupport
