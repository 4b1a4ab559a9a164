/*
 * Runs the packer on source folders and reads its output back through the same parsers and bundle
 * loader that the rest of the code offers. The first test checks a complete server layout, the
 * second compares hashes across layouts and source versions, and the third feeds in broken pack
 * descriptions. Each run writes below Android/ in a temporary folder of its own, so results can be
 * compared side by side.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "assets/bundle/FileRecords.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/io/Files.h"
#include "tests/support/TempDir.h"
#include "tools/packer/Packer.h"

using namespace YarvGame::AssetBundleModule;
namespace fs = std::filesystem;

namespace {

// YARV_PACK_SOURCES is a macro that the build must define as a string, the folder holding the
// source versions.
std::string Source(const std::string& v) { return std::string(YARV_PACK_SOURCES) + "/" + v; }

// The keys keep their defaults; a test that wants scrambled files or names sets them on the
// result.
tools::PackOptions Options(const std::string& source, const testsupport::TempDir& out, const std::string& layout) {
    tools::PackOptions o;
    o.source = source;
    o.out = out.str();
    o.layout = layout;
    return o;
}

}  // namespace

TEST(Packer, ServerLayoutListsEveryFileWithItsDigest) {
    testsupport::TempDir out;
    tools::Pack(Options(Source("v1"), out, "server"));
    const std::string dir = out.str() + "/Android/";
    auto list = ParseFileList(engine::Files::ReadAllText(dir + "FileList.json"));
    std::vector<std::string> names;
    for (const auto& [n, m] : list) names.push_back(n);
    // The order matters as well as the names. The hero texture appears as two files, one per
    // variant, and the manifest is listed, but FileList.json and client_version are not.
    EXPECT_EQ(names, (std::vector<std::string>{"common/font.ab", "ui/login.ab", "tex/hero.ab.hd", "tex/hero.ab.sd",
                                               "scene/world.ab", "AssetBundleManifest.json"}));
    for (const auto& [n, m] : list) {
        const std::string bytes = engine::Files::ReadAllBytes(dir + n);
        // The digest and size describe the file as written to disk, not the assets inside it.
        EXPECT_EQ(TextOf(m.MD5), Md5Hex(bytes)) << n;
        EXPECT_EQ(m.size, static_cast<int64_t>(bytes.size())) << n;
    }
    EXPECT_EQ(list["scene/world.ab"].downloadLevel, 2);
    auto manifest = engine::AssetBundleManifest::FromJson(engine::Files::ReadAllText(dir + "AssetBundleManifest.json"));
    // The list covers the dependencies of dependencies too, and for the texture it names the hd
    // variant alone.
    EXPECT_EQ(manifest->GetAllDependencies("scene/world.ab"),
              (std::vector<std::string>{"ui/login.ab", "common/font.ab", "tex/hero.ab.hd"}));
    auto bundle = engine::AssetBundle::LoadFromFile(dir + "ui/login.ab");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->Find("panel")->kind, "Prefab");
    EXPECT_EQ(engine::Files::ReadAllText(dir + "client_version"), "1.2.3");
    // With the server layout and no name key, files keep their names and no dictionary is written.
    EXPECT_FALSE(fs::exists(dir + "ABDESNameDict.json"));
}

TEST(Packer, ContentHashFollowsTheAssetsNotTheLayout) {
    testsupport::TempDir a, b, c;
    tools::Pack(Options(Source("v1"), a, "server"));
    auto keyed = Options(Source("v1"), b, "package");
    keyed.xorKey = 263;
    keyed.nameKey = "k";
    tools::Pack(keyed);
    tools::Pack(Options(Source("v2"), c, "server"));
    auto la = ParseFileList(engine::Files::ReadAllText(a.str() + "/Android/FileList.json"));
    auto lb = ParseFileList(engine::Files::ReadAllText(b.str() + "/Android/FileList.json"));
    auto lc = ParseFileList(engine::Files::ReadAllText(c.str() + "/Android/FileList.json"));
    // Both runs pack the same assets, so this hash agrees although one output is scrambled; the
    // MD5 covers the written bytes and differs.
    EXPECT_EQ(TextOf(la["common/font.ab"].assetsHash), TextOf(lb["common/font.ab"].assetsHash));
    EXPECT_NE(TextOf(la["common/font.ab"].MD5), TextOf(lb["common/font.ab"].MD5)) << "the scrambled file differs";
    // Between v1 and v2 the font bundle keeps its assets and its hash, while the login bundle
    // changes.
    EXPECT_EQ(TextOf(la["common/font.ab"].assetsHash), TextOf(lc["common/font.ab"].assetsHash));
    EXPECT_NE(TextOf(la["ui/login.ab"].assetsHash), TextOf(lc["ui/login.ab"].assetsHash));
    EXPECT_NE(TextOf(la["ui/login.ab"].assetsHash), TextOf(la["ui/login.ab"].MD5));

    auto names = ParseNameDict(engine::Files::ReadAllText(b.str() + "/Android/ABDESNameDict.json"));
    ASSERT_TRUE(names.count("ui/login.ab"));
    // The dictionary leads from the plain bundle name to the file name on disk.
    auto bytes = engine::Files::ReadAllBytes(b.str() + "/Android/" + names["ui/login.ab"]);
    std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    EXPECT_FALSE(engine::AssetBundle::LoadFromMemory(raw));
    // The key 263 is 256 + 7, so its low byte is 7. Applying XOR with 7 to each byte a second time
    // restores the bundle, which then loads.
    for (auto& x : raw) x ^= 7;
    EXPECT_TRUE(engine::AssetBundle::LoadFromMemory(raw));
}

TEST(Packer, RefusesBadPacks) {
    struct Case {
        const char* pack;
        const char* message;
    };
    // Each description breaks one rule and is paired with a part of the expected message. The last
    // one is JSON cut off in the middle, where the error has to name the file.
    const std::vector<Case> cases = {
        {R"({"bundles":[{"name":"a","dependencies":["b"]}]})", "unknown dependency"},
        {R"({"bundles":[{"name":"a","assets":[{"file":"../secret"}]}]})", "outside the source"},
        {R"({"bundles":[{"name":"a"},{"name":"a"}]})", "listed twice"},
        {R"({"bundles":[{"name":"../a"}]})", "cannot be a file name"},
        {R"({"bundles":[{"name":"a","assets":[{"file":"missing.txt"}]}]})", "cannot read"},
        {R"({"bundles":)", "pack.json"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir src, out;
        src.Write("pack.json", c.pack);
        try {
            tools::Pack(Options(src.str(), out, "server"));
            // Reached only when Pack did not throw, which means the bad description was accepted.
            ADD_FAILURE() << c.pack;
        } catch (const std::runtime_error& ex) {
            EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
        }
    }
}
