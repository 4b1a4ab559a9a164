#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

using engine::android::Activity;

namespace {

// The return value tells the bridge whether the method was known. False leads to the "no receiver"
// warning, and "Throw" stands for a handler that fails.
class Receiver : public engine::Component, public engine::android::MessageReceiver {
public:
    std::vector<std::string> got;
    bool ReceiveMessage(const std::string& method, const std::string& text) override {
        if (method == "Throw") throw engine::InvalidOperationException("handler failed");
        if (method != "On") return false;
        got.push_back(text);
        // A message posted while delivering waits for the next frame.
        if (text == "first") Activity::SendMessage({"target", "On", "posted inside"});
        return true;
    }
};

class AndroidStandIn : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
    static void Frame() { engine::Player::Step(1.0f / 30); }
    engine::ScopedLogCapture log;
};

}  // namespace

TEST_F(AndroidStandIn, MessagesWaitForTheNextFrame) {
    auto* receiver = engine::SceneObject::Create("target")->AddComponent<Receiver>();
    Activity::ScriptMessage("Ask", {"target", "On", "first"});
    // The call triggers the reply scripted above, but only queues it, so nothing has arrived
    // before the frame.
    Activity::Call("Ask", {"a", "b"});
    EXPECT_TRUE(receiver->got.empty());
    Frame();
    EXPECT_EQ(receiver->got, std::vector<std::string>{"first"});
    Frame();
    // The message posted during the first delivery was held back for this frame, so a handler that
    // keeps posting can't trap a frame in an endless loop.
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"first", "posted inside"}));

    Activity::SendMessage({"nobody", "On", "x"});
    Activity::SendMessage({"target", "Unknown", "x"});
    Activity::SendMessage({"target", "Throw", "x"});
    // All four messages go out in the same frame. The three that fail before this one are logged,
    // and they must not stop it from arriving.
    Activity::SendMessage({"target", "On", "after the failure"});
    Frame();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "no such object"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "no receiver"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Exception, "InvalidOperationException: handler failed"));
    EXPECT_EQ(receiver->got.back(), "after the failure");
}

TEST_F(AndroidStandIn, CallsAreRecordedAndAnswerAsScripted) {
    Activity::ScriptInt("GetChannel", 9);
    Activity::ScriptText("GetName", "n");
    EXPECT_EQ(Activity::CallInt("GetChannel"), 9);
    EXPECT_EQ(Activity::CallString("GetName"), "n");
    EXPECT_EQ(Activity::CallInt("Unscripted"), 0);
    EXPECT_EQ(Activity::CallString("Unscripted"), "");
    Activity::ScriptMessage("Fails", {"target", "On", "never"});
    // The call has both a reply and a failure scripted, and the failure takes precedence.
    Activity::ScriptFailure("Fails", "no such method");
    EXPECT_THROW(Activity::Call("Fails"), engine::InvalidOperationException);
    EXPECT_EQ(Activity::pendingMessages(), 0u);  // a failed call posts no reply
    EXPECT_EQ(Activity::CallCount("Fails"), 1u);
    // Two scripted answers, two unscripted ones and the failed call make 5, so a call is recorded
    // even when it throws.
    EXPECT_EQ(Activity::Calls().size(), 5u);
    engine::World::Reset();
    EXPECT_TRUE(Activity::Calls().empty());
    // The reset drops the scripted 9 as well, so the call answers 0 like any unscripted one.
    EXPECT_EQ(Activity::CallInt("GetChannel"), 0);
}

TEST_F(AndroidStandIn, SdkIntIsScriptedAndBackToItsDefaultAfterAReset) {
    using engine::android::BuildVersion;
    EXPECT_EQ(BuildVersion::SDK_INT(), BuildVersion::kDefaultSdkInt);
    BuildVersion::SetSdkInt(19);
    EXPECT_EQ(BuildVersion::SDK_INT(), 19);
    // Each SDK_INT call counts as a read, here one before and one after the change. Setting the
    // value doesn't count.
    EXPECT_EQ(BuildVersion::reads(), 2);
    engine::World::Reset();
    EXPECT_EQ(BuildVersion::SDK_INT(), BuildVersion::kDefaultSdkInt);
    // The counter restarted with the reset, so only the read just above is counted.
    EXPECT_EQ(BuildVersion::reads(), 1);
}
