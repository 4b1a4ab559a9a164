// The settings a package gives a start-up boot, and where they go.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BootSettings.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/zip/ZipHelper.h"
#include "net/packet/Net.h"
#include "startup/login/LoginProcesses.h"
#include "tests/support/TempDir.h"

namespace {

// A public key in PEM form (any valid one will do: the pin only has to read it).
const char* kPublicPem = R"(-----BEGIN PUBLIC KEY-----
MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDHjuxQhRvQTNbCGSdeIREQqja5
BHqxM1WWKuPQ0wcUMPfIQh/9xK+uxPHAs3kiRbyGFHNwldI0nqMkLsSEtyZ6Pm77
95oG7ilaZ6eAR+BTeNHJABePysRaTcMgxiwvNDUz0A6s0sKlSlxdqftrG0N4w5TG
/7jeD/5WVyUFKoRMTwIDAQAB
-----END PUBLIC KEY-----
)";

class BootSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        YarvGame::StartUp::Login::ProcessLoginSyn::SetPinnedServerKey("");
        YarvGame::Zip::ZipHelper::ClearCipherSettings();
        engine::World::Reset();
    }
    testsupport::TempDir package{"yarv-boot-settings"};
    engine::ScopedLogCapture log;
};

TEST_F(BootSettingsTest, ThePackageSuppliesIdsTheTrafficKeyAndThePinnedServerKey) {
    app::BootSettings none;
    EXPECT_TRUE(app::LoadBootSettings(package.str(), none)) << "no file: the defaults";
    EXPECT_TRUE(none.trafficKey.empty());

    package.Write("keys/server.pem", kPublicPem);
    package.Write("app_settings.json", R"({"analytics_app_id":"a","crash_report_app_id":"c",
        "traffic_key":"0fA1","game_server_key_file":"keys/server.pem",
        "zip_cipher_key":"MTIzNDU2Nzg=","zip_cipher_iv":"YWJjZGVmZ2hpamtsbW5vcHFy"})");
    app::BootSettings s;
    ASSERT_TRUE(app::LoadBootSettings(package.str(), s));
    EXPECT_EQ(s.analyticsAppId, "a");
    EXPECT_EQ(s.crashReportAppId, "c");
    EXPECT_EQ(s.trafficKey, (std::vector<uint8_t>{0x0f, 0xa1}));
    EXPECT_EQ(s.gameServerKey, kPublicPem);

    ASSERT_TRUE(app::ApplyDeploymentSettings(s));
    EXPECT_EQ(YarvGame::Network::Net::Instance().DefaultKey(), s.trafficKey);
    EXPECT_EQ(YarvGame::StartUp::Login::ProcessLoginSyn::PinnedServerKey(), kPublicPem);
    // The string cipher works with the package's key once it is applied.
    EXPECT_EQ(YarvGame::Zip::ZipHelper::DecryptString(YarvGame::Zip::ZipHelper::EncryptString("text")), "text");
}

TEST_F(BootSettingsTest, ABadSettingRefusesTheBootWithoutShowingTheSecret) {
    package.Write("server.pem", kPublicPem);
    const std::vector<std::string> bad = {
        "not json",
        R"({"traffic_key":"abc"})",       // odd length
        R"({"traffic_key":"zz5ecret"})",  // not hexadecimal
        R"({"traffic_key":""})",
        R"({"game_server_key_file":"missing.pem"})",
        R"({"game_server_key_file":"../outside.pem"})",
        R"({"game_server_key_file":"/etc/passwd"})",
        R"({"game_server_key_file":""})",
        R"({"zip_cipher_key":"MTIzNDU2Nzg="})",  // without its initialisation vector
    };
    for (const auto& text : bad) {
        package.Write("app_settings.json", text);
        app::BootSettings s;
        EXPECT_FALSE(app::LoadBootSettings(package.str(), s)) << text;
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Error), bad.size());
    EXPECT_FALSE(log->Contains("zz5ecret"));

    // A key file that is no public key is refused when the pin is set.
    package.Write("junk.pem", "not a key");
    package.Write("app_settings.json", R"({"game_server_key_file":"junk.pem"})");
    app::BootSettings s;
    ASSERT_TRUE(app::LoadBootSettings(package.str(), s));
    EXPECT_FALSE(app::ApplyDeploymentSettings(s));
    EXPECT_TRUE(YarvGame::StartUp::Login::ProcessLoginSyn::PinnedServerKey().empty());

    // A cipher key of the wrong shape is refused when it is applied, without its text.
    package.Write("app_settings.json", R"({"zip_cipher_key":"c2VjcmV0MTIzNDU2","zip_cipher_iv":"YWJjZGVmZ2hpamtsbW5vcHFy"})");
    app::BootSettings z;
    ASSERT_TRUE(app::LoadBootSettings(package.str(), z));
    EXPECT_FALSE(app::ApplyDeploymentSettings(z));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "the string cipher's settings"));
    EXPECT_FALSE(log->Contains("c2VjcmV0"));
    EXPECT_THROW(YarvGame::Zip::ZipHelper::EncryptString("text"), std::exception) << "no key is set";
}

}  // namespace
