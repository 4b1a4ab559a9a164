// The web configuration files step 3 downloads, through the readers and the lookups the step makes of
// them: whatever a server sends, a file is read or refused with an error, never more.
//
// Input: byte 0 selects the file (package table, product table, group table, notice list, server list,
// web config, packaged server list); the remaining bytes are its body.
#include <cstdint>
#include <exception>
#include <string>

#include "engine/log/Log.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/WebConfigFiles.h"

using namespace YarvGame::StartUp;

namespace {

void Read(uint8_t file, const std::string& body) {
    switch (file % 7) {
        case 0: {
            auto objects = YarvGame::Json::JsonManager::Deserialize<std::vector<YarvGame::Json::JsonNode>>(body);
            for (const PackageConfig::Group& group : PackageConfig::Load(objects)) {
                (void)group.HasPackage("com.yarv.client");
                (void)PackageConfig::MatchKeys(group.funcKey);
            }
            break;
        }
        case 1:
            ProductConfig::Instance().Load(body);
            (void)ProductConfig::Instance().GetProductId("item");
            ProductConfig::Reset();
            break;
        case 2: {
            GroupConfig config(body);
            for (const char* version : {"1.5.0.0", "0", "99999.99999.99999"}) (void)config.FindGroup(version, "100");
            break;
        }
        case 3:
            NoticeConfig::Load(body);
            NoticeConfig::Reset();
            break;
        case 4: {
            ServerListConfig list(body);
            (void)list.IsInternalLoginMode();
            (void)list.GetLoginUrls();
            for (const Game& game : list.GetServerList()) {
                (void)list.GetServerState(game.id);
                (void)list.GetServerNameByID(game.id);
                list.SetLoginServer(game.id);  // raises in unified mode: caught below
            }
            break;
        }
        case 5: {
            WebConfig config = WebConfig::Parse(body);
            (void)config.GetPatchServerUrls();
            WebConfig::InitInstance(body);
            (void)WebConfig::VersionMin();
            (void)WebConfig::VersionMax();
            WebConfig::Reset();
            break;
        }
        case 6: (void)YarvGame::Json::JsonManager::Deserialize<Version::WebServerUrl>(body); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    [[maybe_unused]] static const bool quiet = (engine::Log::ClearSinks(), true);
    if (size < 1) return 0;
    try {
        Read(data[0], std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const std::exception&) {
        // A refused file: what the step turns into its box.
    }
    return 0;
}
