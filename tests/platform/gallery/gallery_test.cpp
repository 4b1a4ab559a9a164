// The app-gallery bridge over package files and a scripted Android class, and the runtime-permission
// requests over a scripted permission service: what is called, what is logged, and that the credentials
// in the services file reach no log line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/android/JavaObject.h"
#include "engine/android/Permission.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "platform/gallery/AndroidPermissionMgr.h"
#include "platform/gallery/HuaweiAgcManager.h"
#include "tests/support/TempDir.h"

namespace {

using engine::LogLevel;
using engine::android::JavaArg;
using engine::android::JavaObject;
using engine::android::Permission;
using YarvGame::Platform::AndroidPermissionMgr;
using YarvGame::Platform::HuaweiAgcManager;

constexpr const char* kSdk = HuaweiAgcManager::kSdkClass;
// Distinctive text, so that finding it in a log line can only mean the line quotes the file.
constexpr const char* kSecret = "SECRET-7f3a";
constexpr const char* kApiKey = "APIKEY-91bc";

// The raw string is broken twice to splice in the two credentials. The oauth_client id is oc1
// while the client's is cl1, so a value read from the wrong section would show in the arguments.
const std::string kFullFile = std::string(R"({
  "agcgw": {"url": "connect-drcn.example"},
  "client": {"cp_id": "cp1", "product_id": "pr1", "client_id": "cl1", "client_secret": ")") +
                              kSecret + R"(", "project_id": "pj1", "app_id": "ap1", "api_key": ")" + kApiKey +
                              R"(", "package_name": "com.example"},
  "oauth_client": {"client_id": "oc1", "client_type": 1},
  "service": {"analytics": {"resource_id": "r1"}, "ml": {"mlservice_url": "ml.example"}},
  "region": "CN", "configuration_version": "3.0",
  "appInfos": [{"package_name": "com.example", "client": {"app_id": "ap1"}, "oauth_client": {"client_type": 1}}]
})";

class Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::PlatformInfo info;
        // The services file is looked for under the streaming assets path, so the temporary
        // directory takes the package's place.
        info.streamingAssetsPath = package_.str();
        engine::Platform::Set(info);
        // The manager is a single instance that outlives a test, so a success in one would carry
        // over.
        HuaweiAgcManager::Instance().isInit = false;
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Platform::Reset();
    }

    void Init(const std::string* file, int answer) {
        // With null, a file left by an earlier row is removed, since the rows share the directory;
        // removing one that is not there does nothing. The answer is scripted before Init, which
        // makes the call.
        if (file)
            package_.Write(HuaweiAgcManager::kServicesFile, *file);
        else
            std::filesystem::remove(package_ / HuaweiAgcManager::kServicesFile);
        JavaObject::ScriptInt(kSdk, "InitAGConnect", answer);
        HuaweiAgcManager::Instance().Init();
    }

    std::vector<JavaArg> InitArgs() const {
        // Takes the first such call, so a second Init in one test needs SetUp in between. The
        // result is empty when the SDK was not called.
        for (const auto& c : JavaObject::Calls())
            if (c.method == "InitAGConnect") return c.args;
        return {};
    }

    bool AnyLineHolds(const std::string& text) {
        for (const auto& line : log_->Lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    testsupport::TempDir package_{"gallery"};
    engine::ScopedLogCapture log_;
};

TEST_F(Gallery, InitialisationOverFilesAndAnswers) {
    // Well-formed but without the client section: the file reads without an error, yet
    // initialisation fails before a Java object is made.
    const std::string noClient = R"({"region": "CN"})";
    // Cut inside the secret, where a reader's message would quote it.
    const std::string malformed = R"({"client": {"client_secret": ")" + std::string(kSecret);
    struct Row {
        const char* name;
        // Null stands for no file; the checks below tell the rows apart by comparing these
        // addresses.
        const std::string* file;
        int answer;
        bool init;
    };
    const Row rows[] = {
        {"full file, answer 1", &kFullFile, 1, true}, {"full file, answer 0", &kFullFile, 0, false},
        {"no client section", &noClient, 1, false},   {"no file", nullptr, 1, false},
        {"malformed JSON", &malformed, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Called by hand because gtest runs it once per test, not per row; isInit and the count of
        // constructed objects then start afresh.
        SetUp();
        log_->Clear();
        Init(row.file, row.answer);
        EXPECT_EQ(HuaweiAgcManager::Instance().isInit, row.init);
        const auto info = log_->Texts(LogLevel::Normal);
        // Ends the test if lines are missing, as the checks below read the first two.
        ASSERT_GE(info.size(), 2u);
        EXPECT_EQ(info.front(), "HuaweiAgc初始化开始");
        EXPECT_EQ(info[1], "[GetServicesJson]读取agconnect-services.json配置");
        EXPECT_EQ(info.back(), row.init ? "HuaweiAgc初始化成功！" : "HuaweiAgc初始化失败！");
        const bool readable = row.file == &kFullFile || row.file == &noClient;
        EXPECT_EQ(log_->Contains(LogLevel::Error, "[GetServicesJson]读取agconnect-services.json配置出错，原因："),
                  !readable);
        // The credentials are in no line, the loader's own and the failure's cause included.
        EXPECT_FALSE(AnyLineHolds(kSecret));
        EXPECT_FALSE(AnyLineHolds(kApiKey));
        // Answer 0 also constructs the object: a refusal by the SDK differs from a file that never
        // led to a call.
        EXPECT_EQ(JavaObject::constructed(kSdk), row.file == &kFullFile ? 1 : 0);
    }
}

TEST_F(Gallery, TheActivityAndTheSixClientValuesGoInTheirOrderAnAbsentSecretKeepingItsPlace) {
    Init(&kFullFile, 1);
    const int64_t activity = engine::android::Activity::CurrentActivityHandle();
    // The order is the call's, not the file's, where cp_id comes first. The values are plain
    // strings told apart by place alone, so only this check would show two of them swapped.
    EXPECT_EQ(InitArgs(), (std::vector<JavaArg>{engine::android::ObjectArg(activity), "cl1", kSecret, kApiKey, "cp1",
                                                "pr1", "ap1"}));

    SetUp();
    const std::string noSecret =
        R"({"client": {"cp_id": "cp1", "product_id": "pr1", "client_id": "cl1", "app_id": "ap1", "api_key": "k"}})";
    Init(&noSecret, 1);
    EXPECT_TRUE(HuaweiAgcManager::Instance().isInit);
    // The missing secret goes as an empty optional; left out, each later value would move up one
    // place. The activity handle is expected to be the same after SetUp.
    EXPECT_EQ(InitArgs(), (std::vector<JavaArg>{engine::android::ObjectArg(activity), "cl1", std::nullopt, "k", "cp1",
                                                "pr1", "ap1"}));
}

TEST_F(Gallery, TheOtherCallsPassTheirArgumentsOnEachOnANewObjectAndAFailedCallIsLogged) {
    // Init is not run here: these calls go through while isInit is false.
    auto& agc = HuaweiAgcManager::Instance();
    agc.SetUserId("u1");
    agc.SetUserId("u2");
    agc.EnableCrashCollection(false);
    agc.SetCustomKey("zone", "3");
    const auto calls = JavaObject::Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(JavaObject::constructed(kSdk), 4);
    EXPECT_NE(calls[0].objectId, calls[1].objectId);
    EXPECT_EQ(calls[1].args, std::vector<JavaArg>{"u2"});
    // The switch is passed as the text false, not as a Java boolean.
    EXPECT_EQ(calls[2].args, std::vector<JavaArg>{"false"});
    EXPECT_EQ(calls[3].args, (std::vector<JavaArg>{"zone", "3"}));

    // The failure ends in the log and does not reach the caller.
    JavaObject::ScriptFailure(kSdk, "SetUserId", "no such method");
    agc.SetUserId("u3");
    EXPECT_TRUE(log_->Contains(LogLevel::Error, "no such method"));
}

class Permissions : public ::testing::Test {
protected:
    // The first list request fixes state that later ones use, and the reset is what drops it.
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }

    std::vector<std::string> IndexLines() {
        std::vector<std::string> out;
        for (const auto& t : log_->Texts(LogLevel::Normal))
            if (t.find(":RequestUserPermission:permissons[i]") != std::string::npos) out.push_back(t);
        return out;
    }

    engine::ScopedLogCapture log_;
};

TEST_F(Permissions, TheFirstListRequestFixesTheSwitchAndTheList) {
    // The first call's 0 keeps requests off until the reset: the second call's 1 is logged but not
    // acted on.
    AndroidPermissionMgr::RequestPermissionsScript(0, "a;b");
    AndroidPermissionMgr::RequestPermissionsScript(1, "c");
    EXPECT_TRUE(Permission::Requests().empty());
    EXPECT_EQ(log_->Texts(LogLevel::Normal),
              (std::vector<std::string>{"RequestPermissionScript>>>0,a;b", "RequestPermissionScript>>>1,c"}));

    engine::World::Reset();
    AndroidPermissionMgr::RequestPermissionsScript(1, "a;b");
    // a is granted between the calls, so the second asks for b alone; c and d are not used.
    Permission::SetGranted("a", true);
    AndroidPermissionMgr::RequestPermissionsScript(1, "c;d");
    EXPECT_EQ(Permission::Requests(),
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"b"}}));  // the second asks the first list again
}

TEST_F(Permissions, EmptyEntriesAreAskedForAndCountedGrantedOnesCounted) {
    Permission::SetGranted("b", true);
    // The text splits into a, an empty entry and b. b is granted and so not asked for, yet it has
    // its index line, 2.
    AndroidPermissionMgr::RequestPermissionsScript(1, "a;;b");
    EXPECT_EQ(Permission::Requests(), (std::vector<std::vector<std::string>>{{"a", ""}}));
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"0:RequestUserPermission:permissons[i]",
                                                      "1:RequestUserPermission:permissons[i]",
                                                      "2:RequestUserPermission:permissons[i]"}));
}

TEST_F(Permissions, WhenEverythingIsGrantedNothingIsAsked) {
    Permission::SetGranted("a", true);
    Permission::SetGranted("b", true);
    AndroidPermissionMgr::RequestPermissionsScript(1, "a;b");
    AndroidPermissionMgr::RequestOnePermissionScript("a");
    EXPECT_TRUE(Permission::Requests().empty());
    // With everything granted there are no index lines either, unlike the mixed list, where a
    // granted entry still gets one.
    EXPECT_TRUE(IndexLines().empty());
    EXPECT_TRUE(log_->Contains(LogLevel::Normal, "RequestOnePermissionScript>>>a"));
}

TEST_F(Permissions, TheAnswersAreLoggedWhenTheyArriveAtTheNextFrame) {
    Permission::ScriptAnswer("x", Permission::Answer::Granted);
    Permission::ScriptAnswer("y", Permission::Answer::Denied);
    Permission::ScriptAnswer("z", Permission::Answer::DeniedAndDontAskAgain);
    AndroidPermissionMgr::RequestPermissionsScript(1, "x;y");
    AndroidPermissionMgr::RequestOnePermissionScript("z");
    // The answers are scripted already but wait for the next frame, so nothing may be logged in
    // between.
    EXPECT_FALSE(log_->Contains("PermissionCallbacks_"));
    engine::Player::Step(0.016f);
    EXPECT_TRUE(log_->Contains(LogLevel::Normal, "x: PermissionCallbacks_PermissionGranted"));
    EXPECT_TRUE(log_->Contains(LogLevel::Normal, "y: PermissionCallbacks_PermissionDenied"));
    EXPECT_TRUE(log_->Contains(LogLevel::Normal, "z: PermissionDeniedAndDontAskAgain"));
    // A granted answer stands: asking again makes no request.
    AndroidPermissionMgr::RequestOnePermissionScript("x");
    // The list x;y is one request and z another; the last call for x adds none.
    EXPECT_EQ(Permission::Requests().size(), 2u);
}

}  // namespace
