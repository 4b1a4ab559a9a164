// The Android side's answers of a headless run, read from the package.

#include <gtest/gtest.h>

#include "app/AndroidReplies.h"
#include "engine/android/AndroidBridge.h"
#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/TempDir.h"

using engine::android::Activity;

namespace {

class AndroidReplies : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
    testsupport::TempDir package{"yarv-replies"};
    engine::ScopedLogCapture log;
};

}  // namespace

TEST_F(AndroidReplies, ThePackageScriptsTheActivity) {
    EXPECT_TRUE(app::LoadAndroidReplies(package.str()));  // no file: nothing scripted
    // An int call with no script answers 0, so the 5 further down can only come from the file.
    EXPECT_EQ(Activity::CallInt("GetChannel"), 0);

    package.Write("AndroidReplies.json", R"({
        "GetChannel": {"int": 5}, "GetVersion": {"text": "1.0"}, "CheckAndroidPermission": {"fail": "denied"},
        "Login": {"messages": [{"object": "YarvSDKEventHandler", "method": "LoginHandler", "text": "{}"}]}})");
    EXPECT_TRUE(app::LoadAndroidReplies(package.str()));
    EXPECT_EQ(Activity::CallInt("GetChannel"), 5);
    EXPECT_EQ(Activity::CallString("GetVersion"), "1.0");
    EXPECT_THROW(Activity::Call("CheckAndroidPermission"), engine::InvalidOperationException);
    Activity::Call("Login");
    // The scripted message is queued by the call and still pending here, as no frame has been
    // stepped since.
    EXPECT_EQ(Activity::pendingMessages(), 1u);

    // Four ways to be malformed: no JSON, an array at the top, an entry that is not an object, and
    // a message whose object is not a string.
    for (const char* bad : {"not json", "[1]", R"({"Login": 3})", R"({"Login": {"messages": [{"object": 1}]}})"}) {
        package.Write("AndroidReplies.json", bad);
        EXPECT_FALSE(app::LoadAndroidReplies(package.str())) << bad;
    }
    // One error for each of the four bad files, which also proves that the absent file and the
    // good one logged none.
    EXPECT_EQ(log->Count(engine::LogLevel::Error), 4u);
}
