/*
 * Finds script text by module name: the name is normalized, checked against refused suffixes, then
 * read from the shared bundle source or the state's search paths.
 */
#include "host/lua/LuaLoader.h"

#include <cctype>
#include <mutex>

namespace LuaFramework {

namespace {

// Guards the pointer alone. Readers take a shared_ptr copy, so a source replaced during a read
// lives until that read ends.
std::mutex gSourceMutex;
std::shared_ptr<ILuaBundleSource> gSource;

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    s = s.substr(s.size() - suffix.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The casts matter because toupper is undefined for negative char values.
        if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(suffix[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

LuaLoader::LuaLoader() {
    beZip = true;
    is64 = sizeof(void*) == 8;
}

void LuaLoader::SetBundleSource(std::shared_ptr<ILuaBundleSource> source) {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = std::move(source);
}

std::shared_ptr<ILuaBundleSource> LuaLoader::BundleSource() {
    std::lock_guard<std::mutex> lock(gSourceMutex);
    return gSource;
}

bool LuaLoader::IsRefusedName(std::string_view name) {
    // Case is ignored and just the end counts: "login_gs" is refused, "login_gs2" is not.
    for (std::string_view suffix : {"_GS", "_GC", "_LS", "_C2S", "_S"}) {
        if (EndsWithNoCase(name, suffix)) return true;
    }
    return false;
}

std::optional<std::string> LuaLoader::ReadFile(std::string_view name) {
    std::string module = engine::NormalizeModuleName(name);
    // Checked after normalizing, so the name tested is the name read. Refusal throws, while a
    // source not yet set gives nullopt.
    if (IsRefusedName(module)) throw engine::LuaException("can't read " + module + ": invalid client file");
    if (beZip) {
        std::shared_ptr<ILuaBundleSource> source = BundleSource();
        if (!source) return std::nullopt;
        return source->LoadLuaFile(module);
    }
    if (!state_) return std::nullopt;
    return state_->ReadFromSearchPath(module);
}

}  // namespace LuaFramework
