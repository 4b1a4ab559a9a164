/*
 * Exercises file writes, moves, listings and path checks against real folders, each test in its
 * own temporary directory. Much of it concerns the atomic write: bytes go to a temporary file
 * beside the target, which takes the target's place on commit. Temporaries are cleaned up by later
 * writes into the same folder or by an explicit call, and a lock on the file tells a live writer's
 * temporary from a dead one's. One test forks a writer and kills it, to leave the half-finished
 * state that the clean-up has to deal with.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "tests/support/TempDir.h"

using engine::Files;

namespace {

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
    testsupport::TempDir dir;
    const std::string path = (dir / "a.txt").string();
    Files::AtomicWrite(path, "first");
    // The explicit length of 7 carries the embedded zero byte through; a plain literal would end
    // after "sec".
    Files::AtomicWrite(path, std::string("sec\0ond", 7));
    EXPECT_EQ(Files::ReadAllBytes(path), std::string("sec\0ond", 7));
    EXPECT_EQ(Files::ListFiles(dir.str()), std::vector<std::string>{"a.txt"});
    Files::AtomicWrite(path, "");
    EXPECT_EQ(Files::ReadAllBytes(path), "");
}

TEST(Files, DurableMoveReplacesTheTargetOrLeavesTheSourceWhereItWas) {
    testsupport::TempDir dir;
    dir.Write("part", "new bytes");
    dir.Write("target", "old");
    Files::DurableMove((dir / "part").string(), (dir / "target").string());
    EXPECT_EQ(Files::ReadAllBytes((dir / "target").string()), "new bytes");
    EXPECT_FALSE(Files::Exists((dir / "part").string()));

    dir.Write("part2", "kept");
    // The target's folder does not exist, so the move fails, and the source must still hold its
    // bytes afterwards.
    EXPECT_THROW(Files::DurableMove((dir / "part2").string(), (dir / "no/such/target").string()), engine::IOException);
    EXPECT_EQ(Files::ReadAllBytes((dir / "part2").string()), "kept");
    EXPECT_THROW(Files::DurableMove((dir / "missing").string(), (dir / "target").string()), engine::IOException);
}

// Temporary files a killed writer left beside its target go with the next write into that folder; the
// ones a live writer holds stay, and so do files that only look a little like them.
TEST(Files, AtomicWritesRemoveTheTemporaryFilesOfDeadWriters) {
    testsupport::TempDir dir;
    const std::string self = std::to_string(::getpid());
    // All three match target name, ".tmp.", process number, counter, and nobody holds a lock on
    // them. The second carries this process's own number, so a running process with that number is
    // not enough to keep a file. The third belongs to another target, so the clean-up covers the
    // folder and not just the file being written.
    const std::vector<std::string> stale = {"a.txt.tmp.999999999.3", "a.txt.tmp." + self + ".999999",
                                            "other.bin.tmp.12.0"};
    // Each name misses the pattern in one way: a process part that is not a number, no numbers,
    // only one number, nothing before ".tmp", and an extra suffix.
    const std::vector<std::string> kept = {"a.txt.tmp.x.1", "notes.tmp", "a.txt.tmp.5", ".tmp.1.2",
                                           "a.txt.tmp.12.3.bak"};
    for (const auto& n : stale) dir.Write(n, "torn");
    for (const auto& n : kept) dir.Write(n, "mine");
    // A writer of another process, still at work: it holds the lock on its temporary file.
    const std::string live = "a.txt.tmp.1.1";
    dir.Write(live, "half");
    // A flock lock belongs to the open file description, not to the process. This separate open
    // therefore conflicts with the one the clean-up makes, and the test can play the other writer
    // without a second process.
    const int held = ::open((dir / live).string().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    Files::AtomicWrite((dir / "a.txt").string(), "whole");

    for (const auto& n : stale) EXPECT_FALSE(Files::Exists((dir / n).string())) << n;
    for (const auto& n : kept) EXPECT_EQ(dir.Read(n), "mine") << n;
    EXPECT_EQ(dir.Read(live), "half");
    EXPECT_EQ(dir.Read("a.txt"), "whole");
    ::close(held);  // the writer died: its file is stale now
    // Closing the only descriptor released the lock, so the same file that survived the write
    // above is now removed.
    Files::RemoveStaleTemporaries(dir.str());
    EXPECT_FALSE(Files::Exists((dir / live).string()));
}

TEST(Files, AWriteInProgressSurvivesACleanUp) {
    testsupport::TempDir dir;
    // The writer and the clean-up run in the same process here, so the open temporary must be
    // protected from its own process too.
    engine::AtomicFile file((dir / "dict.json").string());
    file.Write("part one, ", 10);
    Files::RemoveStaleTemporaries(dir.str());
    // A write to another target in the same folder also triggers a clean-up, which must spare the
    // open temporary as well.
    Files::AtomicWrite((dir / "other.json").string(), "x");
    ASSERT_TRUE(Files::Exists(file.temporary()));
    file.Write("part two", 8);
    file.Commit();
    EXPECT_EQ(dir.Read("dict.json"), "part one, part two");
    {
        // Destroyed without Commit: the target keeps its earlier text, and the listing below shows
        // that the temporary is gone too.
        engine::AtomicFile dropped((dir / "dict.json").string());
        dropped.Write("never", 5);
    }
    EXPECT_EQ(dir.Read("dict.json"), "part one, part two");
    auto names = Files::ListFiles(dir.str());
    // Sorted first so that the comparison does not depend on the order of the listing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dict.json", "other.json"}));
}

// A writer killed in the middle of large saves: the next process's first write leaves only the target.
TEST(Files, TheNextWriteAfterAKillLeavesOnlyTheTarget) {
    testsupport::TempDir dir;
    // 4 MiB per write makes each save long enough for a kill to land inside it often.
    const std::string big(4 << 20, 'b');
    // The fixed seed gives the same series of delays, 20 to 79 ms, on each run.
    std::mt19937 rng(7);
    int leftBehind = 0;
    for (int round = 0; round < 8; ++round) {
        const std::string folder = (dir / ("r" + std::to_string(round))).string();
        Files::CreateDirectories(folder);
        const std::string target = folder + "/LocalFileDict.json";
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot return into the test framework it
            // inherited from the fork.
            for (;;) Files::AtomicWrite(target, big);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 60));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone matters: its locks are released when it dies, and the
        // next write can only then treat its temporary as stale.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Counts the files other than the target: a target and one torn temporary give 2 - 1 = 1.
        // The sum is recorded and not checked, because a kill may also land between two writes and
        // leave nothing.
        leftBehind += static_cast<int>(Files::ListFiles(folder).size()) - (Files::Exists(target) ? 1 : 0);
        Files::AtomicWrite(target, "after");
        EXPECT_EQ(Files::ListFiles(folder), std::vector<std::string>{"LocalFileDict.json"}) << round;
        EXPECT_EQ(Files::ReadAllBytes(target), "after");
    }
    RecordProperty("left_behind", leftBehind);
}

TEST(Files, ErrorsNameTheirKind) {
    testsupport::TempDir dir;
    EXPECT_THROW(Files::ReadAllBytes((dir / "missing").string()), engine::FileNotFoundException);
    EXPECT_THROW(Files::ReadAllBytes(dir.str()), engine::IOException);
    EXPECT_THROW(Files::AtomicWrite((dir / "no/such/file").string(), "x"), engine::DirectoryNotFoundException);
    EXPECT_THROW(Files::Touch((dir / "no/file").string()), engine::DirectoryNotFoundException);
    dir.Write("plain", "x");
    // "plain" is a file, so no folder can be made beneath it.
    EXPECT_THROW(Files::CreateDirectories((dir / "plain/sub").string()), engine::IOException);
}

TEST(Files, ReadAllTextDropsTheByteOrderMark) {
    testsupport::TempDir dir;
    dir.Write("bom.txt", "\xEF\xBB\xBFhi");
    EXPECT_EQ(Files::ReadAllText((dir / "bom.txt").string()), "hi");
    // The raw read keeps the mark: 3 bytes for it and 2 for "hi".
    EXPECT_EQ(Files::ReadAllBytes((dir / "bom.txt").string()).size(), 5u);
}

TEST(Files, FoldersAndListings) {
    testsupport::TempDir dir;
    Files::CreateDirectories((dir / "a/b/c").string());
    dir.Write("a/f.txt", "1");
    EXPECT_TRUE(Files::DirectoryExists((dir / "a/b").string()));
    EXPECT_FALSE(Files::FileExists((dir / "a/b").string()));
    EXPECT_TRUE(Files::FileExists((dir / "a/f.txt").string()));
    EXPECT_EQ(Files::ListDirectories((dir / "a").string()), std::vector<std::string>{"b"});
    EXPECT_EQ(Files::ListFiles((dir / "a").string()), std::vector<std::string>{"f.txt"});
    Files::Touch((dir / "a/f.txt").string());
    EXPECT_EQ(dir.Read("a/f.txt"), "1");
    EXPECT_TRUE(Files::DeleteFile((dir / "a/f.txt").string()));
    // Deleting a file that is already gone reports false and does not throw.
    EXPECT_FALSE(Files::DeleteFile((dir / "a/f.txt").string()));
    Files::DeleteTree((dir / "a").string());
    EXPECT_FALSE(Files::Exists((dir / "a").string()));
    Files::DeleteTree((dir / "a").string());  // missing: nothing happens
    EXPECT_THROW(Files::ListFiles((dir / "a").string()), engine::IOException);
}

TEST(Files, SafeRelativeNamesAndJoin) {
    // ".." is refused only as a whole path component, so "..a" and "a/..b/c" pass. "a/.." is
    // refused although it would not climb above the starting folder. Empty names, absolute paths
    // and backslashes are refused as well.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {{"a.txt", true},        {"gm/Config", true}, {"..a", true},        {"a/..b/c", true}, {"", false},
                 {"/etc/passwd", false}, {"..", false},       {"a/../../b", false}, {"a/..", false},   {"a\\b", false}};
    for (const auto& c : cases) EXPECT_EQ(Files::IsSafeRelativePath(c.name), c.safe) << c.name;
    // The length of 3 keeps the zero byte in the string; without it the check would see just "a".
    EXPECT_FALSE(Files::IsSafeRelativePath(std::string("a\0b", 3)));
    EXPECT_EQ(Files::Join("/x/", "/y"), "/x/y");
    EXPECT_EQ(Files::Join("/x", "y"), "/x/y");
    EXPECT_EQ(Files::Join("", "y"), "y");
}

}  // namespace
