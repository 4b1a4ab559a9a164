/*
 * Packs small bundles in memory and checks that they open alike from a path, from bytes and
 * through an asynchronous request, and that broken input yields a null bundle. SampleBundle makes
 * the bytes and ExpectSample is the shared check on the result. The tests of open bundles read
 * state shared by the whole process, so they begin from a recorded count or an emptied list. The
 * manifest tests send a dependency graph through JSON and walk it, and the last test reads an
 * asset one byte too large.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

using engine::AssetBundle;
using engine::AssetBundleCreateRequest;
using engine::AssetBundleManifest;
using engine::AssetBundleWriter;

namespace {

std::vector<uint8_t> SampleBundle() {
    AssetBundleWriter w("ui/login.ab");
    // Names are later expected in the order of these Add calls.
    w.Add("panel", "Prefab", 1, R"({"root":"panel"})");
    // The explicit length of 4 is needed because the content starts with a zero byte, at which a
    // plain C string would end.
    w.Add("icon", "Sprite", 213, std::string("\x00\x01\x02\xff", 4));
    return w.Build();
}

void ExpectSample(const std::shared_ptr<AssetBundle>& b) {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "ui/login.ab");
    EXPECT_EQ(b->GetAllAssetNames(), (std::vector<std::string>{"panel", "icon"}));
    ASSERT_TRUE(b->Find("icon"));
    EXPECT_EQ(b->Find("icon")->kind, "Sprite");
    EXPECT_EQ(b->Find("icon")->classId, 213);
    EXPECT_EQ(b->ReadAssetText("panel"), R"({"root":"panel"})");
    EXPECT_EQ(b->ReadAssetBytes("icon"), (std::vector<uint8_t>{0, 1, 2, 0xff}));
    EXPECT_FALSE(b->ReadAssetBytes("missing"));
}

}  // namespace

TEST(BundleContainer, OpensTheSameFromFileMemoryAndAsynchronously) {
    testsupport::TempDir dir;
    auto bytes = SampleBundle();
    const std::string path = (dir / "login.ab").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loads below read it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    ExpectSample(AssetBundle::LoadFromFile(path));
    ExpectSample(AssetBundle::LoadFromMemory(bytes));
    auto fromFile = AssetBundleCreateRequest::FromFile(path);
    auto fromMemory = AssetBundleCreateRequest::FromMemory(bytes);
    // Taken without polling isDone first, so assetBundle must itself wait for the open to finish.
    ExpectSample(fromFile->assetBundle());
    ExpectSample(fromMemory->assetBundle());
    EXPECT_TRUE(fromFile->isDone());
    EXPECT_FLOAT_EQ(fromMemory->progress(), 1.0f);
}

TEST(BundleContainer, PackingIsReproducible) { EXPECT_EQ(SampleBundle(), SampleBundle()); }

TEST(BundleContainer, UnloadClosesAndIsCounted) {
    // Compared with a starting count rather than zero, since other code in the process may hold
    // bundles open.
    const int before = AssetBundle::OpenCount();
    auto b = AssetBundle::LoadFromMemory(SampleBundle());
    ASSERT_TRUE(b);
    EXPECT_EQ(AssetBundle::OpenCount(), before + 1);
    b->Unload();
    // The second call must change nothing: counting it again would leave the total at before - 1.
    b->Unload();
    EXPECT_FALSE(b->isLoaded());
    EXPECT_FALSE(b->ReadAssetText("panel"));
    EXPECT_EQ(AssetBundle::OpenCount(), before);
    { auto dropped = AssetBundle::LoadFromMemory(SampleBundle()); }
    // Dropping the last shared_ptr without calling Unload has to lower the count too.
    EXPECT_EQ(AssetBundle::OpenCount(), before);
}

TEST(BundleContainer, TheOpenBundlesAreListedInOpeningOrderAndCloseAllAtOnce) {
    // Closes whatever is still open, so that the exact list expected below can hold.
    AssetBundle::UnloadAllAssetBundles();
    auto first = AssetBundle::LoadFromMemory(SampleBundle());
    auto second = AssetBundle::LoadFromMemory(SampleBundle());
    auto closed = AssetBundle::LoadFromMemory(SampleBundle());
    { auto dropped = AssetBundle::LoadFromMemory(SampleBundle()); }
    closed->Unload();
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), (std::vector<std::shared_ptr<AssetBundle>>{first, second}))
        << "neither a closed bundle nor one nobody holds";
    AssetBundle::UnloadAllAssetBundles();
    EXPECT_FALSE(first->isLoaded());
    EXPECT_FALSE(second->isLoaded());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    auto later = AssetBundle::LoadFromMemory(SampleBundle());
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u) << "a bundle opened afterwards is open";
}

TEST(BundleContainer, BadInputGivesNullWithAnErrorLog) {
    testsupport::TempDir dir;
    engine::ScopedLogCapture cap;
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir / "absent.ab").string()));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "absent.ab"));

    auto garbage = SampleBundle();
    for (auto& c : garbage) c ^= 0x5a;  // what a wrong scramble key leaves
    EXPECT_FALSE(AssetBundle::LoadFromMemory(garbage));
    // The request is dereferenced at once, so even for empty input it must exist; the failure
    // shows only in its bundle.
    EXPECT_FALSE(AssetBundleCreateRequest::FromMemory({})->assetBundle());
}

TEST(BundleContainer, ManyAsynchronousOpensAllFinish) {
    auto bytes = SampleBundle();
    std::vector<std::shared_ptr<AssetBundleCreateRequest>> requests;
    // All 64 requests are started and held before the first is waited for, which lets the opens
    // overlap.
    for (int i = 0; i < 64; ++i) requests.push_back(AssetBundleCreateRequest::FromMemory(bytes));
    for (auto& r : requests) EXPECT_TRUE(r->assetBundle());
}

TEST(BundleManifest, RoundTripAndDependencies) {
    AssetBundleManifest m;
    m.AddBundle("a.ab", {"b.ab", "c.ab"});
    m.AddBundle("b.ab", {"d.ab"});
    m.AddBundle("c.ab", {"d.ab", "a.ab"});  // a cycle back to a
    m.AddBundle("d.ab", {});
    m.AddBundle("tex.ab.hd", {});
    auto back = AssetBundleManifest::FromJson(m.ToJson());
    EXPECT_EQ(back->GetAllAssetBundles(), (std::vector<std::string>{"a.ab", "b.ab", "c.ab", "d.ab", "tex.ab.hd"}));
    EXPECT_EQ(back->GetDirectDependencies("a.ab"), (std::vector<std::string>{"b.ab", "c.ab"}));
    // Depth first, each name once and without the start: b.ab, then d.ab through it, then c.ab,
    // whose d.ab is already listed and whose a.ab is the start.
    EXPECT_EQ(back->GetAllDependencies("a.ab"), (std::vector<std::string>{"b.ab", "d.ab", "c.ab"}));
    EXPECT_EQ(back->GetAllDependencies("c.ab"), (std::vector<std::string>{"d.ab", "a.ab", "b.ab"}));
    EXPECT_TRUE(back->GetAllDependencies("unknown.ab").empty());
}

TEST(BundleManifest, RejectsTextThatIsNotAManifest) {
    for (const char* text :
         {"", "{", "[]", R"({"bundles":[]})", R"({"format":"yarv-bundle-manifest"})",
          R"({"format":["a"],"bundles":[]})", R"({"format":"yarv-bundle-manifest","bundles":[{"dependencies":[]}]})",
          R"({"format":"yarv-bundle-manifest","bundles":[{"name":"a","dependencies":[1]}]})"}) {
        EXPECT_THROW(AssetBundleManifest::FromJson(text), engine::FormatException) << text;
    }
}

// A few hundred kilobytes of download that inflate past the bound are refused with one line naming the
// bundle, the asset and the bound; the bundle's other assets still read.
TEST(BundleContainer, AnAssetInflatingPastTheBoundIsRefusedWithOneLine) {
    AssetBundleWriter w("story/chapter1.ab");
    w.Add("huge", "TextAsset", 49, std::string(AssetBundle::kMaxAssetBytes + 1, ' '));
    w.Add("small", "TextAsset", 49, "fine");
    const std::vector<uint8_t> packed = w.Build();
    // Under 1 MiB packed, so only the inflated size can be what gets the asset refused.
    ASSERT_LT(packed.size(), size_t(1) << 20);
    auto b = AssetBundle::LoadFromMemory(packed);
    ASSERT_TRUE(b);
    // Capturing starts after the open, so the single error counted below comes from the read.
    engine::ScopedLogCapture cap;
    EXPECT_FALSE(b->ReadAssetBytes("huge"));
    const auto errors = cap->Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The bound is 64 * 1024 * 1024 = 67108864 bytes, and the asset is one byte longer.
    for (const char* part : {"story/chapter1.ab", "\"huge\"", "67108865", "67108864"})
        EXPECT_NE(errors[0].find(part), std::string::npos) << part << " in: " << errors[0];
    EXPECT_EQ(b->ReadAssetText("small"), "fine");
}
