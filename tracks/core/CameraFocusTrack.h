#pragma once
// The camera focus track: during each clip the object carrying the active virtual camera travels to a
// point of interest, stays, and travels back, and it is put back where it was when the clip is left.
// A clip entered without a camera parent leaves the camera alone for its whole span.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "foundation/toolkit/FloatRange.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class ICameraModule;

// Where a camera track looks; the game's camera tracks read the same values.
enum class CameraPos : int32_t {
    SELF = 0,
    TARGET = 1,
    SELF_CENTER = 2,
    TARGET_CENTER = 3,
    SELF_NO_ROTATE = 4,
    NONE = 5,
};

class YarvCameraFocusData : public YarvDataBase {
public:
    YarvCameraFocusData() = default;
    YarvCameraFocusData(const YarvCameraFocusData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvCameraFocusData>(*this);
    }

    // Fractions of the clip's duration: the move in ends at min, the hold at max.
    FloatRange focusDuration;
    CameraPos TargetPos = CameraPos::SELF;
    glm::vec3 m_kParentOrgPos{0.0f};
    glm::vec3 m_kEndPos{0.0f};
};

class YarvCameraFocusClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvCameraFocusMixer : public YarvStateMixer {
public:
    ICameraModule* cameraModule = nullptr;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    bool Moves(const YarvCameraFocusData* data) const;
    // The entered clips that found a camera parent.
    std::vector<const YarvCameraFocusData*> moving_;
};

class YarvCameraFocusTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterCameraFocusTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
