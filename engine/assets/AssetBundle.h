#pragma once
// Our bundle container: one zip archive per bundle holding its assets and a small index
// ("bundle.index.json": the bundle name and, per asset, its name, kind, class id and archive entry).
// Dependencies between bundles are not in the container; the manifest carries them.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"

struct zip;

namespace engine {

struct BundleAssetEntry {
    std::string name;  // asset name inside the bundle
    std::string kind;  // asset kind ("Prefab", "Sprite", "TextAsset", ...)
    int32_t classId = 0;
    std::string entry;  // archive entry holding the asset's bytes
};

class AssetBundle {
public:
    static constexpr std::string_view kIndexEntry = "bundle.index.json";
    // What one asset may inflate to: a downloaded bundle's few megabytes must not become gigabytes in memory.
    // The largest asset a bundle holds (a texture, a clip, a timeline) stays well below it.
    static constexpr uint64_t kMaxAssetBytes = uint64_t(64) << 20;

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // Synchronous opens; null (with an error log naming the source) when the bytes are not a bundle.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes);

    const std::string& name() const { return name_; }
    const std::vector<BundleAssetEntry>& entries() const { return entries_; }
    std::vector<std::string> GetAllAssetNames() const;
    const BundleAssetEntry* Find(std::string_view assetName) const;
    bool Contains(std::string_view assetName) const { return Find(assetName) != nullptr; }

    // The asset's stored bytes; nullopt for an unknown asset, after Unload, or when the entry cannot be read
    // or would inflate beyond kMaxAssetBytes (logged with the bundle, the asset and the bound).
    std::optional<std::vector<uint8_t>> ReadAssetBytes(std::string_view assetName) const;
    std::optional<std::string> ReadAssetText(std::string_view assetName) const;

    // Closes the archive; later reads find nothing. Safe to call twice.
    void Unload();
    bool isLoaded() const;

    // Bundles currently open in the process (tests use it to see that nothing leaks).
    static int OpenCount();
    // The bundles open now and still held by someone, in the order they were opened.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    // Closes every bundle open now; their holders keep objects that read nothing.
    static void UnloadAllAssetBundles();

private:
    AssetBundle() = default;
    static std::shared_ptr<AssetBundle> Open(zip* archive, const std::string& source,
                                             std::shared_ptr<std::vector<uint8_t>> memory);

    mutable std::mutex mutex_;  // libzip archives are not safe for concurrent reads
    zip* archive_ = nullptr;
    std::string source_;  // the file (or "<memory>") it was opened from, for the lines that name it
    std::shared_ptr<std::vector<uint8_t>> memory_;  // backing bytes of a bundle opened from memory
    std::string name_;
    std::vector<BundleAssetEntry> entries_;
};

// An asynchronous open. The archive is opened on a worker thread; `isDone` polls, `assetBundle` waits for the
// result (completing the open at once from the caller's point of view).
class AssetBundleCreateRequest : public IAsyncOperation {
public:
    static std::shared_ptr<AssetBundleCreateRequest> FromFile(std::string path);
    static std::shared_ptr<AssetBundleCreateRequest> FromMemory(std::vector<uint8_t> bytes);
    // A request that is already done with the given result (null: the open failed).
    static std::shared_ptr<AssetBundleCreateRequest> Completed(std::shared_ptr<AssetBundle> bundle);

    bool isDone() const;
    float progress() const { return isDone() ? 1.0f : 0.0f; }
    bool IsDone() const override { return isDone(); }
    std::shared_ptr<AssetBundle> assetBundle();

    AssetBundleCreateRequest() = default;

private:
    void Finish(std::shared_ptr<AssetBundle> bundle);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::shared_ptr<AssetBundle> bundle_;
};

// Writes one container. Used by the packer and by tests that need a bundle on the spot.
class AssetBundleWriter {
public:
    explicit AssetBundleWriter(std::string bundleName) : name_(std::move(bundleName)) {}
    void Add(BundleAssetEntry entry, std::vector<uint8_t> bytes);
    void Add(std::string name, std::string kind, int32_t classId, std::string_view bytes);
    // The archive bytes; identical input gives identical bytes (entries carry a fixed time stamp).
    std::vector<uint8_t> Build() const;
    // Throws IOException when the file cannot be written.
    void WriteTo(const std::string& path) const;

private:
    std::string name_;
    std::vector<std::pair<BundleAssetEntry, std::vector<uint8_t>>> assets_;
};

}  // namespace engine
