#pragma once
// The game side's attribute record: names to texts, written and read through the client's JSON facade
// (indented). Every new record is stamped with a process-wide instance number under "data_ins_key". Main
// thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace YarvGame::Platform {

class YarvBaseData {
public:
    using Map = nlohmann::ordered_json;  // a JSON object of texts (or null)

    static constexpr const char* kInstanceKey = "data_ins_key";

    YarvBaseData();

    // An absent text is stored as null.
    void SetData(const std::string& name, std::optional<std::string> value);
    void SetData(const std::string& name, const char* value) { SetData(name, std::optional<std::string>(value)); }
    void SetData(const std::string& name, bool value);
    void SetData(const std::string& name, int32_t value);

    // The empty text when the name is absent or null.
    std::string GetData(const std::string& name) const;
    // 0 for an empty text; FormatException for a text that is not a 32-bit integer.
    int32_t GetInt(const std::string& name) const;
    bool GetBool(const std::string& name) const;

    std::string DataToString() const;
    // Drops everything (the instance key too) for what the text holds; an absent or empty text is "{}".
    // Throws the JSON facade's errors for a text that is not an object of texts.
    void StringToData(std::optional<std::string_view> text);
    void copyData(const YarvBaseData& other);

    Map& attMap() { return map_; }
    const Map& attMap() const { return map_; }

    // The next instance number, for tests that reason about it.
    static int64_t nextInstance();

private:
    Map map_ = Map::object();
};

}  // namespace YarvGame::Platform
