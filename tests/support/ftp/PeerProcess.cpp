/*
 * Runs outside programs with posix_spawn, either to completion within a time limit or as a
 * background child, and builds a throw-away system account on top of the first form. Both forms
 * reap through WaitFor, which polls because waitpid has no timeout of its own. LocalAccount drives
 * useradd, chpasswd and userdel through RunProgram and retries them on a non-zero result, as the
 * exit code is all it learns about a failure.
 */
#include "tests/support/ftp/PeerProcess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// The pointers refer into the caller's strings, so argv has to stay alive and unchanged until the
// spawn call returns.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Waits for `pid` up to `timeout`; true with its status when it ended.
bool WaitFor(pid_t pid, std::chrono::milliseconds timeout, int* status) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        // An error such as ECHILD means no child is left to wait for, so it ends the wait too;
        // EINTR leads to another round.
        if (r < 0 && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const std::string& input, std::chrono::milliseconds timeout) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    // The child must not keep the write end, or it would hold its own standard input open and
    // never read end-of-file.
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto args = ArgvOf(argv);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    if (rc != 0) {
        close(pipeFds[1]);
        return -1;
    }
    if (!input.empty()) {
        ssize_t ignored = write(pipeFds[1], input.data(), input.size());
        (void)ignored;
    }
    // Gives the child end-of-file; one that reads to the end, as chpasswd does, would otherwise
    // wait until the timeout.
    close(pipeFds[1]);
    int status = 0;
    if (!WaitFor(pid, timeout, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    // Death by a signal has no exit code and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logFile) {
    // Ends an earlier child first, whose pid would otherwise be overwritten and lost.
    Stop();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Has to follow the open of descriptor 1, so that both streams share the log file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    auto args = ArgvOf(argv);
    int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
    return pid_ > 0;
}

bool ChildProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the pid may be given to another process; forgetting it keeps Stop from
        // signalling a stranger.
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::Stop() {
    if (pid_ <= 0) return;
    int status = 0;
    kill(pid_, SIGTERM);
    if (!WaitFor(pid_, std::chrono::seconds(3), &status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

LocalAccount::LocalAccount(const std::string& homeFolder) : home_(homeFolder) {
    if (geteuid() != 0) {
        skipReason_ = "making a throw-away local account needs root, and this test does not run as root";
        return;
    }
    for (const char* tool : {"/usr/sbin/useradd", "/usr/sbin/userdel", "/usr/sbin/chpasswd"}) {
        if (access(tool, X_OK) != 0) {
            skipReason_ = std::string(tool) + " is not installed";
            return;
        }
    }
    static std::atomic<int> counter{0};
    // The pid separates test processes running side by side, the counter separates accounts within
    // one process.
    user_ = "yarvt" + std::to_string(getpid()) + "x" + std::to_string(counter++);
    std::random_device rd;
    const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // The - 1 leaves out the closing NUL. The alphabet has no colon or newline, which would upset
    // the user:password line that chpasswd reads.
    for (int i = 0; i < 20; ++i) password_ += alphabet[rd() % (sizeof(alphabet) - 1)];

    // Other tests may be adding accounts at the same moment; useradd then reports a locked file.
    int rc = -1;
    for (int attempt = 0; attempt < 20 && rc != 0; ++attempt) {
        rc = RunProgram({"/usr/sbin/useradd", "-M", "-d", home_, "-s", "/bin/sh", user_});
        if (rc != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (rc != 0) {
        skipReason_ = "useradd could not make a test account on this machine";
        return;
    }
    // Set before the remaining steps, so the destructor removes the account even when setting the
    // password fails.
    created_ = true;
    std::error_code ec;
    std::filesystem::create_directories(home_, ec);
    // useradd -M made no home folder, so it is created here by root and handed over; the trailing
    // colon also sets the account's login group.
    RunProgram({"/bin/chown", user_ + ":", home_});
    rc = -1;
    for (int attempt = 0; attempt < 20 && rc != 0; ++attempt) {
        rc = RunProgram({"/usr/sbin/chpasswd"}, user_ + ":" + password_ + "\n");
        if (rc != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (rc != 0) skipReason_ = "chpasswd could not set the test account's password";
}

LocalAccount::~LocalAccount() {
    if (!created_) return;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (RunProgram({"/usr/sbin/userdel", "-f", user_}) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace testsupport
