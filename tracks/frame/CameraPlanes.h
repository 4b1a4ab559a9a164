#pragma once
// Two track families that cover the view with the camera module's full-screen black plane: the fade plane
// tints the screen with a colour whose opacity follows a curve, and the hide scene hides the scene's
// transition root behind black fades. CamPlaneCtrl switches the plane and sets its tint.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/common/Color.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/maths/Curve.h"
#include "engine/render/CameraRig.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class ICameraModule;

class CamPlaneCtrl {
public:
    void Init();
    void ShowPlane(bool show);
    void FindBlackScreen();
    // The colour's alpha is replaced by `alpha`; the same alpha as last time writes nothing.
    void SetAlpha(float alpha, const engine::Color& colour);

    bool isShowing() const { return m_bIsShowing; }
    engine::MeshRenderer* renderer() const { return m_kRenderer.Get(); }

private:
    ICameraModule* m_cameraModule = nullptr;
    engine::MaterialPropertyBlock m_kMatPropBlock;
    engine::Handle<engine::MeshRenderer> m_kRenderer;
    float m_fCurAlpha = std::numeric_limits<float>::lowest();
    bool m_bIsShowing = false;
    bool hasTryFindBlackScreen = false;
};

// ---- fade camera plane ----

class YarvFadeCameraPlaneData : public YarvDataBase {
public:
    YarvFadeCameraPlaneData() = default;
    YarvFadeCameraPlaneData(const YarvFadeCameraPlaneData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvFadeCameraPlaneData>(*this);
    }

    engine::Color color{0, 0, 0, 1};
    float TargetValue = 1.0f;
    // Over the clip's normalised time; a curve without keys holds the opacity at TargetValue.
    engine::AnimationCurve curve;
};

class YarvFadeCameraPlaneClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvFadeCameraPlaneMixer : public YarvStateMixer {
public:
    CamPlaneCtrl planeCtrl;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
};

class YarvFadeCameraPlaneTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- hide scene ----

class YarvHideSceneData : public YarvDataBase {
public:
    YarvHideSceneData() = default;
    YarvHideSceneData(const YarvHideSceneData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvHideSceneData>(*this);
    }

    float FadeTime = 0.0f;
    bool IsFadeOpen = true;
};

class YarvHideSceneClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvHideSceneMixer : public YarvStateMixer {
public:
    static constexpr const char* HideNodeName = "Scene_Transition";

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

    engine::SceneObject* hidden() const { return _transitionGo.Get(); }
    const CamPlaneCtrl& planeCtrl() const { return m_kPlaneCtrl; }

private:
    void Hide(const YarvHideSceneData& data, bool hide);
    void FadeStep(float fadeTime, float t, float begin, bool hide);
    void HideScene(bool hide);

    CamPlaneCtrl m_kPlaneCtrl;
    std::vector<engine::SceneObject*> _TmpGoList;
    engine::Handle<engine::SceneObject> _transitionGo;
    float prevTime = 0.0f;
};

class YarvHideSceneTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterCameraPlaneTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
