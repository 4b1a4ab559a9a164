#pragma once
// The script file reader with the client's reading rule, for "Main.lua" and every `require`.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/script/LuaState.h"

namespace LuaFramework {

// Where bundled scripts come from: the resource module's LoadLuaFile (the text asset of that name
// with the extension ".lua", with the "_64" suffix when 64-bit scripts are read). nullopt: no asset.
class ILuaBundleSource {
public:
    virtual ~ILuaBundleSource() = default;
    virtual std::optional<std::string> LoadLuaFile(const std::string& name) = 0;
};

class LuaLoader : public engine::ILuaFileReader {
public:
    // Bundle mode; is64 set for a 64-bit process.
    LuaLoader();

    // Whether 64-bit script bundles ("_64") are read; true on a 64-bit process once a loader exists.
    static inline bool is64 = false;
    // Bundle mode: always on in this client.
    bool beZip = true;

    // The source every loader reads bundled scripts from; until the resource module sets one, bundle
    // reads give no bytes.
    static void SetBundleSource(std::shared_ptr<ILuaBundleSource> source);
    static std::shared_ptr<ILuaBundleSource> BundleSource();

    // The state whose search paths are used outside bundle mode.
    void SetState(const engine::LuaState* state) { state_ = state; }

    // Refuses server-side names with "can't read {0}: invalid client file".
    std::optional<std::string> ReadFile(std::string_view name) override;

    // True for names that mark files that are not client scripts.
    static bool IsRefusedName(std::string_view name);

private:
    const engine::LuaState* state_ = nullptr;
};

}  // namespace LuaFramework
