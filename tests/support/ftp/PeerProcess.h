#pragma once
// Helpers for test peers that run as child processes on loopback ports.

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/loopback/Loopback.h"

namespace testsupport {

// Runs a program (no shell) with `input` on its standard input; gives its exit code, or -1 when it
// could not be started or did not end within `timeout` (it is killed then).
int RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A child process that is stopped (SIGTERM, then SIGKILL after a bounded wait) on destruction.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Output and errors go to `logFile`. False when it could not be started.
    bool Start(const std::vector<std::string>& argv, const std::string& logFile);
    bool Running();
    void Stop();

private:
    pid_t pid_ = -1;
};

// A throw-away local account with a random password and its own home folder, removed again on
// destruction. Needs root; SkipReason() says why when it could not be made.
class LocalAccount {
public:
    explicit LocalAccount(const std::string& homeFolder);
    ~LocalAccount();
    LocalAccount(const LocalAccount&) = delete;
    LocalAccount& operator=(const LocalAccount&) = delete;

    const std::string& SkipReason() const { return skipReason_; }
    const std::string& User() const { return user_; }
    const std::string& Password() const { return password_; }
    const std::string& Home() const { return home_; }

private:
    std::string skipReason_;
    std::string user_;
    std::string password_;
    std::string home_;
    bool created_ = false;
};

}  // namespace testsupport
