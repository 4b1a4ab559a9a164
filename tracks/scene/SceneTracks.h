#pragma once
// The small scene tracks: lights found by a configuration tag blended with each clip's light setting
// (YarvTagControlLight), the camera rig's character fill light switched for an own-side timeline
// (YarvChangeSceneObjectActive), and a full-screen decal material registered with the decal feature while
// its clip lasts, its values driven along curves (ScreenSpaceDecal).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/common/Color.h"
#include "engine/core/Object.h"
#include "engine/render/CameraRig.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/material/MaterialTracks.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

// ---- tag-controlled light ----

class YarvTagControlLightData : public YarvDataBase {
public:
    YarvTagControlLightData() = default;
    YarvTagControlLightData(const YarvTagControlLightData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvTagControlLightData>(*this);
    }
    engine::Color color{glm::vec4(1.0f)};
    float intensity = 1;
    float bounceIntensity = 1;
    float range = 10;
};

class YarvTagControlLightClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return static_cast<engine::ClipCaps>(19); }
};

class YarvTagControlLightMixer : public YarvMixerBase {
public:
    struct Own {
        engine::Handle<engine::Light> light;
        glm::vec4 color{1.0f};
        float intensity = 1;
        float bounceIntensity = 1;
        float range = 10;
    };

    std::optional<std::string> m_TagName;
    // Looked up once; set (possibly empty) from then on.
    std::optional<std::vector<engine::Handle<engine::Light>>> lights;
    // The lights' own values, one entry per light.
    std::vector<Own> records;

    void InitBindings();
    void OnInit() override { InitBindings(); }
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnDestroy() override;
};

class YarvTagControlLightTrack : public YarvTrackBase {
public:
    std::string tagName;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- fill light ----

class YarvChangeSceneObjectActiveData : public YarvDataBase {
public:
    YarvChangeSceneObjectActiveData() = default;
    YarvChangeSceneObjectActiveData(const YarvChangeSceneObjectActiveData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvChangeSceneObjectActiveData>(*this);
    }
    bool active = true;
};

using YarvChangeSceneObjectActiveClip = YarvMaterialClip<YarvChangeSceneObjectActiveData>;

class YarvChangeSceneObjectActiveMixer : public YarvStateMixer {
public:
    void ChangeActive(const YarvChangeSceneObjectActiveData& data, bool active);
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvChangeSceneObjectActiveTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                      int inputCount) const override {
        return CreateMixer<YarvChangeSceneObjectActiveMixer>(graph, inputCount, [](auto&) {});
    }
};

// ---- decal ----

// The append record with transfers: the decal material and what it is driven and given.
class ScreenSpaceDecalData : public AppendMaterialAndTransferData {
public:
    ScreenSpaceDecalData() = default;
    ScreenSpaceDecalData(const ScreenSpaceDecalData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<ScreenSpaceDecalData>(*this);
    }
};

using ScreenSpaceDecalClip = YarvMaterialClip<ScreenSpaceDecalData>;

class ScreenSpaceDecalMixer : public YarvStateMixer {
public:
    // A material's value recorded under a property name, and how many current clips hold it: a held record is
    // what the material goes back to, so a later entry does not replace it with a value a clip has written.
    struct Recorded {
        MatValueType kind = MatValueType::FLOAT;
        float f = 0;
        glm::vec4 v{0.0f};
        int32_t holders = 0;
    };
    using Key = std::pair<int32_t, std::string>;

    engine::Handle<engine::SceneObject> actor;
    engine::Handle<engine::SceneObject> self;
    std::map<Key, Recorded> originValueDict;

    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    void Hold(const ScreenSpaceDecalData* data, engine::Material* material, const std::string& name, MatValueType kind);
    std::unordered_map<const ScreenSpaceDecalData*, std::vector<Key>> held_;
};

class ScreenSpaceDecalTrack : public YarvTrackBase {
public:
    bool onlySkinMeshRenderer = true;
    TargetSelect selfSelect;
    TargetSelect targetSelect;
    bool addAtTheHead = false;
    bool useMaterialSetWay = false;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterSceneTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
