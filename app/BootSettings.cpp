/*
 * Reads the package's settings file into a BootSettings and later passes the deployment values to
 * the modules that use them. The two steps are separate: LoadBootSettings checks form and pairing,
 * while ApplyDeploymentSettings leaves judging the cipher values and the server key to their
 * owners. Both turn exceptions into an error line and false, and both treat an empty value as not
 * supplied.
 */
#include "app/BootSettings.h"

#include <exception>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "foundation/zip/ZipHelper.h"
#include "net/packet/Net.h"
#include "startup/login/LoginProcesses.h"

namespace app {

namespace {

bool ParseHexKey(const std::string& hex, std::vector<uint8_t>& out) {
    // Two digits make one byte, so "0a1b" gives 2 bytes, while an odd or empty run is refused
    // before anything is written.
    if (hex.empty() || hex.size() % 2 != 0) return false;
    out.resize(hex.size() / 2);
    size_t length = 0;
    // No separator: the key is one run of digits.
    if (OPENSSL_hexstr2buf_ex(out.data(), out.size(), &length, hex.c_str(), '\0') != 1) return false;
    // Trims the buffer to the count the parser reports.
    out.resize(length);
    return true;
}

// The path of the package file the setting `key` names; raises for a name outside the package or missing.
std::string PackageFile(const std::string& packageDir, const nlohmann::json& doc, const char* key) {
    const std::string name = doc.at(key).get<std::string>();
    const std::string path = packageDir + "/" + name;
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "../b". The file is
    // looked for only after the name has passed.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/' || !engine::Files::FileExists(path))
        throw engine::FileNotFoundException(std::string(key) + " \"" + name + "\" is not a file of the package");
    return path;
}

}  // namespace

bool LoadBootSettings(const std::string& packageDir, BootSettings& settings) {
    const std::string path = packageDir + "/app_settings.json";
    if (!engine::Files::FileExists(path)) return true;
    try {
        const auto doc = nlohmann::json::parse(engine::Files::ReadAllText(path));
        // value() keeps the present setting when the name is absent, but raises for a value of the
        // wrong type or a document that is not an object.
        settings.analyticsAppId = doc.value("analytics_app_id", settings.analyticsAppId);
        settings.crashReportAppId = doc.value("crash_report_app_id", settings.crashReportAppId);
        if (doc.contains("traffic_key")) {
            const std::string hex = doc.at("traffic_key").get<std::string>();
            // Parsed into a local first, so a bad key leaves settings.trafficKey as it was.
            std::vector<uint8_t> key;
            if (!ParseHexKey(hex, key))
                throw engine::FormatException("traffic_key is not an even run of hexadecimal digits");
            settings.trafficKey = std::move(key);
        }
        settings.zipCipherKey = doc.value("zip_cipher_key", settings.zipCipherKey);
        settings.zipCipherIv = doc.value("zip_cipher_iv", settings.zipCipherIv);
        // Unequal emptiness means exactly one of the two was given.
        if (settings.zipCipherKey.empty() != settings.zipCipherIv.empty())
            throw engine::FormatException("zip_cipher_key and zip_cipher_iv go together");
        if (doc.contains("game_server_key_file"))
            settings.gameServerKey = engine::Files::ReadAllText(PackageFile(packageDir, doc, "game_server_key_file"));
        if (doc.contains("language_config_file"))
            settings.languages = YarvGame::Json::JsonManager::Deserialize<YarvGame::Language::LanguageConfigGroup>(
                engine::Files::ReadAllText(PackageFile(packageDir, doc, "language_config_file")));
    } catch (const std::exception& e) {
        engine::Log::ErrorF("yarv-client: {}: {}", path, e.what());
        // Fields read before the error keep their new values, so after false the settings may be
        // half filled.
        return false;
    }
    return true;
}

bool ApplyDeploymentSettings(const BootSettings& settings) {
    // With no key supplied, the endpoint keeps the one it has.
    if (!settings.trafficKey.empty()) YarvGame::Network::Net::Instance().SetDefaultKey(settings.trafficKey);
    // Testing the key alone is enough for settings from LoadBootSettings, which refuses one
    // without the other.
    if (!settings.zipCipherKey.empty()) {
        try {
            YarvGame::Zip::ZipHelper::SetCipherSettings(settings.zipCipherKey, settings.zipCipherIv);
        } catch (const std::exception& e) {
            // The message states the shape that was wanted, never the text that was given.
            engine::Log::ErrorF("yarv-client: the string cipher's settings: {}", e.what());
            return false;
        }
    }
    if (!settings.gameServerKey.empty()) {
        try {
            YarvGame::StartUp::Login::ProcessLoginSyn::SetPinnedServerKey(settings.gameServerKey);
        } catch (const std::exception& e) {
            // The traffic key and cipher settings are already in force at this point; a failure
            // here does not take them back.
            engine::Log::ErrorF("yarv-client: the game server's key: {}", e.what());
            return false;
        }
    }
    return true;
}

}  // namespace app
