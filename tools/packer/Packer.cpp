/*
 * Builds asset bundles from a source folder described by pack.json and writes them with the lists
 * that describe them. Pack first collects and checks all bundle names, then builds, hashes and
 * writes each archive, and writes the manifest, file list, name dictionary and client version
 * last. The server layout keeps plain names and bytes, while the other layout may rename files and
 * XOR their contents. Bad descriptions and failed reads or writes end the run with an exception.
 */
#include "tools/packer/Packer.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/FileRecords.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/common/Exceptions.h"

namespace fs = std::filesystem;
using YarvGame::AssetBundleModule::AssetBundleDefine;

namespace tools {
namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw engine::IOException("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates missing parent folders first, since a bundle name may contain slashes and so lead into
// subfolders.
void WriteFile(const fs::path& p, const void* data, size_t size) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so the check after it also catches a write that fails only at
    // the end, as on a full disk.
    out.close();
    if (!out) throw engine::IOException("cannot write " + p.string());
}

void WriteText(const fs::path& p, const std::string& text) { WriteFile(p, text.data(), text.size()); }

// A name that is to become a path below a folder: relative, no "..", no back slashes, no control characters.
bool IsSafeRelative(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    // Unsigned, so that the bytes of UTF-8 letters count as 128 and above and are not mistaken for
    // control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    std::stringstream ss(name);
    std::string part;
    // Each part between slashes is checked by itself: "a/../b" and "a//b" are refused, while
    // "a..b" passes.
    while (std::getline(ss, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

}  // namespace

std::string Md5Hex(const void* data, size_t size) { return YarvGame::AssetBundleModule::Md5Hex(data, size); }

std::vector<PackedBundle> Pack(const PackOptions& o) {
    const fs::path source(o.source);
    nlohmann::json pack;
    try {
        pack = nlohmann::json::parse(ReadFile(source / "pack.json"));
    } catch (const nlohmann::json::exception& ex) {
        throw engine::FormatException("pack.json: " + std::string(ex.what()));
    }
    const bool server = o.layout == "server";
    const fs::path outDir = fs::path(o.out) / o.platform;
    fs::create_directories(outDir);

    // First pass: bundle names, so that dependencies can be checked against the whole pack.
    const auto& bundles = pack.at("bundles");
    std::vector<std::string> names;
    std::set<std::string> known;
    for (const auto& b : bundles) {
        // The variant follows the extension, so names that differ only in their variant are
        // separate bundles.
        std::string name = b.at("name").get<std::string>() + std::string(AssetBundleDefine::ExtName);
        std::string variant = b.value("variant", std::string());
        if (!variant.empty()) name += "." + variant;
        if (!IsSafeRelative(name)) throw engine::FormatException("bundle name cannot be a file name: " + name);
        if (!known.insert(name).second) throw engine::FormatException("bundle listed twice: " + name);
        names.push_back(name);
    }

    // The ordered JSON type keeps entries in the order they are added, so the lists follow the
    // order of pack.json.
    engine::AssetBundleManifest manifest;
    nlohmann::ordered_json fileList = nlohmann::ordered_json::object();
    nlohmann::ordered_json nameDict = nlohmann::ordered_json::object();
    std::vector<PackedBundle> packed;
    // The list is keyed by the logical name; the dictionary leads from that name to the file name
    // on disk.
    const auto addListEntry = [&](const PackedBundle& p) {
        fileList[p.name] = {{"name", p.name}, {"size", p.size},           {"assetsHash", p.assetsHash},
                            {"MD5", p.md5},   {"downloadLevel", p.level}, {"abbLevel", p.abbLevel}};
        if (!o.nameKey.empty()) nameDict[p.name] = p.fileName;
    };

    // The first pass added one name per bundle or threw, so the same index fits both lists.
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& b = bundles[i];
        std::vector<std::string> deps;
        for (const auto& d : b.value("dependencies", nlohmann::json::array())) {
            std::string dep = d.get<std::string>();
            // A dependency may be written with or without the extension; the name as given is
            // tried first. One on a variant has to be spelled out in full, because only the
            // extension is added here. Bundles further down the list are accepted too.
            if (!known.count(dep)) dep += std::string(AssetBundleDefine::ExtName);
            if (!known.count(dep))
                throw engine::FormatException(names[i] + ": unknown dependency " + d.get<std::string>());
            deps.push_back(dep);
        }
        manifest.AddBundle(names[i], deps);

        engine::AssetBundleWriter writer(names[i]);
        // Collects what the content hash is made from: the bundle's name, then each asset's name
        // and the MD5 of its bytes. Renaming or reordering assets therefore changes the hash as
        // well.
        std::string contentKey = names[i] + "\n";
        for (const auto& a : b.value("assets", nlohmann::json::array())) {
            const std::string file = a.at("file").get<std::string>();
            if (!IsSafeRelative(file))
                throw engine::FormatException(names[i] + ": asset file outside the source: " + file);
            const std::string bytes = ReadFile(source / file);
            // "*.prefab.json" sources are object templates and "*.playable.json" ones timelines, each named
            // without the double extension.
            const std::string fileName = fs::path(file).filename().string();
            std::string defaultName = fs::path(file).stem().string();
            std::string defaultKind = "TextAsset";
            // For "hero.prefab.json" the stem would be "hero.prefab"; this makes the name "hero"
            // and the kind "Prefab". A file such as "notes.txt" keeps "notes" and "TextAsset".
            // Values in pack.json override both.
            for (const auto& [ext, kind] : {std::pair<std::string_view, const char*>{".prefab.json", "Prefab"},
                                            {".playable.json", "TimelineAsset"}}) {
                if (fileName.size() > ext.size() && fileName.ends_with(ext)) {
                    defaultName = fileName.substr(0, fileName.size() - ext.size());
                    defaultKind = kind;
                }
            }
            const std::string assetName = a.value("name", defaultName);
            writer.Add(assetName, a.value("kind", defaultKind), a.value("classId", 0), bytes);
            contentKey += assetName + "\n" + Md5Hex(bytes.data(), bytes.size()) + "\n";
        }
        std::vector<uint8_t> archive = writer.Build();

        PackedBundle p;
        p.name = names[i];
        p.level = b.value("level", 0);
        p.abbLevel = b.value("abbLevel", 0);
        // The content hash covers the assets, not the archive, so a repack of unchanged assets keeps it.
        p.assetsHash = Md5Hex(contentKey.data(), contentKey.size());
        p.fileName = p.name;
        // The name on disk becomes the MD5 of the key, a colon and the logical name, so the same
        // key gives the same file name on each run.
        if (!server && !o.nameKey.empty()) {
            const std::string keyed = o.nameKey + ":" + p.name;
            p.fileName = Md5Hex(keyed.data(), keyed.size()) + std::string(AssetBundleDefine::ExtName);
        }
        // Only the low byte of the key counts: 0x105 applies 0x05 to every byte, and 0x100 changes
        // nothing.
        if (!server && (o.xorKey & 0xff) != 0)
            for (auto& c : archive) c ^= static_cast<uint8_t>(o.xorKey & 0xff);
        // Size and MD5 are taken after the XOR, so they describe the file as written and can be
        // checked without undoing it.
        p.size = static_cast<int64_t>(archive.size());
        p.md5 = Md5Hex(archive.data(), archive.size());
        WriteFile(outDir / p.fileName, archive.data(), archive.size());
        addListEntry(p);
        packed.push_back(p);
    }

    const std::string manifestText = manifest.ToJson();
    WriteText(outDir / std::string(AssetBundleDefine::AssetBundleManifestFileName), manifestText);
    // The manifest is written under its plain name and without the XOR in either layout. It gets
    // an entry in the file list but is not among the returned bundles.
    PackedBundle m;
    m.name = m.fileName = std::string(AssetBundleDefine::AssetBundleManifestFileName);
    m.size = static_cast<int64_t>(manifestText.size());
    m.md5 = Md5Hex(manifestText.data(), manifestText.size());
    m.assetsHash = m.md5;
    addListEntry(m);

    // Written after the manifest's entry was added, so that the list includes it.
    WriteText(outDir / std::string(AssetBundleDefine::FileList), fileList.dump(2));
    if (!server && !o.nameKey.empty())
        WriteText(outDir / std::string(AssetBundleDefine::AssetBundleNameDict), nameDict.dump(2));
    // A version in the options wins over the one in pack.json, even when it is empty; an empty
    // version writes no file.
    const std::string version = o.clientVersion ? *o.clientVersion : pack.value("clientVersion", std::string());
    if (!version.empty()) WriteText(outDir / "client_version", version);
    return packed;
}

}  // namespace tools
