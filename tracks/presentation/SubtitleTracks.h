#pragma once
// The subtitle track: a single subtitle puts its interface object under the UI effect root for its clip and
// tells the scripts' "GL_Subtitle" module when it starts and ends (the scripts fill and scroll the text); a
// subtitle group tells the module of a configuration id and its templates, which the scripts handle whole.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class IRes;

class YarvSubtitleClipBase : public YarvClipBase {};

class YarvSubtitleDataBase : public YarvDataBase {
public:
    YarvSubtitleDataBase() = default;
    YarvSubtitleDataBase(const YarvSubtitleDataBase& other) : YarvDataBase(other) {}
    virtual void OnEnter() {}
    virtual void OnLeave() {}
    virtual void OnUpdate(engine::Playable clip) {}
};

class YarvSubtitleData : public YarvSubtitleDataBase {
public:
    YarvSubtitleData() = default;
    // The instance and its parent belong to one clip's run, never to a copy.
    YarvSubtitleData(const YarvSubtitleData& other)
        : YarvSubtitleDataBase(other),
          stringId(other.stringId),
          prefab(other.prefab),
          offsetPos(other.offsetPos),
          isRollPlay(other.isRollPlay),
          subtitleSpeed(other.subtitleSpeed) {}
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvSubtitleData>(*this);
    }

    int32_t stringId = 0;
    // The interface template, by the name the play's loader spawns it under.
    std::string prefab;
    glm::vec3 offsetPos{0.0f};
    bool isRollPlay = false;
    int32_t subtitleSpeed = 1;
    std::shared_ptr<IRes> res;
    engine::Handle<engine::Transform> oriParent;

    void OnEnter() override;
    void OnLeave() override;
};

class YarvSubtitleClip : public YarvSubtitleClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    bool isPrefabUI() const override { return true; }
    std::string GetPrefabName() const override;
};

class YarvSubtitleBatchData : public YarvSubtitleDataBase {
public:
    YarvSubtitleBatchData() = default;
    YarvSubtitleBatchData(const YarvSubtitleBatchData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvSubtitleBatchData>(*this);
    }

    int32_t ConfigId = 0;
    // The group's templates by name, handed to the scripts as an array.
    std::vector<std::string> Prefabs;

    void OnEnter() override;
    void OnLeave() override;
};

class YarvSubtitleBatchClip : public YarvSubtitleClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvSubtitleMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;

    YarvSubtitleDataBase* curData() const { return _curData; }

private:
    YarvSubtitleDataBase* _curData = nullptr;
    engine::Playable _curPlayable;
};

class YarvSubtitleTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterSubtitleTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
