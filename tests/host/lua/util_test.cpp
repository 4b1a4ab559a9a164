// The scripts' utility library: files, markers, conversions, versions, scene lookups.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioEvents.h"
#include "engine/core/World.h"
#include "engine/io/Application.h"
#include "engine/io/Files.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"
#include "foundation/shader/TypeRegistry.h"
#include "engine/io/Platform.h"
#include "engine/script/LuaState.h"
#include "host/lua/Util.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

namespace {

using LuaFramework::Util;

// Runs the utility functions against real files in a temporary directory and against a scene world
// that is reset around each test. The directory is also the platform's persistent data path, so a
// marker written through dir is the one IsDebugMode finds. Screen, debug configuration, platform
// and world are process-wide, which is why TearDown puts them back. Reachability and the type
// registry are not covered there, so the tests that change them reset them on their last line.
class UtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::PlatformInfo info;
        info.persistentDataPath = dir.str();
        engine::Platform::Set(info);
    }
    void TearDown() override {
        engine::Screen::Reset();
        YarvGame::DebugConfig::Reset();
        engine::Platform::Reset();
        engine::World::Reset();
    }
    // Built with the fixture object, before SetUp reads its path, and destroyed after TearDown;
    // googletest makes a new fixture object for each test.
    testsupport::TempDir dir{"yarv-util"};
};

// Neither a nor b exists at the first call, so the folders have to be created on the way. The
// second call then meets an existing file and must replace its whole content.
TEST_F(UtilTest, CreateFileMakesTheFolderAndReplacesAnOldFile) {
    const std::string file = (dir / "a/b/debug.json").string();
    Util::CreateFile(file, "first");
    EXPECT_EQ(engine::Files::ReadAllBytes(file), "first");
    // The explicit length matters: built from the literal alone, the string would stop at the zero
    // byte and hold just "sec". With 6 it covers s, e, c, zero, n, d, which shows that content is
    // written as bytes and not as C text.
    Util::CreateFile(file, std::string("sec\0nd", 6));
    EXPECT_EQ(engine::Files::ReadAllBytes(file), std::string("sec\0nd", 6));
    // Nothing left beside it from the replace.
    EXPECT_EQ(engine::Files::ListFiles((dir / "a/b").string()), std::vector<std::string>{"debug.json"});
}

// A C++ exception has to arrive in Lua as an ordinary error that pcall can catch, with the
// exception's kind readable in the message.
TEST_F(UtilTest, CreateFileThroughTheScriptsRaisesWhenTheFolderCannotBeMade) {
    dir.Write("blocker", "a file where a folder should be");
    engine::LuaState lua;
    lua.PublishClasses();
    const std::string base = dir.str();
    // The path is pasted into a single-quoted Lua literal, so it must not contain a quote or a
    // backslash.
    lua.DoString("ok = pcall(LuaFramework.Util.CreateFile, '" + base + "/x/y.txt', 'bytes')", "create");
    EXPECT_TRUE(lua.GetPath("ok").AsBool());
    EXPECT_EQ(dir.Read("x/y.txt"), "bytes");
    // "blocker" is a regular file, so no folder of that name can be made for y.txt. The call
    // raises, pcall returns false, and err holds the text.
    lua.DoString("ok, err = pcall(LuaFramework.Util.CreateFile, '" + base + "/blocker/y.txt', 'bytes')", "create");
    EXPECT_FALSE(lua.GetPath("ok").AsBool());
    EXPECT_NE(lua.GetPath("err").AsString().find("IOException"), std::string::npos) << lua.GetPath("err").AsString();
}

// Each call looks at the disk again, so the answer changes as soon as the marker appears or goes.
// The marker is written empty: its presence counts, not its content.
TEST_F(UtilTest, DebugModeFollowsTheMarkerFileWithoutARestart) {
    EXPECT_FALSE(Util::IsDebugMode(true));
    dir.Write("dm.tmp", "");
    EXPECT_TRUE(Util::IsDebugMode(true));
    // A build without developer switches ignores the marker.
    EXPECT_FALSE(Util::IsDebugMode(false));
    // Without an argument the build's own constant decides. This has to run while the marker still
    // exists, because without it the answer would be false in either build and the line would
    // prove nothing.
    EXPECT_EQ(Util::IsDebugMode(), YarvGame::kDeveloperSwitches);
    engine::Files::DeleteFile((dir / "dm.tmp").string());
    EXPECT_FALSE(Util::IsDebugMode(true));
}

// The steps build on each other: each one changes a single condition of the rule and keeps the
// rest, so their order matters.
TEST_F(UtilTest, LogViewerByConfigurationMarkerAndClockRule) {
    // Holding the clock in 2026 keeps the comparison with 2027 independent of the day the test
    // runs.
    testsupport::ScopedManualClock clock;  // 2026-01-01
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(Util::IsShowLogViewer(true));  // no configuration: the year counts as 2013
    // 2026 is before 2027 and there is no network, so the clock rule now shows the viewer.
    ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"show_log_view_year_before": 2027})")));
    EXPECT_TRUE(Util::IsShowLogViewer(true));
    EXPECT_FALSE(Util::IsShowLogViewer(false));  // the clock rule is a developer switch
    // The year still qualifies, but a reachable network switches the clock rule off.
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_FALSE(Util::IsShowLogViewer(true));
    // The flag alone is enough: the viewer shows although the network is up and developer switches
    // are off.
    ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"log_view_flag": true})")));
    EXPECT_TRUE(Util::IsShowLogViewer(false));
    // The configuration is dropped first, since its flag would hide whether the marker works by
    // itself.
    YarvGame::DebugConfig::Reset();
    dir.Write("dm.tmp", "");
    EXPECT_TRUE(Util::IsShowLogViewer(true));
    EXPECT_FALSE(Util::IsShowLogViewer(false));
    engine::Application::Reset();
}

// Script expressions and what they give, run in one state: conversions, texts, versions, bytes.
TEST_F(UtilTest, ScriptCasesGiveThePartsResults) {
    engine::LuaState lua;
    lua.PublishClasses();
    struct Case {
        const char* expr;
        const char* result;  // tostring of the value, or "error:<kind>"
    };
    // Halves go to the even neighbour: Int(2.5) gives 2, Int(3.5) gives 4. VersionCompare's last
    // argument limits the parts compared, so '1.9.9' and '2.0' with 1 compare only 1 and 2; parts
    // compare as numbers (10 is above 9), and a missing part sorts below 0. EncryptBuff XORs with
    // the key's low byte: 'A' is 0x41, and 1 makes it 0x40, '@'. So 256 changes nothing, and
    // 0x1234 followed by 0x34 restores the input. There, gsub makes the zero byte visible, and the
    // outer parentheses drop gsub's second result.
    const Case cases[] = {
        {"U.Float(0.125)", "0.11999999731779"},  // 0.12 as a 32-bit float
        {"U.Float(0.135)", "0.14000000059605"},
        {"U.Float('2.5')", "2.5"},
        {"U.Float('x')", "error:FormatException"},
        {"U.Int(2.5)", "2"},
        {"U.Int(3.5)", "4"},
        {"U.Int(' 42 ')", "42"},
        {"U.Int('4.2')", "error:FormatException"},
        {"U.Int(3e9)", "error:OverflowException"},
        {"U.Int({})", "error:InvalidCastException"},
        {"U.Long('9000000000')", "9000000000"},
        {"U.Uid('role_12_7')", "7"},
        {"U.Uid('plain')", "plain"},
        {"U.Uid('tail_')", ""},
        {"U.GetFileExtName('a.tar.gz')", "gz"},
        {"U.GetFileExtName('noext')", ""},
        {"U.GetFileExtName('dot.')", ""},
        {"U.ConvertSecondToFormatString('{0:HH:mm:ss}', 3661)", "01:01:01"},
        {"U.ConvertSecondToFormatString('{0:HH:mm:ss}', 86405)", "00:00:05"},
        {"U.ConvertSecondToFormatString('{{{0:mm}}} left', 125)", "{02} left"},
        {"U.ConvertSecondToFormatString('{0:HH}', -1)", "error:ArgumentOutOfRangeException"},
        {"U.ConvertSecondToFormatString('{1}', 1)", "error:FormatException"},
        {"U.VersionCompare('1.2.3', '1.2.3', 3)", "0"},
        {"U.VersionCompare('1.2', '1.2.0', 3)", "-1"},
        {"U.VersionCompare('1.2.0', '1.2', 3)", "1"},
        {"U.VersionCompare('1.2', '1.2', 3)", "0"},
        {"U.VersionCompare('1.10', '1.9', 2)", "1"},
        {"U.VersionCompare('1.9.9', '2.0', 1)", "-1"},
        {"U.VersionCompare('1.a', '1.2', 2)", "error:FormatException"},
        {"U.md5('')", "d41d8cd98f00b204e9800998ecf8427e"},
        {"U.md5('中文')", "a7bac2239fcdcb3a067903d8077c4a07"},
        {"U.EncryptBuff('', 7)", ""},
        {"U.EncryptBuff('abc', 256)", "abc"},
        {"U.EncryptBuff('abc', 0)", "abc"},
        {"(U.EncryptBuff(U.EncryptBuff('a\\0b', 0x1234), 0x34):gsub('%z', '|'))", "a|b"},
        {"U.EncryptBuff('A', 1)", "@"},
        {"U.IsAbsoluteHttpPath('https://x')", "true"},
        {"U.IsAbsoluteHttpPath('ftp://x')", "false"},
        {"U.CheckEnvironment()", "true"},
        {"U.CheckRuntimeFile()", "0"},
        {"U.GetRelativePath()", nullptr},  // filled in below
    };
    // For a failure, try keeps just the first word ending in "Exception", so a case depends on the
    // kind of error and not on its wording. An error without such a word is returned whole and
    // shows up in the mismatch.
    lua.DoString(R"lua(
        U = LuaFramework.Util
        function try(f)
            local ok, v = pcall(f)
            if ok then return tostring(v) end
            return "error:" .. (tostring(v):match("(%a+Exception)") or tostring(v))
        end
    )lua",
                 "try");
    for (const Case& c : cases) {
        // A null result marks a case whose expected text depends on the temporary directory; it is
        // checked after the loop.
        if (!c.result) continue;
        ASSERT_NO_THROW(lua.DoString(std::string("r = try(function() return ") + c.expr + " end)", "case")) << c.expr;
        EXPECT_EQ(lua.GetPath("r").AsString(), c.result) << c.expr;
    }
    lua.DoString("r = LuaFramework.Util.GetRelativePath()", "path");
    EXPECT_EQ(lua.GetPath("r").AsString(), "file:///" + dir.str() + "/duror/");
}

// The fixed seed makes the 200 draws the same on each run.
TEST_F(UtilTest, RandomStaysInItsRange) {
    engine::Random::InitState(7);
    for (int i = 0; i < 200; ++i) {
        int32_t n = Util::Random(3, 5);
        // The integer form leaves out its upper bound: Random(3, 5) gives 3 or 4. The float form
        // may return its upper bound, hence the LE check below.
        EXPECT_TRUE(n == 3 || n == 4) << n;
        float f = Util::Random(1.0f, 1.5f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 1.5f);
    }
    EXPECT_EQ(Util::Random(2.0f, 2.0f), 2.0f);
}

TEST_F(UtilTest, FilesInAFolderAreDeletedSubfoldersStay) {
    dir.Write("cache/a.bin", "a");
    dir.Write("cache/b.txt", "b");
    dir.Write("cache/sub/c.txt", "c");
    Util::CheckAndDeleteAllFilesInDir((dir / "cache").string());
    // ListFiles reports files and not folders, so the list is empty although sub is still there.
    EXPECT_TRUE(engine::Files::ListFiles((dir / "cache").string()).empty());
    EXPECT_EQ(dir.Read("cache/sub/c.txt"), "c");
    Util::CheckAndDeleteAllFilesInDir((dir / "missing").string());  // nothing to do
    EXPECT_EQ(Util::GetFileText((dir / "cache/sub/c.txt").string()), "c");
    // Clearing a missing folder passes quietly, but reading a missing file throws.
    EXPECT_THROW(Util::GetFileText((dir / "nope").string()), engine::FileNotFoundException);
}

TEST_F(UtilTest, NetworkKindsFromTheReachability) {
    using R = engine::NetworkReachability;
    struct Case {
        R reach;
        // available means a connection of either kind; wifi and mobile exclude each other.
        bool available, wifi, mobile;
    };
    for (const Case& c :
         {Case{R::NotReachable, false, false, false}, Case{R::ReachableViaLocalAreaNetwork, true, true, false},
          Case{R::ReachableViaCarrierDataNetwork, true, false, true}}) {
        engine::Application::SetInternetReachability(c.reach);
        EXPECT_EQ(Util::NetAvailable(), c.available);
        EXPECT_EQ(Util::IsWifi(), c.wifi);
        EXPECT_EQ(Util::IsMobileNetwork(), c.mobile);
    }
    engine::Application::Reset();
}

class UtilSceneTest : public UtilTest {
protected:
    // Without a parent the object becomes a root. Tests keep plain pointers and do not delete
    // them; TearDown's world reset ends the scene.
    engine::SceneObject* Make(const std::string& name, engine::SceneObject* parent = nullptr) {
        return engine::SceneObject::Create(name, parent ? parent->transform() : nullptr);
    }
};

// The tree holds two objects named "Target": Root/First/Mid/Target and Root/Target. Which one a
// lookup returns therefore shows how it searches.
TEST_F(UtilSceneTest, ChildPeerAndDepthFirstSearch) {
    auto* root = Make("Root");
    auto* first = Make("First", root);
    auto* deep = Make("Target", Make("Mid", first));
    auto* second = Make("Target", root);
    EXPECT_EQ(Util::FindObjectInChildren(root->transform(), "Target"), deep);  // pre-order: the grandchild first
    EXPECT_EQ(Util::FindInChildren(second->transform(), "Target"), nullptr);   // the parent itself is not compared
    EXPECT_EQ(Util::FindInChildren(nullptr, "Target"), nullptr);
    EXPECT_EQ(Util::Child(root, "First/Mid/Target"), deep);
    EXPECT_EQ(Util::Child(root->transform(), "Nope"), nullptr);
    // Peer looks from the parent of the given object: from First it goes up to Root and finds
    // Root's direct child, not the deeper one.
    EXPECT_EQ(Util::Peer(first, "Target"), second);
    EXPECT_EQ(Util::Peer(root, "First"), nullptr);  // a root has no parent to look from
    EXPECT_EQ(Util::GetSceneObjectNodePath(deep), "Root/First/Mid/Target");
    EXPECT_EQ(Util::GetSceneObjectNodePath(nullptr), "");
}

TEST_F(UtilSceneTest, ObjectsByPathAreMadeOnceAndLayersSetDown) {
    engine::SceneObject* leaf = Util::GetOrCreateObjByPath("UIRoot/Panels/Top");
    // Counted after the first call, so a second call that made even one extra object would change
    // the number.
    const size_t count = engine::World::Get().objectCount();
    EXPECT_EQ(Util::GetOrCreateObjByPath("UIRoot/Panels/Top"), leaf);
    EXPECT_EQ(engine::World::Get().objectCount(), count);
    EXPECT_EQ(Util::GetSceneObjectNodePath(leaf), "UIRoot/Panels/Top");
    engine::SceneObject* root = engine::SceneObject::Find("UIRoot");
    Util::SetLayer(root, 5);
    // The layer was set on UIRoot, and the leaf is two levels below, so the change must go through
    // the whole subtree.
    EXPECT_EQ(leaf->layer(), 5);
    Util::SetLayer(nullptr, 5);
}

// Destruction is deferred: both children still count until EndFrame, so code that clears and
// refills a parent within one frame sees old and new children together.
TEST_F(UtilSceneTest, ClearingChildrenTakesEffectAtTheEndOfTheFrame) {
    auto* root = Make("Root");
    Make("A", root);
    Make("B", root);
    Util::ClearChild(root->transform());
    EXPECT_EQ(root->transform()->childCount(), 2u);
    engine::World::Get().EndFrame();
    EXPECT_EQ(root->transform()->childCount(), 0u);
    Make("C", root);
    Util::DeleteChildren(root);
    engine::World::Get().EndFrame();
    EXPECT_EQ(root->transform()->childCount(), 0u);
    Util::ClearChild(nullptr);
    Util::DeleteChildren(nullptr);
}

struct Glow : engine::Component {};
// Derived from Glow and not registered itself, so it can only be matched through the handle of its
// base.
struct BrightGlow : Glow {};

TEST_F(UtilSceneTest, ComponentsByTypeHandle) {
    // The handle refers to an entry in the type registry, so the registry is reset only after the
    // last use of glow.
    const auto& glow = ShaderVariantCollector::TypeBuilder<Glow>("Game", "UtilTest.Glow").Register();
    engine::SceneObject* leaf = Util::GetOrCreateObjByPath("Fx/Leaf");
    engine::Component* added = Util::GetOrAddComponent("Fx/Leaf", &glow);
    ASSERT_NE(added, nullptr);
    // The first call went by path and this one by object; both reach the same component, so no
    // second Glow is added.
    EXPECT_EQ(Util::GetOrAddComponent(leaf, &glow), added);
    // The cast picks the overload that takes an object, as a bare nullptr would not say which one
    // is meant. A null object gives null, while a null type throws.
    EXPECT_EQ(Util::GetOrAddComponent(static_cast<engine::SceneObject*>(nullptr), &glow), nullptr);
    EXPECT_THROW(Util::GetOrAddComponent(leaf, nullptr), engine::ArgumentNullException);

    // Derived components count; inactive objects and components already off are left alone.
    engine::SceneObject* root = engine::SceneObject::Find("Fx");
    auto* bright = root->AddComponent<BrightGlow>();
    engine::SceneObject* hidden = Make("Hidden", root);
    auto* hiddenGlow = hidden->AddComponent<Glow>();
    hidden->SetActive(false);
    // The walk covers Fx with its BrightGlow, Leaf with its Glow, and Hidden, which is inactive
    // and so keeps its component enabled.
    Util::SetAllSubNodeComponentsState(root, false, &glow);
    EXPECT_FALSE(bright->enabled());
    EXPECT_FALSE(added->enabled());
    EXPECT_TRUE(hiddenGlow->enabled());
    Util::SetAllSubNodeComponentsState(root, true, &glow);
    EXPECT_FALSE(bright->enabled());  // only active components are switched
    Util::SetAllSubNodeComponentsState(nullptr, true, &glow);
    ShaderVariantCollector::TypeRegistry::Reset();
}

// A hit counts when any collider along the ray has the given name, not just the nearest one.
TEST_F(UtilSceneTest, TouchFindsAnyColliderAlongTheRay) {
    EXPECT_FALSE(Util::TouchObjectbyName({10, 10}, "Box"));  // no main camera
    // A 100 by 100 screen puts its centre at (50, 50), and the ray from there meets both boxes, at
    // depths 5 and 10.
    engine::Screen::SetSize(100, 100);
    auto* cam = Make("Cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    auto* front = Make("Front");
    front->transform()->SetPosition({0, 0, 5});
    front->AddComponent<engine::BoxCollider>();
    auto* back = Make("Box");
    back->transform()->SetPosition({0, 0, 10});
    back->AddComponent<engine::BoxCollider>();
    EXPECT_TRUE(Util::TouchObjectbyName({50, 50}, "Box"));  // behind another collider
    EXPECT_TRUE(Util::TouchObjectbyName({50, 50}, "Front"));
    // The camera object exists but carries no collider, so its name is not found.
    EXPECT_FALSE(Util::TouchObjectbyName({50, 50}, "Cam"));
    EXPECT_FALSE(Util::TouchObjectbyName({0, 0}, "Box"));  // the corner ray misses
}

}  // namespace
