#pragma once
// The virtual-camera track: each clip names a virtual camera, and the mixer tells the camera brain every
// frame which one or two of them to show and at what blend weight, through one override it holds from its
// first update until it is destroyed. Further clip kinds derive from YarvVirtualCamClipBase and
// YarvVirtualCamDataBase and ride the same mixer.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/VirtualCameras.h"
#include "engine/timeline/ExposedReference.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
class Transform;
}  // namespace engine

namespace YarvTimeline {

class ICameraModule;

class YarvVirtualCamDataBase : public YarvDataBase {
public:
    YarvVirtualCamDataBase() = default;
    YarvVirtualCamDataBase(const YarvVirtualCamDataBase&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvVirtualCamDataBase>(*this);
    }

    engine::Handle<engine::CameraBrain> Brain;
    engine::Handle<engine::VirtualCamera> VirtualCamera;
    double Start = 0;
    double End = 0;
    // Authored priorities would fight the override; scripts may switch this off before a play.
    static inline bool AssumeVirtualCameraLowPriority = true;

    bool IsValid() const { return static_cast<bool>(VirtualCamera); }
    virtual void OnEnterClip(engine::Playable clip) {}
    // The clip kind may pick or move its camera here, before the mixer reads it.
    virtual void OnMixerProcessFrame(engine::Playable clip) {}
    virtual void OnLeaveClip(engine::Playable clip) {}

    engine::Transform* GetTarget(const VirtualCamTargetSelect& select) const;
};

class YarvVirtualCamClipBase : public YarvClipBase {
public:
    static inline const std::string InvalidDisplayName = "Invalid";
    engine::ExposedReference<engine::VirtualCamera> VirtualCamera;

    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
    // The resolved camera's name, the tool's label of the clip.
    std::string GetDisplayName(const engine::PlayableGraph& graph) const;
    void InitializeData(YarvVirtualCamDataBase& data) const;
};

class YarvVirtualCamData : public YarvVirtualCamDataBase {
public:
    YarvVirtualCamData() = default;
    YarvVirtualCamData(const YarvVirtualCamData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvVirtualCamData>(*this);
    }

    VirtualCamTargetSelect follow;
    std::string followNodeName;
    VirtualCamTargetSelect lookAt;
    std::string lookAtNodeName;
    bool isOverride = true;

    // Points the camera's follow and look-at at the selected nodes (when it overrides them).
    void Init();
    static engine::Transform* GetNode(engine::Transform* root, const std::string& nodeName);
};

class YarvVirtualCamClip : public YarvVirtualCamClipBase {
public:
    bool UseTargetSelect = false;
    TargetSelect targetSelect;
    VirtualCamTargetSelect follow;
    std::string followNodeName;
    VirtualCamTargetSelect lookAt;
    std::string lookAtNodeName;
    bool isOverride = true;

    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvVirtualCamMixer : public YarvStateMixer {
public:
    struct ClipInfo {
        engine::VirtualCamera* vcam = nullptr;
        float weight = 0;
        double localTime = 0;
        double duration = 0;
    };

    bool useCameraModule = true;
    TargetSelect targetSelect;
    bool useLodZero = false;

    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnMixerDestroy() override;

    int32_t brainOverrideId() const { return mBrainOverrideId; }

private:
    engine::CameraBrain* FindBrain(engine::Object* bound);
    float GetDeltaTime(const engine::FrameData& info);

    ICameraModule* cameraModule = nullptr;
    engine::Handle<engine::CameraBrain> mBrain;
    int32_t mBrainOverrideId = -1;
    bool mPlaying = false;
    engine::Handle<engine::SceneObject> obj;
    float mLastOverrideFrame = -1;
};

class YarvVirtualCamTrack : public YarvTrackBase {
public:
    bool useCameraModule = true;
    TargetSelect targetSelect;
    bool useLodZero = true;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// The frame's track and clip types, registered for the timeline reader.
void RegisterFrameTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
