#include "assets/bundle/FileRecords.h"

#include <cmath>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <simdjson.h>

namespace YarvGame::AssetBundleModule {
namespace {

namespace od = simdjson::ondemand;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

void Check(simdjson::error_code e, std::string_view where) {
    if (e) Fail(std::string(where) + ": " + simdjson::error_message(e));
}

void ReadText(od::value v, NullableText& out, std::string_view key) {
    od::json_type t;
    Check(v.type().get(t), key);
    if (t == od::json_type::null) {
        out.reset();
        return;
    }
    std::string_view s;
    Check(v.get_string().get(s), key);
    out = std::string(s);
}

template <typename Int>
void ReadInt(od::value v, Int& out, std::string_view key) {
    od::json_type t;
    Check(v.type().get(t), key);
    if (t == od::json_type::null) Fail(std::string(key) + ": null for a number");
    int64_t n = 0;
    if (v.get_int64().get(n)) {
        // A number written with a fraction or exponent counts only when it is a whole number in range.
        double d = 0;
        Check(v.get_double().get(d), key);
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            Fail(std::string(key) + ": not a whole number in range");
        n = static_cast<int64_t>(d);
    }
    if constexpr (sizeof(Int) < sizeof(int64_t)) {
        if (n < INT32_MIN || n > INT32_MAX) Fail(std::string(key) + ": value out of range");
    }
    out = static_cast<Int>(n);
}

// Reads a JSON object of objects: `fill(record, key, value)` is called for every member of every entry.
template <typename Record>
struct FieldReader {
    std::string_view name;
    void (*read)(Record&, od::value, std::string_view);
};

#define YARV_TEXT_FIELD(R, f) FieldReader<R>{#f, [](R& r, od::value v, std::string_view k) { ReadText(v, r.f, k); }}
#define YARV_INT_FIELD(R, f) FieldReader<R>{#f, [](R& r, od::value v, std::string_view k) { ReadInt(v, r.f, k); }}

template <typename Record, typename Fill, typename OnEntry>
void WalkDict(const simdjson::padded_string& padded, const Fill& fill, OnEntry onEntry) {
    static thread_local od::parser parser;
    od::document doc;
    Check(parser.iterate(padded).get(doc), "dictionary");
    od::object root;
    Check(doc.get_object().get(root), "dictionary");
    for (auto field : root) {
        std::string_view key;
        Check(field.unescaped_key().get(key), "entry name");
        od::value value;
        Check(field.value().get(value), key);
        Record record;
        od::json_type t;
        Check(value.type().get(t), key);
        if (t != od::json_type::null) {
            od::object entry;
            Check(value.get_object().get(entry), key);
            size_t expected = 0;  // files list the members in field order: try the next one first
            for (auto member : entry) {
                std::string_view mname;
                Check(member.unescaped_key().get(mname), key);
                od::value mv;
                Check(member.value().get(mv), key);
                const size_t n = std::size(fill);
                size_t i = expected < n && fill[expected].name == mname ? expected : n;
                for (size_t j = 0; i == n && j < n; ++j)
                    if (fill[j].name == mname) i = j;
                if (i == n) continue;  // a member no field takes
                fill[i].read(record, mv, mname);
                expected = i + 1;
            }
        }
        onEntry(key, record);
    }
}

template <typename Record, typename Fill>
OrderedDict<Record> ParseDict(const simdjson::padded_string& padded, const Fill& fill) {
    OrderedDict<Record> dict;
    dict.reserve(padded.size() / 256 + 16);  // about one entry per 256 bytes of text
    WalkDict<Record>(padded, fill, [&](std::string_view key, Record& record) {
        dict.insert_or_assign(std::string(key), std::move(record));
    });
    return dict;
}


}  // namespace

int64_t AssetBundleMD5::GetFileSize(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(n);
}

std::string AssetBundleMD5::GenerateSrcAssetsMD5(const std::vector<std::string>& MD5Array, int index, int number) {
    std::string joined;
    for (int i = index; i < index + number; ++i) {
        if (i < 0 || static_cast<size_t>(i) >= MD5Array.size()) throw std::out_of_range("GenerateSrcAssetsMD5 index");
        joined += MD5Array[static_cast<size_t>(i)];
    }
    return Md5Hex(joined);
}

FileListDict ParseFileList(std::string_view json) {
    return ParseFileListPadded(simdjson::padded_string(json));
}

namespace {
const FieldReader<AssetBundleMD5> kListFields[] = {
    YARV_TEXT_FIELD(AssetBundleMD5, name),         YARV_INT_FIELD(AssetBundleMD5, size),
    YARV_TEXT_FIELD(AssetBundleMD5, assetsHash),   YARV_TEXT_FIELD(AssetBundleMD5, MD5),
    YARV_INT_FIELD(AssetBundleMD5, downloadLevel), YARV_INT_FIELD(AssetBundleMD5, abbLevel),
};
// The merge takes everything but the entry's own copy of its name (the member name is the bundle name).
const FieldReader<AssetBundleMD5> kListFieldsWithoutName[] = {
    YARV_INT_FIELD(AssetBundleMD5, size),          YARV_TEXT_FIELD(AssetBundleMD5, assetsHash),
    YARV_TEXT_FIELD(AssetBundleMD5, MD5),          YARV_INT_FIELD(AssetBundleMD5, downloadLevel),
    YARV_INT_FIELD(AssetBundleMD5, abbLevel),
};
const FieldReader<AssetBundleFileInfo> kInfoFields[] = {
    YARV_TEXT_FIELD(AssetBundleFileInfo, assetBundleName), YARV_TEXT_FIELD(AssetBundleFileInfo, internalName),
    YARV_INT_FIELD(AssetBundleFileInfo, downloadLevel),    YARV_TEXT_FIELD(AssetBundleFileInfo, localHash),
    YARV_TEXT_FIELD(AssetBundleFileInfo, downloadMD5),     YARV_TEXT_FIELD(AssetBundleFileInfo, downloadHash),
    YARV_INT_FIELD(AssetBundleFileInfo, size),             YARV_INT_FIELD(AssetBundleFileInfo, abbLevel),
    YARV_INT_FIELD(AssetBundleFileInfo, inAppAssetMark),
};
const FieldReader<CacheTempFile> kTempFields[] = {
    YARV_TEXT_FIELD(CacheTempFile, md5), YARV_TEXT_FIELD(CacheTempFile, assetBundleName),
    YARV_INT_FIELD(CacheTempFile, size), YARV_INT_FIELD(CacheTempFile, downloadSize),
};
}  // namespace

FileListDict ParseFileListPadded(const simdjson::padded_string& json) {
    return ParseDict<AssetBundleMD5>(json, kListFields);
}

void ForEachFileListEntry(const simdjson::padded_string& json,
                          const std::function<void(std::string_view, AssetBundleMD5&)>& onEntry, bool readName) {
    if (readName) WalkDict<AssetBundleMD5>(json, kListFields, onEntry);
    else WalkDict<AssetBundleMD5>(json, kListFieldsWithoutName, onEntry);
}

FileInfoDict ParseFileInfoDict(std::string_view json) {
    return ParseFileInfoDictPadded(simdjson::padded_string(json));
}

FileInfoDict ParseFileInfoDictPadded(const simdjson::padded_string& json) {
    return ParseDict<AssetBundleFileInfo>(json, kInfoFields);
}

CacheTempFileDict ParseCacheTempFileDict(std::string_view json) {
    return ParseCacheTempFileDictPadded(simdjson::padded_string(json));
}

CacheTempFileDict ParseCacheTempFileDictPadded(const simdjson::padded_string& json) {
    return ParseDict<CacheTempFile>(json, kTempFields);
}

NameDict ParseNameDict(std::string_view json) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& ex) {
        Fail(ex.what());
    }
    if (doc.is_null()) return {};
    if (!doc.is_object()) Fail("name map: not an object");
    NameDict dict;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_string()) Fail("name map: value of " + it.key() + " is not a text");
        dict.insert_or_assign(it.key(), it.value().get<std::string>());
    }
    return dict;
}

// The writer builds the text entry by entry: an ordered JSON document looks its members up linearly, which
// makes a 20,000-entry dictionary quadratic.
class DictWriter {
public:
    DictWriter() { out_ = "{"; }
    void BeginEntry(const std::string& name) {
        out_ += first_ ? "\n  " : ",\n  ";
        first_ = false;
        out_ += nlohmann::json(name).dump();
        out_ += ": {";
        firstMember_ = true;
    }
    void Member(const char* key, const NullableText& value) {
        Key(key);
        out_ += value ? nlohmann::json(*value).dump() : "null";
    }
    void Member(const char* key, int64_t value) {
        Key(key);
        out_ += std::to_string(value);
    }
    void EndEntry() { out_ += "\n  }"; }
    std::string Finish() {
        out_ += first_ ? "}" : "\n}";
        return std::move(out_);
    }

private:
    void Key(const char* key) {
        out_ += firstMember_ ? "\n    \"" : ",\n    \"";
        firstMember_ = false;
        out_ += key;
        out_ += "\": ";
    }
    std::string out_;
    bool first_ = true;
    bool firstMember_ = true;
};

std::string WriteFileInfoDict(const FileInfoDict& dict) {
    DictWriter w;
    for (const auto& [name, r] : dict) {
        w.BeginEntry(name);
        w.Member("assetBundleName", r.assetBundleName);
        w.Member("internalName", r.internalName);
        w.Member("downloadLevel", r.downloadLevel);
        w.Member("localHash", r.localHash);
        w.Member("downloadMD5", r.downloadMD5);
        w.Member("downloadHash", r.downloadHash);
        w.Member("size", r.size);
        w.Member("abbLevel", r.abbLevel);
        w.Member("inAppAssetMark", r.inAppAssetMark);
        w.EndEntry();
    }
    return w.Finish();
}

std::string WriteCacheTempFileDict(const CacheTempFileDict& dict) {
    DictWriter w;
    for (const auto& [name, r] : dict) {
        w.BeginEntry(name);
        w.Member("md5", r.md5);
        w.Member("assetBundleName", r.assetBundleName);
        w.Member("size", r.size);
        w.Member("downloadSize", r.downloadSize);
        w.EndEntry();
    }
    return w.Finish();
}

std::string WriteFileList(const FileListDict& dict) {
    DictWriter w;
    for (const auto& [name, r] : dict) {
        w.BeginEntry(name);
        w.Member("name", r.name);
        w.Member("size", r.size);
        w.Member("assetsHash", r.assetsHash);
        w.Member("MD5", r.MD5);
        w.Member("downloadLevel", r.downloadLevel);
        w.Member("abbLevel", r.abbLevel);
        w.EndEntry();
    }
    return w.Finish();
}

std::optional<simdjson::padded_string> LoadPadded(const std::string& path) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(path).get(text)) return std::nullopt;
    return text;
}

std::string Md5Hex(const void* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data, size, digest, &len, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 failed");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(len * 2, '0');
    for (unsigned int i = 0; i < len; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 15];
    }
    return out;
}

}  // namespace YarvGame::AssetBundleModule
