#include <filesystem>
#include <string>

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
    EXPECT_THROW(Files::DurableMove((dir / "part2").string(), (dir / "no/such/target").string()), engine::IOException);
    EXPECT_EQ(Files::ReadAllBytes((dir / "part2").string()), "kept");
    EXPECT_THROW(Files::DurableMove((dir / "missing").string(), (dir / "target").string()), engine::IOException);
}

TEST(Files, ErrorsNameTheirKind) {
    testsupport::TempDir dir;
    EXPECT_THROW(Files::ReadAllBytes((dir / "missing").string()), engine::FileNotFoundException);
    EXPECT_THROW(Files::ReadAllBytes(dir.str()), engine::IOException);
    EXPECT_THROW(Files::AtomicWrite((dir / "no/such/file").string(), "x"), engine::DirectoryNotFoundException);
    EXPECT_THROW(Files::Touch((dir / "no/file").string()), engine::DirectoryNotFoundException);
    dir.Write("plain", "x");
    EXPECT_THROW(Files::CreateDirectories((dir / "plain/sub").string()), engine::IOException);
}

TEST(Files, ReadAllTextDropsTheByteOrderMark) {
    testsupport::TempDir dir;
    dir.Write("bom.txt", "\xEF\xBB\xBFhi");
    EXPECT_EQ(Files::ReadAllText((dir / "bom.txt").string()), "hi");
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
    EXPECT_FALSE(Files::DeleteFile((dir / "a/f.txt").string()));
    Files::DeleteTree((dir / "a").string());
    EXPECT_FALSE(Files::Exists((dir / "a").string()));
    Files::DeleteTree((dir / "a").string());  // missing: nothing happens
    EXPECT_THROW(Files::ListFiles((dir / "a").string()), engine::IOException);
}

TEST(Files, SafeRelativeNamesAndJoin) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {{"a.txt", true},        {"gm/Config", true}, {"..a", true},        {"a/..b/c", true}, {"", false},
                 {"/etc/passwd", false}, {"..", false},       {"a/../../b", false}, {"a/..", false},   {"a\\b", false}};
    for (const auto& c : cases) EXPECT_EQ(Files::IsSafeRelativePath(c.name), c.safe) << c.name;
    EXPECT_FALSE(Files::IsSafeRelativePath(std::string("a\0b", 3)));
    EXPECT_EQ(Files::Join("/x/", "/y"), "/x/y");
    EXPECT_EQ(Files::Join("/x", "y"), "/x/y");
    EXPECT_EQ(Files::Join("", "y"), "y");
}

}  // namespace
