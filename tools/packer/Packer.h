#pragma once
// The packer: a folder of source assets described by its "pack.json" becomes bundles, the manifest, the file
// list and the version file, laid out either as a package folder or as a resource-server folder.
//
// pack.json:
//   {"clientVersion": "1.0.0",
//    "bundles": [{"name": "ui/login", "variant": "hd", "level": 0, "abbLevel": 0,
//                 "dependencies": ["common/font"],
//                 "assets": [{"file": "login/panel.json", "name": "panel", "kind": "Prefab", "classId": 1}]}]}
// A bundle's file name is name + the bundle extension (+ "." + variant). Dependencies name other bundles of
// the same pack, with or without the extension. An asset's kind defaults by its file: "*.prefab.json" is a
// "Prefab", "*.playable.json" a "TimelineAsset", anything else a "TextAsset".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct PackOptions {
    std::string source;              // folder holding pack.json
    std::string out;                 // output root; files go to out/<platform>/
    std::string layout = "package";  // "package" or "server"
    std::string platform = "Android";
    int32_t xorKey = 0;   // package layout: scramble bundle files with the key's low 8 bits
    std::string nameKey;  // package layout: store bundles under derived internal names + ABDESNameDict.json
    std::optional<std::string> clientVersion;  // overrides pack.json's; "" leaves the version file out
};

struct PackedBundle {
    std::string name;      // bundle name as listed
    std::string fileName;  // name of the stored file
    int64_t size = 0;
    std::string md5;
    std::string assetsHash;
    int32_t level = 0;
    int32_t abbLevel = 0;
};

// Throws engine::FormatException (a bad pack description) or engine::IOException with a message naming the problem.
std::vector<PackedBundle> Pack(const PackOptions& options);

std::string Md5Hex(const void* data, size_t size);

}  // namespace tools
