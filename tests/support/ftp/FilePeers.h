#pragma once
// sshd and vsftpd as loopback test peers: each on a free 127.0.0.1 port, with a configuration
// generated in a temporary folder and a throw-away account, stopped when the object goes.
// When the machine does not allow a peer, SkipReason() says why and nothing runs.

#include <memory>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/ftp/PeerProcess.h"

namespace testsupport {

class SshdPeer {
public:
    SshdPeer();
    ~SshdPeer();

    const std::string& SkipReason() const { return skipReason_; }
    int Port() const { return port_; }
    const std::string& User() const { return account_->User(); }
    const std::string& Password() const { return account_->Password(); }
    // The account's home folder on this machine, where relative uploads land.
    std::string Home() const { return account_->Home(); }
    // "SHA256:..." of the host key, as ssh-keygen -l shows it.
    const std::string& HostKeySha256() const { return sha256_; }
    // A known_hosts file holding this server's key for its port.
    const std::string& KnownHostsFile() const { return knownHosts_; }
    // A known_hosts file holding some other key for the same host and port.
    const std::string& WrongKnownHostsFile() const { return wrongKnownHosts_; }
    // Makes a folder (and its parents) below the home folder, owned by the account.
    void MakeFolder(const std::string& relative) const;
    void PutFile(const std::string& relative, const std::string& content) const;
    std::string ServerLog() const;

private:
    std::string skipReason_;
    TempDir dir_{"yarv-sshd"};
    std::unique_ptr<LocalAccount> account_;
    ChildProcess process_;
    int port_ = -1;
    std::string sha256_;
    std::string knownHosts_;
    std::string wrongKnownHosts_;
};

class VsftpdPeer {
public:
    VsftpdPeer();
    ~VsftpdPeer();

    const std::string& SkipReason() const { return skipReason_; }
    int Port() const { return port_; }
    const std::string& User() const { return account_->User(); }
    const std::string& Password() const { return account_->Password(); }
    std::string Home() const { return account_->Home(); }
    // Puts a file into the account's home folder, owned by the account.
    void PutFile(const std::string& name, const std::string& content) const;
    std::string ServerLog() const;

private:
    std::string skipReason_;
    TempDir dir_{"yarv-vsftpd"};
    std::unique_ptr<LocalAccount> account_;
    ChildProcess process_;
    int port_ = -1;
};

}  // namespace testsupport
