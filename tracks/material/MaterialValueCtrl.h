#pragma once
// The value side of the material tracks: what a clip's operations find on the materials when it is entered is
// recorded, keywords switch at entry, values follow each clip's curve every frame, and the leave writes the
// records back. The mixer that owns it decides which renderers take part and what they show; this only
// touches values.
//
// Overlapping clips share the records: a clip entered while another is current records what the earlier
// one has written so far, so after both leave a property both touch keeps the value it had at the later
// entry. Records are keyed by the material's instance id and hold a handle, so a material destroyed
// meanwhile (an appended instance freed at an earlier leave) is skipped rather than written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>
#include <tsl/ordered_map.h>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/playables/Playable.h"
#include "engine/render/Renderer.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

using MaterialArray = std::vector<engine::Handle<engine::Material>>;

// A renderer that takes part and the array recorded for it, in the order renderers were first recorded.
struct RecordedRenderer {
    engine::Handle<engine::Renderer> renderer;
    MaterialArray materials;
};
using RendererMaterials = tsl::ordered_map<int32_t, RecordedRenderer>;

// A property name with its hash taken once, so that a frame hashes each operation's name once however many
// materials it meets.
struct HashedName {
    std::string_view name;
    size_t hash;
    explicit HashedName(std::string_view n) : name(n), hash(std::hash<std::string_view>{}(n)) {}
};
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    size_t operator()(const HashedName& n) const { return n.hash; }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    bool operator()(const HashedName& a, std::string_view b) const { return a.name == b; }
    bool operator()(std::string_view a, const HashedName& b) const { return a == b.name; }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, NameEqual>;

class MaterialValueCtrl {
public:
    // The value recorded at entry, and the one last written since (what a write is compared with), side by
    // side so that a frame finds both at once.
    template <class T>
    struct Value {
        T org{};
        T cur{};
        bool written = false;
    };
    struct MatValues {
        NameMap<Value<float>> Floats;
        NameMap<Value<glm::vec4>> Colors;
        NameMap<Value<glm::vec4>> Vector4s;
        NameMap<Value<engine::Handle<engine::Texture>>> Textures;
    };

    MaterialValueCtrl() = default;
    MaterialValueCtrl(const MaterialValueCtrl&) = delete;
    MaterialValueCtrl& operator=(const MaterialValueCtrl&) = delete;

    // Fixes the renderer set (the map's order); records and keyword states stay.
    void OnFirstFrame(const RendererMaterials& orgMatData, const std::vector<std::string>* chooseShaders,
                      bool useMultiMats);
    void OnEnterClip(const std::vector<MaterialOperationData>& materialOperations);
    void ProcessFrame(engine::Playable clipPlayable, const std::vector<MaterialOperationData>& materialOperations);
    void OnLeaveClip(const std::vector<MaterialOperationData>& materialOperations);

    static void TrySetKeyword(engine::Material* material, const std::string& keyword, bool enable);

    // What was recorded for a material, or null (tests and the bench read it).
    const MatValues* RecordOf(const engine::Material* material) const;
    size_t rendererCount() const { return _orgRenders.size(); }

private:
    struct Record {
        engine::Handle<engine::Material> material;
        MatValues values;
    };
    struct KeywordRecord {
        engine::Handle<engine::Material> material;
        std::unordered_map<std::string, bool> states;
    };

    void RecordOriValues(const std::vector<MaterialOperationData>& materialOperations);
    void SetSingleMatValueBySetWay(const MaterialOperationData& operation, const HashedName& name, float factor,
                                   engine::Material* material, MatValues& values);
    void TrySetValueBackBySetWay(MatValueType valueType, const std::string& name);
    bool Chosen(const engine::Material* material) const;

    std::vector<engine::Handle<engine::Renderer>> _orgRenders;
    std::vector<MaterialArray> _orgMats;
    // The last written values live beside the records; every entry forgets them.
    std::unordered_map<int32_t, Record> _orgValues;
    std::unordered_map<int32_t, KeywordRecord> m_orgVals_keyword;
    bool m_useMultiMats = false;
    std::vector<std::string> m_chooseShaders;
    // A frame's value operations with their names hashed and factors read, kept for its capacity.
    struct FrameOperation {
        const MaterialOperationData* operation;
        HashedName name;
        float factor;
    };
    std::vector<FrameOperation> _frameOps;
};

}  // namespace YarvTimeline
