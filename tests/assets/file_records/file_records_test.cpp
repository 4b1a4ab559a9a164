// Reading and writing the file-set records, and the server-list merge over lists whose order differs from
// the dictionary's.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <simdjson.h>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleManager.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "tests/support/TempDir.h"

using namespace YarvGame::AssetBundleModule;

namespace {

std::string Opt(const NullableText& t) { return t ? "\"" + t.str() + "\"" : "null"; }

std::string Describe(const AssetBundleFileInfo& r) {
    return Opt(r.assetBundleName) + Opt(r.internalName) + std::to_string(r.downloadLevel) + Opt(r.localHash) +
           Opt(r.downloadMD5) + Opt(r.downloadHash) + std::to_string(r.size) + std::to_string(r.abbLevel) +
           std::to_string(r.inAppAssetMark);
}

std::string Describe(const AssetBundleMD5& m) {
    return Opt(m.name) + std::to_string(m.size) + Opt(m.assetsHash) + Opt(m.MD5) + std::to_string(m.downloadLevel) +
           std::to_string(m.abbLevel);
}

}  // namespace

// Names and texts that need escapes, null and empty texts and extreme numbers come back as written.
TEST(FileRecordsJson, DictionariesRoundTrip) {
    FileInfoDict dict;
    const std::vector<std::string> names = {"plain/a.ab",
                                            "quote\"d.ab",
                                            "back\\slash.ab",
                                            "中文/资源.ab",
                                            "tab\tand\nnewline.ab",
                                            "",
                                            "\x01"
                                            "ctl.ab"};
    int i = 0;
    for (const auto& n : names) {
        AssetBundleFileInfo r;
        r.assetBundleName = n;
        r.internalName = i % 2 ? std::optional<std::string>() : std::optional<std::string>("内部\\" + n);
        r.downloadLevel = i == 3 ? INT32_MIN : i;
        r.localHash = i % 3 ? std::string() : Md5Hex(n);
        r.downloadMD5 = i == 2 ? std::optional<std::string>() : std::optional<std::string>("\"" + n + "\"");
        r.downloadHash = Md5Hex(n + "x");
        r.size = i == 4 ? INT64_MAX : (i == 5 ? INT64_MIN : 1000 + i);
        r.abbLevel = INT32_MAX - i;
        r.inAppAssetMark = i % 2;
        dict[n] = r;
        ++i;
    }
    const FileInfoDict back = ParseFileInfoDict(WriteFileInfoDict(dict));
    ASSERT_EQ(back.size(), dict.size());
    auto it = back.begin();
    for (const auto& [name, r] : dict) {
        EXPECT_EQ(it->first, name);
        EXPECT_EQ(Describe(it->second), Describe(r)) << name;
        ++it;
    }

    FileListDict list;
    for (const auto& n : names) {
        AssetBundleMD5 m;
        if (n.size() % 2) m.name = n;
        m.size = static_cast<int64_t>(n.size());
        m.assetsHash = n.empty() ? std::optional<std::string>() : std::optional<std::string>(n + "\\h");
        m.MD5 = Md5Hex(n);
        m.downloadLevel = static_cast<int32_t>(n.size() % 3);
        list[n] = m;
    }
    const FileListDict listBack = ParseFileList(WriteFileList(list));
    ASSERT_EQ(listBack.size(), list.size());
    for (const auto& [name, m] : list) EXPECT_EQ(Describe(listBack.at(name)), Describe(m)) << name;
}

// Hand-written files: the reader takes what any JSON writer may produce, not just our own layout.
TEST(FileRecordsJson, ListsAsOtherWritersWriteThem) {
    struct Case {
        const char* json;
        const char* name;
        std::string expected;  // Describe() of the entry
    };
    const std::vector<Case> cases = {
        // Members missing: texts keep their defaults (the name null, the hashes empty).
        {R"({"a.ab": {}})", "a.ab", Describe(AssetBundleMD5{})},
        {R"({"a.ab": null})", "a.ab", Describe(AssetBundleMD5{})},
        // Members out of order, spaced out, with unknown members of every kind in between.
        {R"({ "a.ab" : { "x": {"MD5": "no"}, "MD5" : "m" , "y": [1, "s"], "size" : 7 ,
             "assetsHash":"h"  , "name" :null, "z": true, "downloadLevel": 2 , "abbLevel": -3 } })",
         "a.ab", "null7\"h\"\"m\"2-3"},
        // Keys and texts written with escapes.
        {R"({"\u0061.ab": {"\u0073ize": 5, "MD\u0035": "x\"y", "assetsHash": "\u4e2d\\", "name": "\/n"}})", "a.ab",
         "\"/n\"5\"中\\\"\"x\"y\"00"},
        // A name listed twice: the later entry wins whole.
        {R"({"a.ab": {"size": 1, "MD5": "old"}, "b.ab": {}, "a.ab": {"size": 2}})", "a.ab", "null2\"\"\"\"00"},
        // Whole numbers written with a fraction or exponent.
        {R"({"a.ab": {"size": 2.0E2, "downloadLevel": -0.0}})", "a.ab", "null200\"\"\"\"00"},
    };
    for (const auto& c : cases) {
        FileListDict list;
        ASSERT_NO_THROW(list = ParseFileList(c.json)) << c.json;
        ASSERT_TRUE(list.count(c.name)) << c.json;
        EXPECT_EQ(Describe(list.at(c.name)), c.expected) << c.json;
    }
    // The later duplicate keeps the first one's place.
    auto dup = ParseFileList(R"({"a.ab": {"size": 1}, "b.ab": {}, "a.ab": {"size": 2}})");
    ASSERT_EQ(dup.size(), 2u);
    EXPECT_EQ(dup.begin()->first, "a.ab");

    for (const char* bad : {R"({"a.ab": {"MD5": 5}})", R"({"a.ab": {"MD5": nul}})", R"({"a.ab": {"MD5": nulls}})",
                            R"({"a.ab": {"MD5": ["x"]}})", R"({"a.ab": {"size": "5"}})", R"({"a.ab": {"size": null}})",
                            R"({"a.ab": {"size": tru}})", R"({"a.ab": [1]})", R"({"a.ab": "x"})", R"({"a.ab": 1})",
                            R"({"a.ab": {"MD5": "x)", R"({"a.ab": {"size": 1})", R"([])", R"(null)", R"("x")",
                            R"({"a.ab": {"MD5": "bad \q escape"}})"}) {
        EXPECT_THROW(ParseFileList(bad), std::runtime_error) << bad;
    }
}

TEST(FileRecordsJson, ViewsSeeWhatTheRecordsGet) {
    const std::string json =
        R"({"a.ab": {"name": "a.ab", "size": 3, "assetsHash": null, "MD5": "m\"5", "downloadLevel": 1},
            "b\u002eab": {"abbLevel": 4}, "c.ab": null})";
    const FileListDict parsed = ParseFileList(json);
    const simdjson::padded_string padded(json);
    std::vector<std::string> seen;
    ForEachFileListEntryView(padded, [&](std::string_view name, const FileListEntryView& v) {
        const AssetBundleMD5& m = parsed.at(std::string(name));
        EXPECT_EQ(v.name.null, !m.name) << name;
        EXPECT_EQ(v.name.text, TextOf(m.name)) << name;
        EXPECT_EQ(v.assetsHash.null, !m.assetsHash) << name;
        EXPECT_EQ(v.assetsHash.text, TextOf(m.assetsHash)) << name;
        EXPECT_EQ(v.MD5.null, !m.MD5) << name;
        EXPECT_EQ(v.MD5.text, TextOf(m.MD5)) << name;
        EXPECT_EQ(v.size, m.size);
        EXPECT_EQ(v.downloadLevel, m.downloadLevel);
        EXPECT_EQ(v.abbLevel, m.abbLevel);
        seen.emplace_back(name);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a.ab", "b.ab", "c.ab"}));
    std::vector<std::string> moved;
    ForEachFileListEntry(padded, [&](std::string_view name, AssetBundleMD5& m) {
        EXPECT_EQ(Describe(m), Describe(parsed.at(std::string(name))));
        moved.emplace_back(name);
    });
    EXPECT_EQ(moved, seen);
}

// The merge over a server list in another order than the dictionary, with a name listed twice, a new
// bundle listed twice and an unsafe name, gives what a merge by name gives.
class FileListMerge : public ::testing::Test {
protected:
    void SetUp() override {
        AssetBundleManager::DestroyForTests();
        engine::World::Reset();
        engine::PlatformInfo info;
        info.streamingAssetsPath = (data_ / "pkg").string();
        info.packagePath = info.streamingAssetsPath;
        info.persistentDataPath = (data_ / "data").string();
        engine::Platform::Set(info);
        AssetBundleFileManager::ResetPathsForTests();
        engine::PlayerPrefs::Open((data_ / "prefs.json").string());
        auto config = std::make_shared<AssetBundleConfig>();
        locator_ = std::make_shared<YarvGame::ZQAssetBundleLocator>();
        locator_->SetConfig(config);
        Locator::SetInst(locator_);
    }
    void TearDown() override {
        AssetBundleManager::DestroyForTests();
        engine::World::Reset();
        engine::PlayerPrefs::Close();
        engine::Platform::Reset();
    }
    FileInfoDict Merge(const FileInfoDict& local, const std::vector<std::pair<std::string, AssetBundleMD5>>& server) {
        // Written by hand so the list can name a bundle twice.
        std::string list = "{";
        for (size_t i = 0; i < server.size(); ++i) {
            FileListDict one;
            one[server[i].first] = server[i].second;
            std::string text = WriteFileList(one);
            list += (i ? "," : "") + text.substr(1, text.size() - 2);
        }
        list += "}";
        return Merge(local, list);
    }
    // The merge as the update machine runs it, over the list's text as the server sent it.
    FileInfoDict Merge(const FileInfoDict& local, const std::string& list) {
        const std::string folder = AssetBundleFileManager::DPath_Url();
        engine::Files::AtomicWrite(folder + std::string(AssetBundleDefine::LocalFileDict), WriteFileInfoDict(local));
        engine::Files::AtomicWrite(folder + std::string(AssetBundleDefine::DownloadFileList), list);
        auto& fm = AssetBundleManager::fileManager();
        fm.InitFileInfoDict();
        fm.nowStep = ABFileManagerInitStep::End;
        fm.nowState = ABFileManagerInitStepState::Start;
        fm.OnUpdate();
        return *fm.fileInfoDict;
    }
    testsupport::TempDir data_{"yarv-file-records"};
    std::shared_ptr<YarvGame::ZQAssetBundleLocator> locator_;
};

TEST_F(FileListMerge, ServerOrderDoesNotMatter) {
    FileInfoDict local;
    for (int i = 0; i < 12; ++i) {
        AssetBundleFileInfo r;
        const std::string n = "b" + std::to_string(i) + ".ab";
        r.assetBundleName = n;
        r.internalName = n;
        r.localHash = "h" + std::to_string(i);
        r.downloadHash = "stale";
        r.downloadMD5 = std::string(40, 'o');  // a buffer the server's text may reuse
        local[n] = r;
    }
    auto entry = [](const std::string& hash, int level, const char* md5) {
        AssetBundleMD5 m;
        m.assetsHash = hash;
        m.MD5 = md5;
        m.downloadLevel = level;
        m.size = level * 10;
        return m;
    };
    std::vector<std::pair<std::string, AssetBundleMD5>> server;
    for (int i : {0, 1, 2, 7, 8, 3, 11, 10, 4})  // in order, jumps ahead, back and reversed
        server.push_back({"b" + std::to_string(i) + ".ab", entry(i % 2 ? "new" : "h" + std::to_string(i), i % 3, "m")});
    server.push_back({"n1.ab", entry("x", 1, "first")});
    server.push_back({"b2.ab", entry("h2", 2, "later")});  // listed twice: the later entry wins
    server.push_back({"../escape.ab", entry("x", 1, "m")});
    server.push_back({"n1.ab", entry("y", 2, "second")});
    server.push_back({"b5.ab", entry("h5", 0, "m")});
    AssetBundleMD5 nulls = entry("h6", 1, "m");
    nulls.MD5.reset();
    server.push_back({"b6.ab", nulls});

    const FileInfoDict merged = Merge(local, server);

    // What a merge by name gives: the later entry of a name wins, unsafe names are left out.
    FileInfoDict expected = local;
    for (const auto& [name, m] : server) {
        if (name.find("..") != std::string::npos) continue;
        auto it = expected.find(name);
        if (it == expected.end()) {
            AssetBundleFileInfo fresh;
            fresh.assetBundleName = name;
            fresh.internalName = name;
            fresh.localHash = std::string();
            fresh.inAppAssetMark = 1;
            it = expected.insert({name, fresh}).first;
        }
        auto& r = it.value();
        r.downloadMD5 = m.MD5;
        r.downloadHash = m.assetsHash;
        r.downloadLevel = m.downloadLevel;
        r.size = m.size;
        if (TextOf(r.downloadHash) != TextOf(r.localHash)) {
            r.abbLevel = 0;
            r.inAppAssetMark = 1;
        }
    }
    ASSERT_EQ(merged.size(), expected.size());
    auto it = merged.begin();
    for (const auto& [name, r] : expected) {
        EXPECT_EQ(it->first, name);
        EXPECT_EQ(Describe(it->second), Describe(r)) << name;
        ++it;
    }
    EXPECT_EQ(TextOf(merged.at("b2.ab").downloadMD5), "later");
    EXPECT_EQ(TextOf(merged.at("n1.ab").downloadHash), "y");
    EXPECT_FALSE(merged.at("b6.ab").downloadMD5.has_value());
    EXPECT_EQ(TextOf(merged.at("b9.ab").downloadHash), "stale");  // not listed: untouched
    EXPECT_FALSE(merged.count("../escape.ab"));
}

// A list the server garbled is the list's failure: nothing of it is merged, not even its good entries,
// and the machine pauses for a new download instead of going on with what it could read.
TEST_F(FileListMerge, BrokenListsChangeNothing) {
    FileInfoDict local;
    AssetBundleFileInfo r;
    r.assetBundleName = "a.ab";
    r.internalName = "a.ab";
    r.localHash = "h";
    r.downloadHash = "h";
    r.downloadMD5 = "m";
    local["a.ab"] = r;
    const std::string good = R"("a.ab": {"size": 1, "assetsHash": "new", "MD5": "m2"})";
    const std::vector<std::pair<const char*, std::string>> cases = {
        // a garbled member the reader does not take, and a brace too many that ends the list early
        {"brace too many", "{" + good + R"(, "b.ab": {"name": "b.ab" "size": 2}}, "c.ab": {"size": 3}})"},
        {"text after the end", "{" + good + "} {}"},
        {"second document", "{" + good + "}{" + good + "}"},
        {"skipped member missing a comma", "{" + good + R"(, "b.ab": {"extra": [1 2], "size": 2}})"},
        {"skipped member with a hole", "{" + good + R"(, "b.ab": {"extra": [1,,2]}})"},
        {"skipped member truncated word", "{" + good + R"(, "b.ab": {"extra": tru}})"},
        {"skipped member bad escape", "{" + good + R"(, "b.ab": {"extra": "\q"}})"},
        {"skipped member wrong bracket", "{" + good + R"(, "b.ab": {"extra": {"k": 1]}})"},
        {"skipped name not a text", "{" + good + R"(, "b.ab": {"name": nul, "size": 2}})"},
        {"entry not an object", "{" + good + R"(, "b.ab": [1]})"},
        {"number in a text member", "{" + good + R"(, "b.ab": {"MD5": 5}})"},
        {"not an object", "[" + good + "]"},
    };
    auto& fm = AssetBundleManager::fileManager();
    for (const auto& [what, list] : cases) {
        const FileInfoDict merged = Merge(local, list);
        EXPECT_EQ(fm.nowState, ABFileManagerInitStepState::Pause) << what;
        EXPECT_FALSE(fm.configUpdateEnd) << what;
        ASSERT_EQ(merged.size(), 1u) << what;
        EXPECT_EQ(Describe(merged.at("a.ab")), Describe(r)) << what;
        EXPECT_FALSE(engine::Files::Exists(AssetBundleFileManager::DPath_Url() +
                                           std::string(AssetBundleDefine::DownloadFileList)))
            << what;
        EXPECT_THROW(ParseFileList(list), std::runtime_error) << what;
    }
    // The same list without its faults merges whole.
    const FileInfoDict merged = Merge(
        local,
        "{" + good +
            R"(, "b.ab": {"name": "b.ab", "extra": [1, {"k": "\u00e9"}], "big": 123456789012345678901234567890, "size": 2}})");
    EXPECT_TRUE(fm.configUpdateEnd);
    EXPECT_EQ(TextOf(merged.at("a.ab").downloadHash), "new");
    EXPECT_EQ(merged.at("b.ab").size, 2);
}

// Members a list leaves out take the record defaults: empty texts, not a copy from nowhere.
TEST_F(FileListMerge, MissingTextMembersMergeAsEmpty) {
    const FileInfoDict merged = Merge({}, std::string(R"({"a.ab": {"size": 7}, "b.ab": {}, "c.ab": null})"));
    for (const char* name : {"a.ab", "b.ab", "c.ab"}) {
        const auto& r = merged.at(name);
        EXPECT_TRUE(r.downloadMD5.has_value()) << name;
        EXPECT_EQ(TextOf(r.downloadMD5), "") << name;
        EXPECT_TRUE(r.downloadHash.has_value()) << name;
        EXPECT_EQ(TextOf(r.downloadHash), "") << name;
    }
    EXPECT_EQ(merged.at("a.ab").size, 7);
}

// Record texts live inside the record up to a size and on the heap beyond it; every way between the two
// (including a text assigned from a view of itself) must keep the bytes and the null/empty distinction.
TEST(NullableTextStorage, KeepsTextAcrossInlineAndHeap) {
    const std::string shortText = "cf35d4b9784bc2634dac2f6d6c13cd11";  // an MD5, inline
    const std::string longText(NullableText::kInline + 25, 'x');
    const std::string exact(NullableText::kInline, 'e');
    struct Case {
        std::optional<std::string> first, second;
    };
    const std::vector<Case> cases = {
        {std::nullopt, shortText}, {shortText, longText},    {longText, shortText},      {longText, longText + "yz"},
        {exact, exact + "1"},      {longText, std::nullopt}, {std::string(), shortText}, {shortText, std::string()},
    };
    for (const auto& c : cases) {
        NullableText t;
        if (c.first) t = *c.first;
        EXPECT_EQ(t.optional(), c.first);
        if (c.second)
            t = *c.second;
        else
            t.reset();
        EXPECT_EQ(t.optional(), c.second);
        NullableText copy = t;
        NullableText moved = std::move(copy);
        EXPECT_EQ(moved.optional(), c.second);
        EXPECT_FALSE(copy.has_value());  // NOLINT: a moved-from text is null
        copy = moved;
        EXPECT_TRUE(copy == moved);
    }

    // Null and empty differ, as in the files ("null" against "").
    EXPECT_FALSE(NullableText() == NullableText(""));
    EXPECT_TRUE(NullableText("") == "");
    EXPECT_FALSE(NullableText() == "");
    EXPECT_EQ(TextOf(NullableText()), "");

    // A view of the text's own bytes, shorter or not, inline or on the heap.
    NullableText self = longText;
    self.assign(self.view().substr(3, 10));
    EXPECT_EQ(self.view(), longText.substr(3, 10));
    self = shortText;
    self.assign(self.view().substr(1));
    EXPECT_EQ(self.view(), shortText.substr(1));
    NullableText big = longText + "abc";
    big.assign(big.view().substr(2));
    EXPECT_EQ(big.view(), (longText + "abc").substr(2));
}
