#pragma once
// A child process for loopback peers: its stdin is a pipe the child can watch for end-of-file, it gets
// SIGTERM if this process dies, and the destructor ends it with a bounded wait.

#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/loopback/Loopback.h"

namespace testsupport {

class ChildProcess {
public:
    // argv[0] is looked up on PATH. Throws std::runtime_error when the process cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const std::string& stdoutFile, const std::string& stderrFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // True while the child has not exited (reaps it when it has).
    bool Running();
    // SIGTERM, then SIGKILL after `graceMs`; always reaps.
    void Stop(int graceMs = 3000);

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    bool reaped_ = false;
};

}  // namespace testsupport
