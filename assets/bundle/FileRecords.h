#pragma once
// The records of the bundle file set and their JSON files. A text field never set is null in the files; a
// member missing on reading leaves the field at its default.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "assets/bundle/NullableText.h"

namespace simdjson {
struct padded_string;
}

namespace YarvGame::AssetBundleModule {

// An entry of a file list ("FileList.json", "DownloadFileList.json"); the member name is the bundle name.
struct AssetBundleMD5 {
    NullableText name;
    int64_t size = 0;
    NullableText assetsHash = std::string();
    NullableText MD5 = std::string();
    int32_t downloadLevel = 0;
    int32_t abbLevel = 0;

    // Length of the file in bytes; 0 when it does not exist.
    static int64_t GetFileSize(const std::string& path);
    // MD5 text of the UTF-8 bytes of `number` texts from `index` on, joined without separator.
    static std::string GenerateSrcAssetsMD5(const std::vector<std::string>& MD5Array, int index, int number);
};

// A text member as read from a parsed document, or null; the view lives as long as the document does.
struct TextView {
    std::string_view text;
    bool null = false;
};

// A file-list entry read without copying its texts (what the merge takes before it changes anything).
struct FileListEntryView {
    TextView name{{}, true};
    int64_t size = 0;
    TextView assetsHash;
    TextView MD5;
    int32_t downloadLevel = 0;
    int32_t abbLevel = 0;
};

// A bundle's record in the local file dictionary.
struct AssetBundleFileInfo {
    NullableText assetBundleName;
    NullableText internalName;
    int32_t downloadLevel = 0;
    NullableText localHash;
    NullableText downloadMD5;
    NullableText downloadHash;
    int64_t size = 0;
    int32_t abbLevel = 0;
    int32_t inAppAssetMark = 0;

    bool NeedDownload() const { return !TextOf(downloadHash).empty() && TextOf(localHash) != TextOf(downloadHash); }
    bool HasAbResToLocally() const { return !TextOf(localHash).empty(); }
    void ResetDownloadMark() { localHash = std::string(); }
};

// A resume record of a partial download.
struct CacheTempFile {
    NullableText md5;
    NullableText assetBundleName;
    int64_t size = 0;
    int64_t downloadSize = 0;
};

// Text keys that can be looked up by a view, without making a text first.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

// Where the index of the dictionary built last on this thread lives. Readers that file thousands of
// records fetch each record's index slot ahead of time; knowing the address only serves as that hint.
struct DictIndexMemory {
    uintptr_t data = 0;
    size_t count = 0;
    size_t entrySize = 0;
};
inline thread_local DictIndexMemory lastDictIndexMemory;

// The standard allocator, noting every allocation that is not of records (that is, the index).
template <typename T>
struct DictAllocator {
    using value_type = T;
    DictAllocator() noexcept = default;
    template <typename U>
    DictAllocator(const DictAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        T* p = std::allocator<T>().allocate(n);
        if constexpr (!IsRecordPair<T>::value) lastDictIndexMemory = {reinterpret_cast<uintptr_t>(p), n, sizeof(T)};
        return p;
    }
    void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    friend bool operator==(const DictAllocator&, const DictAllocator&) noexcept { return true; }

private:
    template <typename U>
    struct IsRecordPair : std::false_type {};
    template <typename V>
    struct IsRecordPair<std::pair<std::string, V>> : std::true_type {};
};

// Records live in one vector in file order: a pointer to a record stays valid until the next insertion.
template <typename T>
using OrderedDict = tsl::ordered_map<std::string, T, TextHash, TextEqual, DictAllocator<std::pair<std::string, T>>,
                                     std::vector<std::pair<std::string, T>, DictAllocator<std::pair<std::string, T>>>>;

using FileListDict = OrderedDict<AssetBundleMD5>;
using FileInfoDict = OrderedDict<AssetBundleFileInfo>;
using CacheTempFileDict = OrderedDict<CacheTempFile>;
using NameDict = OrderedDict<std::string>;

// Readers throw engine::FormatException on text that is not such a dictionary: not JSON, text after its end, or a
// member of the wrong type (also one no field takes is read through). The JSON null document reads as
// an empty dictionary only where the caller says so.
FileListDict ParseFileList(std::string_view json);
FileInfoDict ParseFileInfoDict(std::string_view json);
CacheTempFileDict ParseCacheTempFileDict(std::string_view json);
NameDict ParseNameDict(std::string_view json);
// The same over a file read straight into parser-ready memory (large lists are read without a copy).
FileListDict ParseFileListPadded(const simdjson::padded_string& json);
FileInfoDict ParseFileInfoDictPadded(const simdjson::padded_string& json);
CacheTempFileDict ParseCacheTempFileDictPadded(const simdjson::padded_string& json);
// Walks a file list entry by entry without keeping it; the entry may be moved from. Without `readName` the
// entry's `name` member is skipped (it stays null).
void ForEachFileListEntry(const simdjson::padded_string& json,
                          const std::function<void(std::string_view name, AssetBundleMD5& entry)>& onEntry,
                          bool readName = true);
// The same walk with the entries' texts as views into the parser's memory. The views (and `name`) stay
// valid while `json` lives and until the next parse of any of these readers on the calling thread.
void ForEachFileListEntryView(const simdjson::padded_string& json,
                              const std::function<void(std::string_view name, const FileListEntryView& entry)>& onEntry,
                              bool readName = true);
// The file's bytes ready for those parsers; none when it cannot be read.
std::optional<simdjson::padded_string> LoadPadded(const std::string& path);

std::string WriteFileInfoDict(const FileInfoDict& dict);
std::string WriteCacheTempFileDict(const CacheTempFileDict& dict);
std::string WriteFileList(const FileListDict& dict);

std::string Md5Hex(const void* data, size_t size);
inline std::string Md5Hex(std::string_view text) { return Md5Hex(text.data(), text.size()); }

}  // namespace YarvGame::AssetBundleModule
