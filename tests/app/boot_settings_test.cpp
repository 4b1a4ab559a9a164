// The settings a package gives a start-up boot, and where they go.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BootSettings.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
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
    // The pinned key and the cipher settings are static and would otherwise still be set when the
    // next test starts. An empty string removes the pin.
    void TearDown() override {
        YarvGame::StartUp::Login::ProcessLoginSyn::SetPinnedServerKey("");
        YarvGame::Zip::ZipHelper::ClearCipherSettings();
        engine::World::Reset();
    }
    testsupport::TempDir package{"yarv-boot-settings"};
    engine::ScopedLogCapture log;
};

// Loading fills a plain settings struct from the package; applying then hands its values to the
// network, the login and the string cipher. The test follows one file through both steps.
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
    // Two hexadecimal digits make one byte and their case does not matter: "0fA1" gives 0x0f and
    // 0xa1.
    EXPECT_EQ(s.trafficKey, (std::vector<uint8_t>{0x0f, 0xa1}));
    // The setting names a file relative to the package, and what the struct holds is that file's
    // text, not its path.
    EXPECT_EQ(s.gameServerKey, kPublicPem);

    // Must come before the checks below, which read the values from the places that use them and
    // not from the struct.
    ASSERT_TRUE(app::ApplyDeploymentSettings(s));
    EXPECT_EQ(YarvGame::Network::Net::Instance().DefaultKey(), s.trafficKey);
    EXPECT_EQ(YarvGame::StartUp::Login::ProcessLoginSyn::PinnedServerKey(), kPublicPem);
    // The string cipher works with the package's key once it is applied.
    EXPECT_EQ(YarvGame::Zip::ZipHelper::DecryptString(YarvGame::Zip::ZipHelper::EncryptString("text")), "text");
}

TEST_F(BootSettingsTest, ABadSettingRefusesTheBootWithoutShowingTheSecret) {
    package.Write("server.pem", kPublicPem);
    // Each text has one fault, so each rule is tested alone. The traffic key must be a non-empty,
    // even run of hexadecimal digits; a named file must exist inside the package, so an absolute
    // path or one that climbs out is refused. server.pem is written beforehand so that its use as
    // a language file fails for its content and not for being absent.
    const std::vector<std::string> bad = {
        "not json",
        R"({"traffic_key":"abc"})",       // odd length
        R"({"traffic_key":"zz5ecret"})",  // not hexadecimal
        R"({"traffic_key":""})",
        R"({"game_server_key_file":"missing.pem"})",
        R"({"game_server_key_file":"../outside.pem"})",
        R"({"game_server_key_file":"/etc/passwd"})",
        R"({"game_server_key_file":""})",
        R"({"language_config_file":"missing.json"})",
        R"({"language_config_file":"../language_config.json"})",
        R"({"language_config_file":"server.pem"})",  // no JSON
        R"({"zip_cipher_key":"MTIzNDU2Nzg="})",      // without its initialisation vector
    };
    for (const auto& text : bad) {
        package.Write("app_settings.json", text);
        app::BootSettings s;
        EXPECT_FALSE(app::LoadBootSettings(package.str(), s)) << text;
    }
    // Exactly one error for each refused text, so a fault is neither silent nor reported twice.
    EXPECT_EQ(log->Count(engine::LogLevel::Error), bad.size());
    // The value is deliberately easy to search for: an error may say which setting is wrong but
    // must not repeat what it holds.
    EXPECT_FALSE(log->Contains("zz5ecret"));

    // A key file that is no public key is refused when the pin is set.
    package.Write("junk.pem", "not a key");
    package.Write("app_settings.json", R"({"game_server_key_file":"junk.pem"})");
    app::BootSettings s;
    // Loading accepts the junk file because it only reads the text; whether it is a key is decided
    // when the settings are applied.
    ASSERT_TRUE(app::LoadBootSettings(package.str(), s));
    EXPECT_FALSE(app::ApplyDeploymentSettings(s));
    // A refused key leaves the pin empty, as it was before.
    EXPECT_TRUE(YarvGame::StartUp::Login::ProcessLoginSyn::PinnedServerKey().empty());

    // A cipher key of the wrong shape is refused when it is applied, without its text.
    package.Write("app_settings.json",
                  R"({"zip_cipher_key":"c2VjcmV0MTIzNDU2","zip_cipher_iv":"YWJjZGVmZ2hpamtsbW5vcHFy"})");
    app::BootSettings z;
    // Key and initialisation vector are both present, so loading passes, unlike the case above
    // that lacks the vector.
    ASSERT_TRUE(app::LoadBootSettings(package.str(), z));
    EXPECT_FALSE(app::ApplyDeploymentSettings(z));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "the string cipher's settings"));
    EXPECT_FALSE(log->Contains("c2VjcmV0"));
    // After the refusal the cipher has no settings at all, so encrypting throws instead of working
    // with half of them.
    EXPECT_THROW(YarvGame::Zip::ZipHelper::EncryptString("text"), std::exception) << "no key is set";
}

TEST_F(BootSettingsTest, ThePackagesLanguageConfigurationCarriesThePanelTexts) {
    package.Write("lang.json", R"({"finalString":"FS","configStrings":[{"Type":"COMMON","Name":"common"}],
        "languageConfigs":[{"Language":6,"Display":"中文","VariantName":"cn","DefaultVoVariant":"vo_cn",
        "BundleStringList":["a","b"]}]})");
    package.Write("app_settings.json", R"({"language_config_file":"lang.json"})");
    app::BootSettings s;
    ASSERT_TRUE(app::LoadBootSettings(package.str(), s));
    ASSERT_TRUE(s.languages);
    EXPECT_EQ(s.languages->finalString, "FS");
    ASSERT_EQ(s.languages->languageConfigs.size(), 1u);
    // The file gives the language as a number, and 6 has to arrive as the Chinese enumerator.
    EXPECT_EQ(s.languages->languageConfigs[0].Language, YarvGame::Language::SystemLanguage::Chinese);
    EXPECT_EQ(s.languages->languageConfigs[0].BundleStringList, (std::vector<std::string>{"a", "b"}));

    // The demo's: every text the start-up panels and boxes take by number, those with a value ready for it.
    package.Write("app_settings.json", R"({"language_config_file":"language_config.json"})");
    package.Write("language_config.json",
                  engine::Files::ReadAllText(std::string(YARV_DEMO_PACKAGE_FILES) + "/language_config.json"));
    app::BootSettings demo;
    ASSERT_TRUE(app::LoadBootSettings(package.str(), demo));
    // Checked with ASSERT because the next line takes the first language without looking.
    ASSERT_TRUE(demo.languages && !demo.languages->languageConfigs.empty());
    const std::vector<std::string>& texts = demo.languages->languageConfigs[0].BundleStringList;
    // The numbers are positions in the list, so the highest, 35, needs at least 36 entries. A
    // number that is not listed here may have an empty text.
    for (int id : {1, 3, 5, 6, 8, 9, 10, 11, 13, 16, 20, 21, 22, 23, 24, 25, 27, 28, 31, 32, 33, 34, 35}) {
        ASSERT_LT(size_t(id), texts.size());
        EXPECT_FALSE(texts[size_t(id)].empty()) << id;
    }
    // The closing brace is left out of the search so that a placeholder with a format, such as
    // {0:F1}, matches as well as {0}. These numbers also occur in the loop above, so their range
    // is already checked.
    for (int id : {11, 16, 24, 27, 28}) EXPECT_NE(texts[size_t(id)].find("{0"), std::string::npos) << id;
}

}  // namespace
