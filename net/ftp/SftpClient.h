#pragma once
// A small SFTP client over libcurl's SSH support. One client is one SSH session: every operation
// runs on the same curl handle, so the session made by Connect() is reused until Disconnect().
// The working directory is kept on the client side; relative paths resolve from it, and it
// starts at the account's home directory.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace YarvGame::Network {

// User name and password for a file server. Replaced as a whole, never edited in place.
struct NetworkCredential {
    std::string UserName;
    std::string Password;
};

// How the server's host key is checked. At least one of the two must be set; a server whose key
// does not match is refused.
struct HostKeyCheck {
    std::string knownHostsFile;  // OpenSSH known_hosts format ("[host]:port" for ports other than 22)
    std::string sha256;          // base64 SHA-256 of the key, with or without "SHA256:" and padding

    bool Empty() const { return knownHostsFile.empty() && sha256.empty(); }
};

class SftpException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SftpClient;

// Completion of BeginUploadFile, in the shape the upload tool expects.
struct SftpUploadResult {
    bool IsCompleted = false;
    bool CompletedSynchronously = false;
    std::shared_ptr<SftpClient> AsyncState;
    std::exception_ptr error;

    // Raises the upload's own failure, if any.
    void EndUpload() const {
        if (error) std::rethrow_exception(error);
    }
};

class SftpClient {
public:
    SftpClient(std::string host, int port, std::shared_ptr<const NetworkCredential> credential, HostKeyCheck hostKey);
    ~SftpClient();
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;

    const std::string& Host() const { return host_; }
    int Port() const { return port_; }

    // Covers the TCP connect and the SSH handshake and login.
    void SetConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    std::chrono::milliseconds ConnectTimeout() const { return connectTimeout_; }

    void Connect();
    bool IsConnected() const { return connected_; }
    void Disconnect();

    // "" is the home directory; otherwise a path relative to home, or absolute when it starts with "/".
    // Paths passed in may also start with "~" for the home directory.
    const std::string& WorkingDirectory() const { return workingDirectory_; }
    // A path that names `resolved` (as WorkingDirectory() gives it) from anywhere.
    static std::string PathOf(const std::string& resolved);
    void ChangeDirectory(const std::string& path);

    // Entry names of a directory ("." and ".." included when the server lists them).
    std::vector<std::string> ListDirectory(const std::string& path = "");
    void CreateDirectory(const std::string& path);

    // Creates or truncates the file and writes all bytes.
    void UploadFile(std::span<const uint8_t> bytes, const std::string& path);
    std::vector<uint8_t> DownloadFile(const std::string& path);

    // Runs the upload on the calling thread, which is this client's worker, then calls `callback`.
    // The client must be owned by `self` so that the result can carry it.
    static void BeginUploadFile(const std::shared_ptr<SftpClient>& self, std::vector<uint8_t> bytes,
                                const std::string& path, const std::function<void(const SftpUploadResult&)>& callback);

    // The path as the server sees it relative to the client: joined to the working directory.
    std::string Resolve(const std::string& path) const;

private:
    void RequireConnected() const;
    std::vector<std::string> ListResolved(const std::string& resolvedPath);
    void Prepare(const std::string& remotePath, bool directory);
    void Perform(const std::string& what, const std::string& remotePath);
    std::string UrlFor(const std::string& resolvedPath, bool directory) const;

    std::string host_;
    int port_;
    std::shared_ptr<const NetworkCredential> credential_;
    HostKeyCheck hostKey_;
    std::chrono::milliseconds connectTimeout_{15000};
    void* curl_ = nullptr;
    char errorBuffer_[256] = {};
    bool connected_ = false;
    std::string workingDirectory_;
};

// Rejects remote paths that could not be passed on safely (control characters).
void CheckRemotePath(const std::string& path);

}  // namespace YarvGame::Network
