// A downloaded file list through the merge as the update machine runs it: the bytes are the saved
// "DownloadFileList.json", the merge step reads them with its own reader and folds them into a small
// dictionary. A full, strict parse of the same bytes is the judge: a list it refuses must leave the
// dictionary as it was (and pause the machine), a list it accepts must be merged entry by entry.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleManager.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"

using namespace YarvGame::AssetBundleModule;
namespace fs = std::filesystem;

namespace {

const FileInfoDict& LocalDictionary() {
    static const FileInfoDict dict = [] {
        FileInfoDict d;
        for (const char* name : {"a.ab", "b.ab", "c/d.ab"}) {
            AssetBundleFileInfo r;
            r.assetBundleName = name;
            r.internalName = name;
            r.localHash = "h";
            r.downloadHash = "h";
            r.downloadMD5 = "m";
            r.size = 5;
            r.downloadLevel = 1;
            d[name] = r;
        }
        return d;
    }();
    return dict;
}

AssetBundleFileManager& Manager() {
    static AssetBundleFileManager* fm = [] {
        const fs::path root = fs::temp_directory_path() / ("yarv-fuzz-merge-" + std::to_string(::getpid()));
        fs::create_directories(root / "pkg");
        engine::PlatformInfo info;
        info.streamingAssetsPath = (root / "pkg").string();
        info.persistentDataPath = (root / "data").string();
        engine::Platform::Set(info);
        auto locator = std::make_shared<YarvGame::ZQAssetBundleLocator>();
        locator->SetConfig(std::make_shared<AssetBundleConfig>());
        Locator::SetInst(locator);
        AssetBundleManager::IsNeedDownloadAssetBundle = false;  // no file checks after the merge
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("yarv-fuzz-merge-" + std::to_string(::getpid())), ec);
        });
        return &AssetBundleManager::fileManager();
    }();
    return *fm;
}

// A record member's value as the strict parse reads it; none when the member cannot be such a value.
std::optional<NullableText> TextOfJson(const nlohmann::ordered_json& v) {
    if (v.is_null()) return NullableText();
    if (v.is_string()) return NullableText(v.get<std::string>());
    return std::nullopt;
}

std::optional<int64_t> IntOfJson(const nlohmann::ordered_json& v, int64_t lo, int64_t hi) {
    int64_t n = 0;
    if (v.is_number_unsigned()) {  // (an unsigned number also counts as an integer)
        if (v.get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
        n = int64_t(v.get<uint64_t>());
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        n = int64_t(d);
    } else {
        return std::nullopt;
    }
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

// Valid JSON the merge's reader may still refuse for its limits, not for its grammar.
bool BeyondReaderLimits(const nlohmann::ordered_json& v, int depth = 0) {
    if (depth > 512) return true;
    if (v.is_number_float() && !std::isfinite(v.get<double>())) return true;
    if (v.is_structured())
        for (const auto& e : v)
            if (BeyondReaderLimits(e, depth + 1)) return true;
    return false;
}

struct Expected {
    bool refused = false;
    bool undecided = false;
    FileInfoDict dict;
};

// One occurrence of a list entry, with every occurrence of its members in the order of the text: the
// merge's reader takes each one (a member given twice is read twice, and the later one wins), which a parse
// into a map would hide.
struct Occurrence {
    std::string name;
    enum class Kind { Object, Null, Other } kind = Kind::Other;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> members;
};

// Every occurrence of every entry of the top object, in order.
struct Occurrences {
    bool object = false;     // the text is a JSON object
    bool undecided = false;  // valid, but beyond what the merge's reader takes
    std::vector<Occurrence> entries;
};

Occurrences ReadOccurrences(const std::string& text) {
    Occurrences out;
    std::string member;
    using Event = nlohmann::ordered_json::parse_event_t;
    // Depth 1: the entries of the top object; depth 2: the members of an entry.
    auto callback = [&](int depth, Event event, nlohmann::ordered_json& parsed) {
        if (depth == 1) {
            if (event == Event::key) out.entries.push_back({parsed.get<std::string>(), Occurrence::Kind::Other, {}});
            if (out.entries.empty()) return true;
            if (event == Event::object_start) out.entries.back().kind = Occurrence::Kind::Object;
            if (event == Event::value && parsed.is_null()) out.entries.back().kind = Occurrence::Kind::Null;
        } else if (depth == 2 && !out.entries.empty() && out.entries.back().kind == Occurrence::Kind::Object) {
            if (event == Event::key)
                member = parsed.get<std::string>();
            else if (event == Event::value)
                out.entries.back().members.emplace_back(member, parsed);
            else if (event == Event::object_end || event == Event::array_end)
                // Only its kind matters (no member takes a structured value), and a copy would recurse per level.
                out.entries.back().members.emplace_back(
                    member, parsed.is_object() ? nlohmann::ordered_json::object() : nlohmann::ordered_json::array());
        }
        return true;
    };
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text, callback, /*allow_exceptions=*/false);
    out.object = !doc.is_discarded() && doc.is_object();
    out.undecided = out.object && BeyondReaderLimits(doc);
    return out;
}

// Largest size an entry may give: the capacity of the disk the bundles go to (at most 1 TiB).
int64_t MaxListedSize() {
    constexpr int64_t kFallback = int64_t(1) << 40;
    std::error_code ec;
    const auto space = fs::space(AssetBundleFileManager::DPath_Url(), ec);
    if (ec || space.capacity == 0 || space.capacity > uint64_t(kFallback)) return kFallback;
    return int64_t(space.capacity);
}

Expected Judge(const std::string& text) {
    Expected out;
    out.dict = LocalDictionary();
    // That parser takes a NUL byte for the end of the text; JSON has no place for one.
    if (text.find('\0') != std::string::npos) {
        out.refused = true;
        return out;
    }
    const Occurrences list = ReadOccurrences(text);
    if (!list.object) {
        out.refused = true;
        return out;
    }
    if (list.undecided) out.undecided = true;
    const int64_t maxSize = MaxListedSize();
    FileInfoDict d = out.dict;  // a list refused after some good entries changes nothing either
    for (const Occurrence& entry : list.entries) {
        if (entry.kind == Occurrence::Kind::Other) {
            out.refused = true;
            return out;
        }
        NullableText md5 = std::string(), hash = std::string();
        int64_t size = 0, level = 0;
        for (const auto& [key, v] : entry.members) {
            std::optional<NullableText> t;
            std::optional<int64_t> n;
            if (key == "MD5" || key == "assetsHash") {
                if (!(t = TextOfJson(v)))
                    out.refused = true;
                else
                    (key == "MD5" ? md5 : hash) = *t;
            } else if (key == "size") {
                if (!(n = IntOfJson(v, INT64_MIN, INT64_MAX)))
                    out.refused = true;
                else
                    size = *n;
            } else if (key == "downloadLevel" || key == "abbLevel") {
                if (!(n = IntOfJson(v, INT32_MIN, INT32_MAX)))
                    out.refused = true;
                else if (key == "downloadLevel")
                    level = *n;
            }
            if (out.refused) return out;
        }
        // An entry that cannot be fetched as listed: a size no disk holds, or a bundle to fetch (its hash is
        // not the one held before the merge) without an MD5.
        if (size < 0 || size > maxSize) {
            out.refused = true;
            return out;
        }
        if (!AssetBundleFileManager::IsSafeFileName(entry.name)) continue;
        const auto held = LocalDictionary().find(entry.name);
        const std::string_view heldHash = held == LocalDictionary().end() ? "" : TextOf(held->second.localHash);
        if (!TextOf(hash).empty() && TextOf(md5).empty() && TextOf(hash) != heldHash) {
            out.refused = true;
            return out;
        }
        auto it = d.find(entry.name);
        if (it == d.end()) {
            AssetBundleFileInfo fresh;
            fresh.assetBundleName = entry.name;
            fresh.internalName = entry.name;
            fresh.localHash = std::string();
            fresh.inAppAssetMark = 1;
            it = d.try_emplace(entry.name, std::move(fresh)).first;
        }
        auto& r = it.value();
        r.downloadMD5 = md5;
        r.downloadHash = hash;
        r.size = size;
        r.downloadLevel = int32_t(level);
    }
    out.dict = std::move(d);
    return out;
}

// The fields the list sets; the marks depend on every occurrence of a name listed twice, which a parse into
// a map does not keep.
bool SameListedFields(const AssetBundleFileInfo& a, const AssetBundleFileInfo& b) {
    return a.assetBundleName == b.assetBundleName && a.internalName == b.internalName && a.localHash == b.localHash &&
           a.downloadMD5 == b.downloadMD5 && a.downloadHash == b.downloadHash && a.size == b.size &&
           a.downloadLevel == b.downloadLevel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    AssetBundleFileManager& fm = Manager();
    fm.fileInfoDict = std::make_unique<FileInfoDict>(LocalDictionary());
    fm.configUpdateEnd = false;
    engine::Files::AtomicWrite(AssetBundleFileManager::DPath_Url() + std::string(AssetBundleDefine::DownloadFileList),
                               text);
    fm.nowStep = ABFileManagerInitStep::End;
    fm.nowState = ABFileManagerInitStepState::Start;
    fm.OnUpdate();

    const Expected want = Judge(text);
    const bool merged = fm.configUpdateEnd;
    if (want.undecided && !merged) return 0;
    if (merged == want.refused) __builtin_trap();  // merged a list the parse refuses, or refused a good one
    const FileInfoDict& got = *fm.fileInfoDict;
    if (got.size() != want.dict.size()) __builtin_trap();
    auto g = got.begin();
    for (const auto& [name, r] : want.dict) {
        if (g->first != name || !SameListedFields(g->second, r)) __builtin_trap();
        ++g;
    }
    return 0;
}
