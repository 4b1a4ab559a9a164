#pragma once
// Bundled scripts held in memory, by name, for tests that boot the script host on text of their own.
#include <map>
#include <optional>
#include <string>

#include "host/lua/LuaLoader.h"

namespace testsupport {

class ScriptFiles : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        auto it = files.find(name);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::map<std::string, std::string> files;
};

}  // namespace testsupport
