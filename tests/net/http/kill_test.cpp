/*
 * Kills a downloading child process with SIGKILL five times in mid-transfer, then lets a sixth run
 * finish. The signal leaves the child no chance to clean up, so the runs share nothing but the
 * temporary file on disk, which must never shrink. The final MD5 and the Range header in the
 * server's log show that the pieces were joined and not fetched anew.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/nginx/NginxServer.h"

namespace fs = std::filesystem;

namespace {
// A run killed before it made the temporary file counts as 0 bytes, not as an error.
int64_t SizeOr0(const fs::path& p) {
    std::error_code ec;
    auto s = fs::file_size(p, ec);
    return ec ? 0 : int64_t(s);
}

pid_t Spawn(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and buffers copied from the
        // test process.
        _exit(127);
    }
    return pid;
}
}  // namespace

TEST(KillTest, DownloadKilledFiveTimesResumesEachTimeAndEndsWithTheRightMd5) {
    testsupport::NginxServer::Options options;
    options.slowRate = 8 << 20;  // a 64 MB file takes several seconds
    testsupport::NginxServer server(options);
    const int64_t size = 64 << 20;
    std::string md5 = server.WriteRandomFile("big/file.ab", size, 77);
    testsupport::TempDir dir;
    fs::path target = dir / "dl/file.ab";
    fs::path temp = target.string() + ".temp";
    std::vector<std::string> args = {YARV_KILL_CHILD, server.SlowUrl("big/"), "file.ab", target.string(),
                                     std::to_string(size)};
    std::mt19937 gen(std::random_device{}());
    // Five runs of at most 0.9 s fetch for 4.5 s in total, while 64 MB at 8 MB/s needs about 8 s,
    // so no run should finish before its kill.
    std::uniform_int_distribution<int> delayMs(300, 900);
    int64_t last = 0;
    int resumedKills = 0;
    for (int kill = 0; kill < 5; ++kill) {
        pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(gen)));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Once the child is reaped it can write no more, so the size read next is final.
        waitpid(pid, &status, 0);
        int64_t now = SizeOr0(temp);
        ASSERT_FALSE(fs::exists(target)) << "finished before kill " << kill + 1;
        EXPECT_GE(now, last) << "a restart must keep what the earlier runs wrote";
        resumedKills += now > last;
        last = now;
    }
    EXPECT_GE(resumedKills, 2) << "most runs got far enough to write something";
    pid_t pid = Spawn(args);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::Md5OfFile(target), md5);
    EXPECT_FALSE(fs::exists(temp));
    auto log = server.AccessLog();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log.front().range, "");
    EXPECT_EQ(log.back().range, "bytes=" + std::to_string(last) + "-") << "the final run resumed";
}
