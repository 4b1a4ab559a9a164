// The receivers: missing bundles become one foreground list group and resume their load; download errors are
// retried silently until one bundle has failed five times, then the start-up box asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "startup/framework/StartUpModule.h"
#include "startup/install/InstallStartUp.h"
#include "startup/panels/UI_MessageBox.h"

using YarvGame::AssetBundleModule::DownLoadExceptionReceiver;

namespace ab = YarvGame::AssetBundleModule;
using ab::EmAbExceptionType;

namespace {

// The defaulted comparison covers name and arguments, which lets a test compare a whole sequence
// of calls, order included, in one expectation.
struct ScriptCall {
    std::string func;
    std::vector<std::string> args;  // numbers and texts as written
    bool operator==(const ScriptCall&) const = default;
};

// Replaces everything the receivers call out to with slots that record into members. A test
// triggers a receiver, reads the records, and then plays the other side itself by calling the
// stored end, progress or OK callbacks.
class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Returns the same list whatever name is asked for, so a test fills it before triggering
        // the receiver.
        ab::ExceptionReceiverServices::GetDownloadDataByAbName.Fill([this](const std::string& name) {
            asked.push_back(name);
            return missing;
        });
        ab::ExceptionReceiverServices::IsMainGroupDownloading.Fill(
            [this](const std::string& name) { return name == runningInMainGroup; });
        ab::ExceptionReceiverServices::RemoveDownloadingByAbName.Fill(
            [this](const std::string& name) { removed.push_back(name); });
        ab::ExceptionReceiverServices::DownloadAssetBundleByGroup.Fill(
            [this](const std::vector<std::string>& files, bool front,
                   ab::AssetBundleDefine::AssetsUpdateEndCallBack end,
                   ab::AssetBundleDefine::AssetsUpdateCallBack progress) {
                // The four vectors grow together, so one index refers to the same group in all of
                // them.
                groups.push_back(files);
                fronts.push_back(front);
                ends.push_back(end);
                progresses.push_back(progress);
                return true;
            });
        ab::ExceptionReceiverServices::Retry.Fill([this] { ++retries; });
        ab::ExceptionReceiverServices::ContinueFileList.Fill([this] { ++continues; });
        DownLoadExceptionReceiver::CallScript.Fill(
            [this](const std::string& func, const std::vector<engine::LuaValue>& args) {
                ScriptCall call{func, {}};
                // Anything that is not a string is read as a number, so other kinds of argument
                // are not expected here.
                for (const auto& a : args)
                    call.args.push_back(a.kind() == engine::LuaValue::Kind::String ? a.AsString() : Num(a.AsNumber()));
                calls.push_back(call);
            });
        // The start-up's boxes: the installed start-up forwards to the box its module is given.
        YarvGame::StartUp::InstallStartUp();
        // No box is shown: type and code are recorded and the OK action is held back, so a test
        // presses OK by calling it.
        YarvGame::StartUp::StartUpModule::messageOkCallBack = [this](YarvGame::StartUp::MessageType type, int32_t code,
                                                                     std::function<void()> ok) {
            boxes.push_back({static_cast<int32_t>(type), code});
            pendingOk = std::move(ok);
        };
        // The error counts live in a singleton that outlasts a test; counts left over from another
        // test would bring the limit of five closer.
        ab::DownloadErrorEntityManager::Instance().Clear();
    }
    // The slots and the static callback capture this fixture, so they must be dropped before it is
    // destroyed. The silent mode is global too and would carry over into the next test.
    void TearDown() override {
        engine::Slots::ResetAll();
        YarvGame::StartUp::StartUpModule::messageOkCallBack = nullptr;
        YarvGame::StartUp::UI_MessageBox_Manager::SetMessageBoxSilentModel(false);
        ab::DownloadErrorEntityManager::Instance().Clear();
    }
    // Whole numbers print without decimals and others with six: 2.0 gives "2" and 0.5 gives
    // "0.500000". The value must fit into 64 bits for the cast to be valid.
    static std::string Num(double v) {
        return v == static_cast<int64_t>(v) ? std::to_string(static_cast<int64_t>(v)) : std::to_string(v);
    }

    std::vector<std::string> missing, asked, removed;
    std::string runningInMainGroup;
    std::vector<std::vector<std::string>> groups;
    std::vector<bool> fronts;
    std::vector<ab::AssetBundleDefine::AssetsUpdateEndCallBack> ends;
    std::vector<ab::AssetBundleDefine::AssetsUpdateCallBack> progresses;
    int retries = 0, continues = 0;
    std::vector<ScriptCall> calls;
    std::vector<std::pair<int32_t, int32_t>> boxes;
    // Empty until a box has been asked for; calling it earlier would throw.
    std::function<void()> pendingOk;
};

TEST_F(ReceiverTest, MissingBundleWithTwoMissingDependenciesQueuesOneGroupAndResumes) {
    missing = {"m.ab", "d1.ab", "d2.ab"};
    // One of the three is already being downloaded by the main group. It is taken out there and
    // queued in the new group with the others, so it is not listed twice.
    runningInMainGroup = "d2.ab";
    DownLoadExceptionReceiver receiver;
    int resumed = 0;
    bool resumedWithoutCallback = false;
    engine::ScopedLogCapture cap;
    receiver.LoadExceptionCallBack(
        EmAbExceptionType::LoadNoRes, "m.ab",
        ab::AssetBundleDefine::AssetSubstitutionCallBack(std::function<void(ab::AssetBundleDefine::AssetLoadCallBack)>(
            [&](ab::AssetBundleDefine::AssetLoadCallBack cb) {
                ++resumed;
                // Records whether the load is resumed with an empty callback, meaning that the
                // receiver puts nothing in place of the original one.
                resumedWithoutCallback = !cb;
            })));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], missing);
    // The group is queued as a foreground one, because a load is waiting for it.
    EXPECT_TRUE(fronts[0]);
    EXPECT_EQ(removed, std::vector<std::string>{"d2.ab"});
    for (const auto& file : missing)
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "资源:m.ab依赖的资源" + file + "需要下载,可能不是直接依赖"));
    // Scripts hear of the download at once with type 1, while the load itself waits for the
    // group's end.
    EXPECT_EQ(calls, (std::vector<ScriptCall>{{"LoadCallBack", {"1", "m.ab"}}}));
    EXPECT_EQ(resumed, 0);

    progresses[0](7, 0.5f, 2.0f, 1024, 4096);
    // The end notice goes to the scripts before the second load notice, which carries type 2; the
    // comparison below fixes that order.
    ends[0](7);
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(resumedWithoutCallback);
    EXPECT_EQ(calls, (std::vector<ScriptCall>{{"LoadCallBack", {"1", "m.ab"}},
                                              {"UpdateCallBack", {"7", "0.500000", "2", "1024", "4096"}},
                                              {"OnAssetsUpdateEnd", {"7"}},
                                              {"LoadCallBack", {"2", "m.ab"}}}));
    ASSERT_NE(receiver.GetGroup(0), nullptr);  // groups stay for the receiver's life
}

// Uses the base receiver, whose three entry points reach none of the slots: even a download error
// leads to no retry. An empty resume callback is accepted here.
TEST_F(ReceiverTest, OtherTypesOnlyRunTheHookAndTheDefaultReceiverStaysQuiet) {
    ab::AssetBundleExceptionReceiver base;
    base.LoadExceptionCallBack(EmAbExceptionType::DownloadFinish, "m.ab", {});
    base.DownLoadExceptionCallBack(EmAbExceptionType::DownloadError, "m.ab");
    base.LoadCallBack(EmAbExceptionType::DownloadFinish, "m.ab", 42);
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(retries, 0);
}

// Failures one to four of a bundle retry at once. The fifth asks through the box instead, and
// nothing is retried until OK is pressed.
TEST_F(ReceiverTest, DownloadErrorsRetrySilentlyUntilFiveThenAsk) {
    struct Step {
        const char* name;
        bool silentMode;
        int expectRetries;  // total so far
        size_t expectBoxes;
    };
    DownLoadExceptionReceiver receiver;
    auto fail = [&](const std::string& name) {
        receiver.DownLoadExceptionCallBack(EmAbExceptionType::DownloadError, name);
    };

    for (int i = 0; i < 4; ++i) fail("x.ab");
    EXPECT_EQ(retries, 4);
    EXPECT_TRUE(boxes.empty());
    fail("x.ab");
    ASSERT_EQ(boxes.size(), 1u);
    // The pair is the message type as a number, followed by the code handed to the box.
    EXPECT_EQ(boxes[0], (std::pair<int32_t, int32_t>{3, 10501}));
    EXPECT_EQ(retries, 4);

    // OK retries and forgets the counts: the next four are silent again
    pendingOk();
    EXPECT_EQ(retries, 5);
    EXPECT_EQ(ab::DownloadErrorEntityManager::Instance().Count("x.ab"), 0);
    for (int i = 0; i < 4; ++i) fail("x.ab");
    EXPECT_EQ(boxes.size(), 1u);

    // in the box's silent mode the limit only retries
    YarvGame::StartUp::UI_MessageBox_Manager::SetMessageBoxSilentModel(true);
    fail("x.ab");
    EXPECT_EQ(boxes.size(), 1u);
    // The total is 4 silent retries, 1 from OK, 4 more silent ones, and 1 at the limit in silent
    // mode.
    EXPECT_EQ(retries, 10);
}

// The limit applies to each bundle's own count, not to the sum: five failures over five names
// leave every count at one, so each is simply retried.
TEST_F(ReceiverTest, FailuresSpreadOverBundlesNeverReachTheLimit) {
    DownLoadExceptionReceiver receiver;
    for (const char* name : {"a.ab", "b.ab", "c.ab", "d.ab", "e.ab"})
        receiver.DownLoadExceptionCallBack(EmAbExceptionType::DownloadError, name);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(retries, 5);
}

// List files skip the counting: the very first failure opens the box and the count stays at zero.
// OK then runs the continue slot and not the bundle retry, so the two recovery paths must not be
// swapped.
TEST_F(ReceiverTest, ListFileFailureAlwaysAsksAndOkContinuesTheListMachine) {
    DownLoadExceptionReceiver receiver;
    receiver.DownLoadExceptionCallBack(EmAbExceptionType::TimeOut, "FileList.json");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ab::DownloadErrorEntityManager::Instance().Count("FileList.json"), 0);
    pendingOk();
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(retries, 0);
    EXPECT_TRUE(DownLoadExceptionReceiver::CheckIsSpecialDownload("AssetBundleManifest.json"));
    EXPECT_FALSE(DownLoadExceptionReceiver::CheckIsSpecialDownload("x.ab"));
}

TEST_F(ReceiverTest, WithoutTheStartUpBoxTheFailureIsLoggedNotLooped) {
    // Cuts the link that the installed start-up made. The module callback from SetUp is still set
    // but is no longer reached.
    YarvGame::StartUpMessageBox::messageOkCallBack.Clear();
    DownLoadExceptionReceiver receiver;
    engine::ScopedLogCapture cap;
    for (int i = 0; i < 5; ++i) receiver.DownLoadExceptionCallBack(EmAbExceptionType::DownloadError, "x.ab");
    // The fifth failure can neither ask nor retry, so the count stays at four and an error is
    // logged; retrying here could go on without end.
    EXPECT_EQ(retries, 4);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "no start-up message box"));
}

// The order is that of each bundle's first failure, not the alphabet: z.ab, a.ab, m.ab with counts
// 2, 2 and 1.
TEST_F(ReceiverTest, ErrorCountsPrintOneWarningPerBundleInTheOrderTheyFailed) {
    auto& errors = ab::DownloadErrorEntityManager::Instance();
    for (const char* name : {"z.ab", "a.ab", "z.ab", "m.ab", "a.ab"}) errors.Add(name);
    engine::ScopedLogCapture cap;
    errors.Print();
    EXPECT_EQ(
        cap->Texts(engine::LogLevel::Warning),
        (std::vector<std::string>{"资源z.ab下载出错的次数2", "资源a.ab下载出错的次数2", "资源m.ab下载出错的次数1"}));
    // Five errors in total, but the highest count of a single bundle is two, so the limit is not
    // reached.
    EXPECT_FALSE(errors.CheckIsMaxRetry());
}

}  // namespace

namespace {

TEST(ReceiverFactories, LocatorsHandOutTheModuleAndGameReceivers) {
    // Has to come before the locator is asked, because the receiver is made on first use and then
    // kept.
    DownLoadExceptionReceiver::InstallFactories();
    YarvGame::ZQAssetBundleLocator game;
    auto* receiver = game.ExceptionHandler();
    EXPECT_NE(dynamic_cast<DownLoadExceptionReceiver*>(receiver), nullptr);
    EXPECT_EQ(game.ExceptionHandler(), receiver);  // one receiver, made on first use
    engine::Slots::ResetAll();
}

}  // namespace
