#pragma once
// The post-process volume track: a global post-processing volume under the player for each clip's span,
// its weight following the clip's, with the clip's profile or one borrowed from an actor's volume.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/PostProcessVolume.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

// A volume that tracks lay over the scene.
class IVolume {
public:
    virtual ~IVolume() = default;
    virtual engine::SceneObject* CreateGo(YarvTimelineCtrl* timelineCtrl, int32_t layerNum) = 0;
    virtual std::string LayerName() const = 0;
    virtual void SetLayerName(const std::string& name) = 0;
    virtual float Priority() const = 0;
    virtual void SetPriority(float priority) = 0;
    virtual engine::Object* ProfileAsset() const = 0;
    virtual void SetProfileAsset(engine::Object* profile) = 0;
    virtual void SetWeight(float weight) = 0;
    virtual void Dispose() = 0;
};

// Over the pipeline's volume component; everything but CreateGo and Dispose does nothing (or reads empty)
// while there is no component.
class PostProcessVolume : public IVolume {
public:
    engine::Handle<engine::SceneObject> sceneObject;
    engine::Handle<engine::Volume> volume;

    engine::SceneObject* CreateGo(YarvTimelineCtrl* timelineCtrl, int32_t layerNum) override;
    std::string LayerName() const override;
    void SetLayerName(const std::string& name) override;
    float Priority() const override;
    void SetPriority(float priority) override;
    engine::Object* ProfileAsset() const override;
    void SetProfileAsset(engine::Object* profile) override;
    void SetWeight(float weight) override;
    // At the end of the frame while frames run, else at once.
    void Dispose() override;
};

// The steps every volume track shares; each does nothing without a volume.
class PostProcessCommonLogic {
public:
    static void OnEnterClip(IVolume* volume, int32_t layerNum, int32_t priority, engine::Object* profileAsset,
                            YarvTimelineCtrl* timelineCtrl);
    static void OnProcessFrame(IVolume* volume, float weight);
    static void OnLeaveClip(IVolume* volume);
};

// The project's layer names, for authoring tools.
class LayerHelper {
public:
    static inline std::vector<std::string> layerNameList;
    // The named layers, 0 to 31 in order.
    static const std::vector<std::string>& LayerNameList();
    // The position of the name in LayerNameList (not a layer number), or -1.
    static int32_t LayerIndex(const std::string& layerName);
};

class YarvPostProcessVolumeData : public YarvDataBase {
public:
    YarvPostProcessVolumeData() = default;
    // A copy starts without a volume of its own.
    YarvPostProcessVolumeData(const YarvPostProcessVolumeData& other)
        : YarvDataBase(other),
          layerNum(other.layerNum),
          priority(other.priority),
          profileAsset(other.profileAsset),
          select(other.select) {}
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvPostProcessVolumeData>(*this);
    }

    int32_t layerNum = 21;
    int32_t priority = 100;
    // None: borrowed from the selected object's volume on entry.
    engine::Handle<engine::VolumeProfile> profileAsset;
    std::shared_ptr<IVolume> volume;
    TargetSelect select;
};

class YarvPostProcessVolumeClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvPostProcessVolumeMixer : public YarvStateMixer {
public:
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvPostProcessVolumeTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterPostProcessVolumeTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
