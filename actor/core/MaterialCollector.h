#pragma once
// The one owner of an actor's material arrays. It remembers each renderer's raw shared array, gives a renderer
// private copies the first time anything wants to change its materials (copy on write, one copy per shared
// material per renderer), inserts and removes appended materials, keeps per-slot stacks of replacements, and
// registers the materials it hands out under their instance ids so that material operations can name them by
// an integer. Reset2Shared puts every renderer back on its raw array and frees everything made since.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/common/Color.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace YarvGame::Actor {

using MaterialArray = std::vector<engine::Handle<engine::Material>>;

class MaterialCollector {
public:
    explicit MaterialCollector(const std::vector<engine::Renderer*>& renders);
    ~MaterialCollector();
    MaterialCollector(const MaterialCollector&) = delete;
    MaterialCollector& operator=(const MaterialCollector&) = delete;

    // While on and no renderer is taken over, reads answer the raw shared arrays themselves.
    bool SharedMode = false;

    // The renderer's current array (taken over on first read outside shared mode); null, with a warning, for a
    // renderer the collector does not know. The array stays the collector's: callers read it.
    const MaterialArray* GetMats(engine::Renderer* renderer);
    // A copy of `material` inserted at `index` (negative, or beyond the end: last); its id, or 0.
    int32_t AppendMat(engine::Renderer* renderer, engine::Material* material, int32_t index);
    void DestroyAppend(int32_t materialId);
    // A copy of `material` pushed on raw slot `index`'s replacement stack and shown; its id, or 0.
    int32_t ReplaceMat(engine::Renderer* renderer, engine::Material* material, int32_t index);
    void CancelReplace(engine::Renderer* renderer, int32_t index, int32_t materialId);
    void Reset2Shared();

    bool IsAppendMat(const engine::Material* material) const;
    bool IsReplacedMat(const engine::Material* material) const;

    int32_t Add(engine::Material* material);
    bool Destroy(int32_t materialId);
    bool Remove(int32_t materialId);
    bool IsSame(int32_t materialId, const engine::Material* material) const;
    // The registered material, or null.
    engine::Material* Find(int32_t materialId) const;

    void ModifyProp(int32_t materialId, std::string_view name, float value);
    void ModifyProp(int32_t materialId, std::string_view name, const engine::Color& value);
    void ModifyProp(int32_t materialId, std::string_view name, const glm::vec4& value);
    void ModifyProp(int32_t materialId, std::string_view name, engine::Texture* value);
    float GetFloatProp(int32_t materialId, std::string_view name) const;
    engine::Color GetColorProp(int32_t materialId, std::string_view name) const;
    glm::vec4 GetVectorProp(int32_t materialId, std::string_view name) const;
    engine::Texture* GetTextureProp(int32_t materialId, std::string_view name) const;
    bool IsKeywordEnabled(int32_t materialId, std::string_view keyword) const;
    void ModifyKeyword(int32_t materialId, std::string_view keyword, bool enabled);

    // Gives a renderer a new raw shared array (refused while it records a non-empty one), or an empty one.
    void SetRendererMats(engine::Renderer* renderer, MaterialArray materials);
    void RemoveRendererMats(engine::Renderer* renderer);

    // `destination` (one longer than `source`) gets the source's elements with `material` at `index`
    // (negative: last).
    static void CopyMats(const MaterialArray& source, MaterialArray& destination, engine::Material* material,
                         int32_t index);
    // A new array without element `index`; the input itself for a negative or too large index.
    template <typename T>
    static std::vector<T> RemoveAt(const std::vector<T>& array, int32_t index) {
        if (index < 0 || static_cast<size_t>(index) >= array.size()) return array;
        std::vector<T> out;
        out.reserve(array.size() - 1);
        for (size_t i = 0; i < array.size(); ++i)
            if (i != static_cast<size_t>(index)) out.push_back(array[i]);
        return out;
    }

private:
    using CopyMap = std::unordered_map<const engine::Material*, engine::Handle<engine::Material>>;
    using ReplaceStack = std::vector<engine::Handle<engine::Material>>;

    // The renderer's own array, copying its materials the first time; null for an unknown renderer.
    MaterialArray* TakeOver(engine::Renderer* renderer);
    MaterialArray Clone(engine::Renderer* renderer, const MaterialArray& shared);
    ReplaceStack& GetReplaceList(engine::Renderer* renderer, int32_t index);
    // The slot's raw material, or this renderer's copy of it.
    engine::Material* RawOrCopy(engine::Renderer* renderer, int32_t index);
    bool ReplaceCurMat(engine::Renderer* renderer, int32_t index, engine::Material* material);
    void Assign(engine::Renderer* renderer, const MaterialArray& array);

    struct RawEntry {
        engine::Handle<engine::Renderer> renderer;
        MaterialArray mats;
    };
    std::unordered_map<engine::Renderer*, RawEntry> _rawSharedMats;
    std::unordered_map<engine::Renderer*, MaterialArray> _curRenderMats;
    std::unordered_map<engine::Renderer*, CopyMap> _shared2InstMat;
    struct AppendEntry {
        engine::Handle<engine::Material> material;
        engine::Renderer* renderer = nullptr;
    };
    std::unordered_map<const engine::Material*, AppendEntry> _appendMats;
    std::unordered_map<engine::Renderer*, std::unordered_map<int32_t, ReplaceStack>> _replaceDict;
    std::unordered_set<const engine::Material*> _replacedMats;
    std::unordered_map<int32_t, engine::Handle<engine::Material>> _id2Mat;
};

// Reads a renderer's materials the way the current mode wants: its own copies while playing, its shared
// materials otherwise.
class MatGetter {
public:
    static void SetMode(bool isPlaying);
    static bool IsPlaying() { return _isPlaying; }
    static MaterialArray Get(engine::Renderer* renderer);

private:
    using Reader = MaterialArray (*)(engine::Renderer*);
    static inline bool _isPlaying = false;
    static Reader _getter;
};

}  // namespace YarvGame::Actor
