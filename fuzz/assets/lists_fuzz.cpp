// Downloaded bytes through every reader of the bundle file set: file lists, the local dictionary, resume
// records, the name map, the manifest and the bundle container itself. Readers either give a value or throw
// std::runtime_error; the container gives null. Whatever a list holds, no name that is not a safe file name
// may pass the name check.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/FileRecords.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/log/Log.h"

using namespace YarvGame::AssetBundleModule;

namespace {

// What the name check promises, said the slow way.
bool StaysInside(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find('/', start);
        if (name.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& [name, m] : ParseFileList(text)) {
            if (AssetBundleFileManager::IsSafeFileName(name) && !StaysInside(name)) __builtin_trap();
            (void)m;
        }
    } catch (const std::runtime_error&) {
    }
    try {
        auto d = ParseFileInfoDict(text);
        auto again = ParseFileInfoDict(WriteFileInfoDict(d));
        if (again.size() != d.size()) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    try {
        (void)ParseCacheTempFileDict(text);
    } catch (const std::runtime_error&) {
    }
    try {
        (void)ParseNameDict(text);
    } catch (const std::runtime_error&) {
    }
    try {
        auto m = engine::AssetBundleManifest::FromJson(text);
        for (const auto& n : m->GetAllAssetBundles()) (void)m->GetAllDependencies(n);
    } catch (const std::runtime_error&) {
    }
    if (auto bundle = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size)))
        for (const auto& name : bundle->GetAllAssetNames()) (void)bundle->ReadAssetBytes(name);
    return 0;
}
