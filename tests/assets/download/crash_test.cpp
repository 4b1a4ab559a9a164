/*
 * Runs a downloading client as a child process against a rate-limited local nginx, kills it ten
 * times with SIGKILL and lets an eleventh run finish. After each kill it reads the dictionary left
 * on the disk, checks the files it calls committed by MD5, and stores their names with the length
 * of the access log. At the end the stored pairs are compared with the full log, to show that no
 * committed bundle was requested again.
 */
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "assets/bundle/FileRecords.h"
#include "engine/io/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/nginx/NginxServer.h"

namespace fs = std::filesystem;
using namespace YarvGame::AssetBundleModule;

namespace {

// Starts args[0] with both output streams sent to /dev/null and returns the child's pid, or -1
// when fork fails. execv does not search PATH, so args[0] must be a path.
pid_t Spawn(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the copy at once; returning instead would let
        // a second process go on running the tests.
        _exit(127);
    }
    return pid;
}

bool Committed(const AssetBundleFileInfo& r) { return !TextOf(r.localHash).empty() && !r.NeedDownload(); }

}  // namespace

TEST(CrashSafety, LevelDownloadKilledTenTimesLosesNothingAndFetchesNoCommittedBundleTwice) {
    testsupport::NginxServer::Options options;
    options.slowRate = 256 << 10;  // one bundle takes about a second per transfer
    testsupport::NginxServer server(options);
    testsupport::TempDir dir("yarv-crash");
    // At ten transfers at a time and one second each, 200 bundles take about 20 s, while ten runs
    // of at most 1.6 s add up to 16 s, so the kills come before the level is complete.
    const int count = 200;
    const int64_t size = 256 * 1024;
    FileInfoDict initial;
    std::map<std::string, std::string> md5s;
    for (int i = 0; i < count; ++i) {
        const std::string name = "lvl1/b" + std::to_string(i) + ".ab";
        const std::string md5 = server.WriteRandomFile("Android/" + name, size, uint32_t(1000 + i));
        md5s[name] = md5;
        AssetBundleFileInfo r;
        r.assetBundleName = name;
        r.internalName = name;
        r.downloadLevel = 1;
        r.localHash = std::string();
        r.downloadHash = "hash-" + md5;
        r.downloadMD5 = md5;
        r.size = size;
        initial[name] = r;
    }
    const std::string initialPath = (dir / "initial.json").string();
    engine::Files::AtomicWrite(initialPath, WriteFileInfoDict(initial));
    const std::string dictPath = (dir / "data/Download/assets/Android/LocalFileDict.json").string();
    const std::string folder = (dir / "data/Download/assets/Android/").string();
    const std::vector<std::string> args = {YARV_CRASH_CHILD, dir.str(), server.Url("slow"), initialPath};

    std::mt19937 gen(std::random_device{}());
    std::uniform_int_distribution<int> delayMs(400, 1600);
    std::set<std::string> committed;
    std::vector<std::pair<size_t, std::set<std::string>>> commitsAtLogSize;
    int killedWhileRunning = 0;
    // On a loaded machine a run may not reach its first commit before the kill: until one does, each run
    // is given longer, so the kills still land both before and after commits.
    int extraMs = 0;
    for (int kill = 0; kill < 10; ++kill) {
        pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(gen) + extraMs));
        killedWhileRunning += ::kill(pid, SIGKILL) == 0;
        int status = 0;
        // Waits until the process is gone, so nothing writes to its folder while the files are
        // read below.
        waitpid(pid, &status, 0);
        // Every response of the killed run is logged before the log's length is taken, also those the kill
        // cut short, which nginx ends when it next writes to the closed connection.
        ASSERT_TRUE(server.WaitUntilIdle()) << "nginx still serving the run killed at " << kill;
        if (committed.empty()) extraMs += 400;
        // A run killed before the first dictionary write leaves nothing to compare.
        if (!fs::exists(dictPath)) continue;
        FileInfoDict written;
        // A dictionary cut off in the middle of a write would fail to parse here.
        ASSERT_NO_THROW(written = ParseFileInfoDict(engine::Files::ReadAllText(dictPath))) << "after kill " << kill;
        std::set<std::string> now;
        for (const auto& [name, r] : written)
            if (Committed(r)) now.insert(name);
        // The committed set may only grow: each name seen after an earlier kill must still be
        // there.
        for (const auto& name : committed) EXPECT_TRUE(now.count(name)) << name << " was lost after kill " << kill;
        for (const auto& name : now)
            ASSERT_EQ(testsupport::Md5OfFile(folder + name), md5s[name]) << name << " after kill " << kill;
        committed = now;
        // Log entries from this index on belong to later runs. With a stored length of 30 and b0
        // committed, entry 30 and those after it must not name b0.
        commitsAtLogSize.push_back({server.AccessLog().size(), now});
    }
    EXPECT_GE(killedWhileRunning, 9);
    EXPECT_GT(committed.size(), 0u) << "the runs got far enough to commit something";
    EXPECT_LT(committed.size(), size_t(count)) << "the kills came before the end";

    pid_t pid = Spawn(args);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with 0 only when the level's end callback came, and with 3 when it runs out
    // of frames.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    auto final = ParseFileInfoDict(engine::Files::ReadAllText(dictPath));
    for (const auto& [name, md5] : md5s) {
        ASSERT_TRUE(Committed(final.at(name))) << name;
        ASSERT_EQ(testsupport::Md5OfFile(folder + name), md5) << name;
    }
    // No bundle that a written dictionary already held as committed was requested again.
    const auto log = server.AccessLog();
    size_t ranged = 0;
    for (const auto& a : log) ranged += !a.range.empty();
    EXPECT_GT(ranged, 0u) << "restarts resume partial bundles with range requests";
    std::string progression;
    for (const auto& [logSize, names] : commitsAtLogSize) progression += std::to_string(names.size()) + " ";
    RecordProperty("committed_after_each_kill", progression);
    for (const auto& [logSize, names] : commitsAtLogSize) {
        for (size_t i = logSize; i < log.size(); ++i) {
            const std::string& uri = log[i].uri;
            // Skips the 8 characters of "Android/", so a URI ending in "Android/lvl1/b7.ab" gives
            // "lvl1/b7.ab", the key used in the dictionary.
            const std::string name = uri.substr(uri.find("Android/") + 8);
            EXPECT_EQ(names.count(name), 0u) << name << " was fetched again at log line " << i;
        }
    }
}
