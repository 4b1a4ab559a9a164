#pragma once
// Tracks that put an interface object on screen for a clip's span, under the UI effects node, mirrored
// for the opposing side when asked, paused with the timeline and given back on leave: one spawned from a
// referenced template and played as an effect (YarvUIEffect), one spawned by template name (YarvCreateUI).
// A loader that spawns nothing leaves the clip without an instance.

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class IRes;

// What both UI data carry while their clip is entered.
struct UIInstance {
    bool mirror = false;
    std::shared_ptr<IRes> res;
    engine::Handle<engine::Transform> oriParent;
};

class YarvUIEffectData : public YarvDataBase, public UIInstance {
public:
    YarvUIEffectData() = default;
    YarvUIEffectData(const YarvUIEffectData& other)
        : YarvDataBase(other), UIInstance{other.mirror, nullptr, {}}, EffectTemplate(other.EffectTemplate) {}
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvUIEffectData>(*this);
    }
    engine::Handle<engine::SceneObject> EffectTemplate;
};

class YarvUIEffectClip : public YarvClipBase {
public:
    engine::Handle<engine::SceneObject> realPrefab;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    bool isPrefabUI() const override { return true; }
    engine::SceneObject* GetPrefab(engine::Object* resolver) const override { return realPrefab.Get(); }
};

class YarvUIEffectMixer : public YarvStateMixer {
public:
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override {}
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;
};

class YarvUIEffectTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

class YarvCreateUIData : public YarvDataBase, public UIInstance {
public:
    YarvCreateUIData() = default;
    YarvCreateUIData(const YarvCreateUIData& other)
        : YarvDataBase(other),
          UIInstance{other.mirror, nullptr, {}},
          prefabName(other.prefabName),
          moduleName(other.moduleName) {}
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvCreateUIData>(*this);
    }
    std::string prefabName;
    std::string moduleName;
};

class YarvCreateUIClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    bool isPrefabUI() const override { return true; }
    std::string GetPrefabName() const override;
};

class YarvCreateUIMixer : public YarvStateMixer {
public:
    static constexpr const char* kEffectsParentPath = "UICanvas/GUIRoot/UI_Effects_Panel/Node_EffectsParent";
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override {}
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;
};

class YarvCreateUITrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterUITracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
