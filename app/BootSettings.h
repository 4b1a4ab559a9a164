#pragma once
// The settings a package supplies to a start-up boot ("app_settings.json"): the identities of the
// analytics and crash-report agents and the deployment's secrets, none of which the client builds in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/language/LanguageModule.h"

namespace app {

struct BootSettings {
    // Identities the package supplies ("app_settings.json"); empty when it names none.
    std::string analyticsAppId;
    std::string crashReportAppId;
    // The key both directions of a game connection start with ("traffic_key", hexadecimal).
    std::vector<uint8_t> trafficKey;
    // The string cipher's key and initialisation vector as Base64 ("zip_cipher_key", "zip_cipher_iv");
    // both or neither.
    std::string zipCipherKey;
    std::string zipCipherIv;
    // The game server's public key as PEM text (read from the package file "game_server_key_file"
    // names): the only key the handshake accepts.
    std::string gameServerKey;
    // The language configuration start-up hands to the language module, with the start-up panels' texts
    // (read from the package file "language_config_file" names); none for the built-in one.
    std::optional<YarvGame::Language::LanguageConfigGroup> languages;
};

// Reads "app_settings.json" of the package; a missing file leaves the defaults, a bad one (or a key that
// is not hexadecimal, or a key or language file that cannot be read) is an error line and false. Secrets are never
// part of the line.
bool LoadBootSettings(const std::string& packageDir, BootSettings& settings);

// Hands the deployment settings to their owners: the network endpoint's traffic key, the string cipher's
// key and the pinned game-server key. False (after an error line) for a pinned key that is not a public
// key or a cipher key of the wrong shape.
bool ApplyDeploymentSettings(const BootSettings& settings);

}  // namespace app
