/*
 * Runs the file services against a temporary folder: FileManager under the persistent data path
 * and YarvCacheManager under a download root inside the same folder. The fixture points both at
 * the folder before each test, then the tests ask for paths, write and read through the services,
 * and look at the disk directly to confirm the effect. Paths that would leave the root, missing
 * files and repeated deletions are covered as well.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "foundation/prefs/FileManager.h"
#include "foundation/prefs/YarvCacheManager.h"
#include "tests/support/TempDir.h"

using YarvGame::Resource::FileManager;

using YarvGame::Resource::YarvCacheManager;

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlatformInfo info;
        info.persistentDataPath = dir_.str();
        engine::Platform::Set(info);
        YarvCacheManager::SetRootPath((dir_ / "dl").string());
    }
    // Both settings are static and would otherwise outlive the test and keep naming a temporary
    // folder that is gone.
    void TearDown() override {
        engine::Platform::Reset();
        YarvCacheManager::SetRootPath("");
    }
    testsupport::TempDir dir_;
    // One shared instance serves each test; only the platform's data path changes between them.
    FileManager& fm = FileManager::Instance();
};

TEST_F(FileManagerTest, GetFilePathCreatesFolderAndEmptyFileOnce) {
    const std::string path = fm.GetFilePath("notes", "today");
    EXPECT_EQ(path, dir_.str() + "/notes/today.txt");
    EXPECT_EQ(dir_.Read("notes/today.txt"), "");
    fm.WriteContent(path, "kept");
    // Asking again for an existing file must not create it anew, which would wipe the text just
    // written.
    EXPECT_EQ(fm.GetFilePath("notes", "today"), path);
    EXPECT_EQ(dir_.Read("notes/today.txt"), "kept");
    // The extension is passed with its dot; GetFilePath without one uses .txt.
    EXPECT_EQ(fm.GetFilePathWithExt("notes", "cfg", ".json"), dir_.str() + "/notes/cfg.json");
    EXPECT_TRUE(engine::Files::FileExists(dir_.str() + "/notes/cfg.json"));
}

TEST_F(FileManagerTest, ContentDropsLineBreaksAndTheByteOrderMark) {
    dir_.Write("t/two.txt",
               "\xEF\xBB\xBF"
               "first line\r\nsecond\rthird\n");
    // Line breaks of all three kinds vanish without a space in their place, so "first line" and
    // "second" run together. The three bytes of the UTF-8 mark are gone too.
    EXPECT_EQ(fm.GetContent(dir_.str() + "/t/two.txt"), "first linesecondthird");
    const std::string path = dir_.str() + "/t/out.txt";
    fm.WriteContent(path, "中文\n");
    // Only reading strips line breaks. Writing stores the text as given and adds no byte order
    // mark.
    EXPECT_EQ(dir_.Read("t/out.txt"), "中文\n");
    EXPECT_THROW(fm.GetContent(dir_.str() + "/t/missing.txt"), engine::FileNotFoundException);
    // WriteContent does not create folders; the path has to come from a call that did, or exist
    // already.
    EXPECT_THROW(fm.WriteContent(dir_.str() + "/nofolder/x.txt", "x"), engine::DirectoryNotFoundException);
}

TEST_F(FileManagerTest, ChildFoldersAndDeletion) {
    // A missing folder gives no value, while an existing folder without children gives an empty
    // list. Callers can tell the two apart.
    EXPECT_FALSE(fm.GetChildFolders("missing").has_value());
    fm.GetFolderPath("empty");
    EXPECT_EQ(fm.GetChildFolders("empty"), std::vector<std::string>{});
    fm.GetFilePath("tree/a", "f");
    fm.GetFilePath("tree/b/c", "g");
    fm.GetFilePath("tree", "top");
    auto children = *fm.GetChildFolders("tree");
    // The order of directory entries is not specified, so the names are sorted before comparing.
    // The file "top" and the deeper folder "c" do not appear: only direct child folders count.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{"a", "b"}));

    fm.DeleteFile("tree", "top");
    EXPECT_FALSE(engine::Files::Exists(dir_.str() + "/tree/top.txt"));
    fm.DeleteFile("tree", "top");  // missing: nothing happens
    fm.DeleteFolder("tree");
    EXPECT_FALSE(engine::Files::Exists(dir_.str() + "/tree"));
    fm.DeleteFolder("tree");
}

TEST_F(FileManagerTest, GmConfigFiles) {
    // The name carries its own extension here; folder and file are created on the way.
    EXPECT_EQ(fm.GetGmFilePath("tools.json"), dir_.str() + "/gm/Config/tools.json");
    EXPECT_TRUE(engine::Files::FileExists(dir_.str() + "/gm/Config/tools.json"));
}

TEST_F(FileManagerTest, NamesThatLeaveTheDataFolderAreRefused) {
    EXPECT_THROW(fm.GetFilePath("../outside", "x"), engine::ArgumentException);
    EXPECT_THROW(fm.GetFilePath("ok", "../../x"), engine::ArgumentException);
    EXPECT_THROW(fm.GetGmFilePath("/etc/passwd"), engine::ArgumentException);
    EXPECT_THROW(fm.DeleteFolder(".."), engine::ArgumentException);
    EXPECT_THROW(YarvCacheManager::GetFolderPath("../x"), engine::ArgumentException);
    // Throwing is not enough: the folder must not have been made next to the data folder before
    // the check took effect.
    EXPECT_FALSE(engine::Files::Exists((dir_.path().parent_path() / "outside").string()));
}

TEST_F(FileManagerTest, CacheManagerWorksUnderTheDownloadRoot) {
    EXPECT_EQ(YarvCacheManager::GetRootPath(), (dir_ / "dl").string() + "/");
    const std::string f = YarvCacheManager::GetFilePathWithFolderAndExt("imageCache", "pic");
    EXPECT_EQ(f, (dir_ / "dl/imageCache/pic.txt").string());
    // Takes the name as it stands, whereas the WithExt variants append .txt when no extension is
    // given.
    EXPECT_EQ(YarvCacheManager::GetFilePath("top.bin"), (dir_ / "dl/top.bin").string());
    EXPECT_EQ(YarvCacheManager::GetFilePathWithExt("n"), (dir_ / "dl/n.txt").string());
    YarvCacheManager::WriteContent(f, "a\nb");
    EXPECT_EQ(YarvCacheManager::GetContent(f), "ab");
    // The result holds bare folder names, not full paths.
    EXPECT_EQ(YarvCacheManager::GetChildFolders(""), std::vector<std::string>{"imageCache"});
    YarvCacheManager::DeleteFile(f);
    // Deleting a file that is already gone passes silently.
    YarvCacheManager::DeleteFile(f);
    EXPECT_FALSE(engine::Files::Exists(f));
    YarvCacheManager::DeleteFolder("imageCache");
    EXPECT_FALSE(engine::Files::Exists((dir_ / "dl/imageCache").string()));

    YarvCacheManager::SetRootPath("");
    EXPECT_THROW(YarvCacheManager::GetFolderPath("x"), engine::InvalidOperationException);
}

// Builds a tree with nested files, an empty folder and a link to a folder outside it, so that each
// kind of entry has to be removed on the way up. An absent path is accepted.
TEST_F(FileManagerTest, DeleteDirectoryRemovesTreesButNeverFollowsLinks) {
    YarvCacheManager::DeleteDirectory((dir_ / "absent").string());
    dir_.Write("keep/precious.txt", "p");
    dir_.Write("victim/a/b/c.txt", "1");
    dir_.Write("victim/d.txt", "2");
    std::filesystem::create_directories(dir_ / "victim/empty");
    std::filesystem::create_directory_symlink(dir_ / "keep", dir_ / "victim/a/link");
    YarvCacheManager::DeleteDirectory((dir_ / "victim").string());
    EXPECT_FALSE(engine::Files::Exists((dir_ / "victim").string()));
    // The link itself was removed as an entry. Had the deletion descended through it, this file
    // would be gone.
    EXPECT_EQ(dir_.Read("keep/precious.txt"), "p");
    std::filesystem::create_directories(dir_ / "bare");
    YarvCacheManager::DeleteDirectory((dir_ / "bare").string());
    EXPECT_FALSE(engine::Files::Exists((dir_ / "bare").string()));
}

}  // namespace
