#pragma once
// Puts texts and byte blocks onto a file server over SFTP and fetches files back, for the scripts.
// Outcomes are reported in the log only; no upload returns a status.
//
// The account and the host-key check are settings with no built-in value: until Configure() gives
// them, every SFTP operation refuses to connect with a clear error.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/ftp/SftpClient.h"

namespace YarvGame::Network {

struct FTPToolSettings {
    std::string userName;
    std::string password;
    // Host-key check for SFTP; one of the two is required.
    std::string knownHostsFile;
    std::string hostKeySha256;
    // Lets Download(url) log in over ftp:// without TLS. Off: ftp:// must upgrade to TLS.
    bool allowPlainFtp = false;
};

class FTPTool {
public:
    static constexpr int kDefaultPort = 22;
    static constexpr std::chrono::milliseconds kAsyncConnectTimeout{4000};

    FTPTool() = default;

    static void Configure(const FTPToolSettings& settings);
    // Waits for running uploads, then forgets the settings and the credential.
    static void Reset();

    // The credential every operation reads when it is called.
    static std::shared_ptr<const NetworkCredential> Credentials();
    static void SetCredentials(std::shared_ptr<const NetworkCredential> credential);
    static const std::vector<std::string> separator;

    static void SetUsrPwd(const std::string& user, const std::string& pwd);

    static void UploadStr(const std::string& host, const std::string& path, const std::string& content,
                          bool autoCreateDir);
    static void UploadStr(const std::string& host, const std::string& path, int port, const std::string& content,
                          bool autoCreateDir);
    static void UploadStrSync(const std::string& host, const std::string& path, int port, const std::string& content,
                              bool autoCreateDir);

    static void UploadAsync(const std::string& host, const std::string& path, const std::vector<uint8_t>& bytes,
                            bool autoCreateDir);
    static void UploadAsync(const std::string& host, const std::string& path, int port,
                            const std::vector<uint8_t>& bytes, bool autoCreateDir);

    static void Upload(const std::string& host, const std::string& path, const std::vector<uint8_t>& bytes,
                       bool autoCreateDir);
    static void Upload(const std::string& host, const std::string& path, int port, const std::vector<uint8_t>& bytes,
                       bool autoCreateDir);

    // Fetches the URL (http, https, ftp, ftps) with Credentials; logs the outcome and the size, never
    // the body. A URL that cannot be parsed or has another scheme raises engine::ArgumentException.
    static void Download(const std::string& url);
    static std::optional<std::vector<uint8_t>> Download(const std::string& host, const std::string& filePath);
    static std::optional<std::vector<uint8_t>> Download(const std::string& host, int port, const std::string& filePath);

    static void _MakeDirs(SftpClient& client, const std::string& filePath);
    static std::shared_ptr<SftpClient> _Create(const std::string& host, int port = kDefaultPort);
    static void _UploadEnd(const SftpUploadResult& result);

    // Joins every upload thread started so far (each one is bounded by its time-outs).
    static void WaitForUploads();
};

}  // namespace YarvGame::Network
