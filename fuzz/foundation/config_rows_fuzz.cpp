// A configuration table document (an array of rows, the first the titles) through the table reader and
// every typed read of every cell, as the scripts and the configuration classes make them.
#include <cstdint>
#include <exception>
#include <string>

#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"

using YarvGame::Json::JsonManager;

namespace {

void ReadRow(const YarvGame::Json::ConfigRow& row) {
    for (const auto& [title, cell] : row.Entries()) {
        (void)cell;
        (void)row.Get<int64_t>(title);
        (void)row.Get<std::string>(title);
        (void)row.Get<YarvGame::Json::JsonArray>(title);
        (void)row.Get<YarvGame::Json::JsonObject>(title);
        (void)row.GetString(title);
        (void)row.GetList(title);
        try {
            (void)row.GetInt(title);
        } catch (const std::exception&) {
            // A cell that is no number in range: the caller's error.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    [[maybe_unused]] static const bool quiet = (engine::Log::ClearSinks(), true);
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const YarvGame::Json::ConfigRow& row : JsonManager::ParseConfigRows(text)) ReadRow(row);
    } catch (const std::exception&) {
        // Not a table document.
    }
    if (auto table = JsonManager::Parse2Table(text)) {
        try {
            for (const YarvGame::Json::ConfigRow& row : table->Iterate()) ReadRow(row);
        } catch (const std::exception&) {
            // A row shorter than the titles is out of range when it is read, as the table says.
        }
    }
    return 0;
}
