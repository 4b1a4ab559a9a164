/*
 * Drives the full-screen plane for two track families: one fades a tint over the view, the other
 * masks the moment a scene root is switched off or back on. Entering a fading clip shows the
 * plane, each update turns the clip's time into an opacity for SetAlpha, and leaving hides the
 * plane again. Each mixer owns its own CamPlaneCtrl, which needs Init and then ShowPlane before
 * SetAlpha has a renderer to write to.
 */
#include "tracks/frame/CameraPlanes.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "tracks/game/YarvTmlEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

namespace {

const engine::Color kBlack{0, 0, 0, 1};

}  // namespace

// ---- plane controller ----

void CamPlaneCtrl::Init() {
    // The lowest float equals no real opacity, so the first SetAlpha after Init gets past the
    // same-alpha test.
    m_fCurAlpha = std::numeric_limits<float>::lowest();
    m_cameraModule = YarvTimelineCtrl::cameraModule();
}

// Acts on a change of state only, so a repeated call leaves the current tint alone. A switch ends
// at alpha 0: the plane comes up clear and the mixer's next update gives it its opacity.
void CamPlaneCtrl::ShowPlane(bool show) {
    if (show == m_bIsShowing) return;
    m_bIsShowing = show;
    // ShowBlackCamera is called on the concrete module type, hence the cast; a null module also
    // gives null here and takes the error path.
    auto* game = dynamic_cast<YarvCameraModule*>(m_cameraModule);
    if (!game) {
        engine::Log::Error("YarvTimelineCtrl can't find CameraModule.");
        return;
    }
    game->ShowBlackCamera(show);
    // The search has to come before SetAlpha, which does nothing without a renderer.
    FindBlackScreen();
    SetAlpha(0.0f, kBlack);
}

void CamPlaneCtrl::FindBlackScreen() {
    if (hasTryFindBlackScreen) return;
    // Set before the search, so a miss is logged once and not tried again by this controller;
    // SetAlpha then stays without effect.
    hasTryFindBlackScreen = true;
    engine::SceneObject* plane = engine::SceneObject::FindWithTag("BlackScreen");
    if (!plane) {
        engine::Log::Error("[CamPlaneCtrl] no object tagged BlackScreen was found");
        return;
    }
    m_kRenderer = engine::Handle<engine::MeshRenderer>(plane->GetComponent<engine::MeshRenderer>());
    // Starting from the renderer's present block lets SetAlpha hand it back with only the tint
    // changed.
    if (engine::MeshRenderer* renderer = m_kRenderer.Get()) renderer->GetPropertyBlock(m_kMatPropBlock);
}

void CamPlaneCtrl::SetAlpha(float alpha, const engine::Color& colour) {
    engine::MeshRenderer* renderer = m_kRenderer.Get();
    if (!renderer || alpha == m_fCurAlpha) return;
    m_fCurAlpha = alpha;
    m_kMatPropBlock.SetColor("_TintColor", glm::vec4(colour.r, colour.g, colour.b, alpha));
    renderer->SetPropertyBlock(m_kMatPropBlock);
}

// ---- fade camera plane ----

engine::Playable YarvFadeCameraPlaneClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvFadeCameraPlaneData>(graph, *this);
}

void YarvFadeCameraPlaneMixer::OnInit() { planeCtrl.Init(); }
void YarvFadeCameraPlaneMixer::OnEnterClip(engine::Playable) { planeCtrl.ShowPlane(true); }
void YarvFadeCameraPlaneMixer::OnLeaveClip(engine::Playable) { planeCtrl.ShowPlane(false); }

void YarvFadeCameraPlaneMixer::OnPause(bool isPause) {
    // A resume between clips has no tint to show: the plane would stay up until some later leave.
    planeCtrl.ShowPlane(!isPause && !currentPlayables.empty());
}

void YarvFadeCameraPlaneMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    // OnPause has taken the plane down; after a resume the next update sets the opacity again.
    if (IsPaused) return;
    for (const engine::Playable& clip : currentPlayables) {
        auto* data = clip.GetBehaviourAs<YarvFadeCameraPlaneData>();
        if (!data) continue;
        const double duration = clip.GetDuration();
        // At 1 s of a 4 s clip n is 0.25. If the curve gives 0.5 there and TargetValue is 0.8, the
        // plane gets alpha 0.4. A clip of zero length is read at the curve's start.
        const float n = duration > 0 ? static_cast<float>(clip.GetTime() / duration) : 0.0f;
        // Each clip's own value: one without a curve holds its target even after one with a curve.
        const float value = data->curve.keys().empty() ? 1.0f : data->curve.Evaluate(n);
        planeCtrl.SetAlpha(value * data->TargetValue, data->color);
    }
}

engine::Playable YarvFadeCameraPlaneTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                            int inputCount) const {
    return CreateMixer<YarvFadeCameraPlaneMixer>(graph, inputCount, [](YarvFadeCameraPlaneMixer&) {});
}

// ---- hide scene ----

engine::Playable YarvHideSceneClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvHideSceneData>(graph, *this);
}

void YarvHideSceneMixer::OnInit() {
    _TmpGoList.clear();
    m_kPlaneCtrl.Init();
}

void YarvHideSceneMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvHideSceneData>();
    if (!data) return;
    // Only a warning: the clip still plays, and OnMixerUpdate then runs the opening fade alone.
    if (data->IsFadeOpen && clip.GetDuration() < data->FadeTime)
        engine::Log::Error("[YarvHideScene]" + (timelineCtrl ? timelineCtrl->sceneObject()->name() : std::string()) +
                           "渐变时间大于Clip时长，检查设置");
    // FadeStep compares the window's middle with this time, so each clip has to start again from
    // zero or its first switch could be missed.
    prevTime = 0.0f;
    Hide(*data, true);
}

void YarvHideSceneMixer::Hide(const YarvHideSceneData& data, bool hide) {
    // Without a usable fade time the scene switches at once and the plane stays down. Otherwise
    // only the plane is raised or lowered here, and FadeStep makes the switch at full black.
    if (!data.IsFadeOpen || data.FadeTime <= 0) {
        m_kPlaneCtrl.ShowPlane(false);
        HideScene(hide);
        return;
    }
    if (hide) {
        _transitionGo = {};
        m_kPlaneCtrl.ShowPlane(true);
    } else {
        m_kPlaneCtrl.ShowPlane(false);
    }
}

void YarvHideSceneMixer::OnMixerUpdate(const engine::FrameData&, engine::Object*) {
    if (IsPaused) return;
    for (const engine::Playable& clip : currentPlayables) {
        auto* data = clip.GetBehaviourAs<YarvHideSceneData>();
        if (!data || !data->IsFadeOpen || !(data->FadeTime > 0)) continue;
        const float t = static_cast<float>(clip.GetTime());
        const float D = static_cast<float>(clip.GetDuration());
        const float F = data->FadeTime;
        // The closing fade fills the last F seconds. With D = 5 and F = 2 it starts at 3, and
        // before that the opening fade runs from 0 to 2. With D = 1.5 and F = 2 the start would be
        // -0.5, so it moves to the clip's end and OnLeaveClip brings the scene back.
        float s = D - F;
        if (s < 0) s = D;
        if (t < s)
            FadeStep(F, t, 0.0f, true);
        else
            FadeStep(F, t, s, false);
    }
}

// One fade window: opacity climbs to 1 over the first half and falls back over the second. With
// fadeTime 2 and begin 3 the middle is 4, so t = 3.5 gives 0.5, t = 4 gives 1 and t = 4.5 gives
// 0.5. Past the window the clamp holds it at 0.
void YarvHideSceneMixer::FadeStep(float fadeTime, float t, float begin, bool hide) {
    const float h = fadeTime / 2;
    const float m = begin + h;
    const float opacity = t < m ? std::clamp((t - begin) / h, 0.0f, 1.0f) : 1.0f - std::clamp((t - m) / h, 0.0f, 1.0f);
    // The scene switches once, at full black, when the step crosses the window's middle.
    if (t >= m && m > prevTime) HideScene(hide);
    // Once this has reached the middle, later steps no longer count as crossing it.
    prevTime = t;
    // Has to follow HideScene, whose restoring branch sets alpha 0; written last, the opacity
    // keeps this frame black.
    m_kPlaneCtrl.SetAlpha(opacity, kBlack);
}

void YarvHideSceneMixer::OnLeaveClip(engine::Playable clip) {
    if (auto* data = clip.GetBehaviourAs<YarvHideSceneData>()) Hide(*data, false);
    // Covers a clip left before its closing fade reached the middle. If the root is already back,
    // the handle is empty and only the alpha is cleared.
    HideScene(false);
    _TmpGoList.clear();
}

void YarvHideSceneMixer::HideScene(bool hide) {
    if (!hide) {
        // Only the root this mixer switched off is reactivated, and the handle gives null if that
        // object has been destroyed meanwhile.
        if (engine::SceneObject* go = _transitionGo.Get()) go->SetActive(true);
        _transitionGo = {};
        m_kPlaneCtrl.SetAlpha(0.0f, kBlack);
        return;
    }
    _TmpGoList.clear();
    if (engine::Scene* scene = engine::SceneManager::Get().activeScene()) {
        _TmpGoList = scene->GetRootGameObjects();
    } else {
        // A client that loaded no scene keeps its roots in the world's one scene.
        for (engine::Transform* root : engine::World::Get().sceneRoots()) _TmpGoList.push_back(root->sceneObject());
    }
    // Walks from the back, so of several roots with the name the last one is hidden, and the
    // search stops there.
    for (auto it = _TmpGoList.rbegin(); it != _TmpGoList.rend(); ++it) {
        engine::SceneObject* go = *it;
        if (go && go->hideFlags() != engine::HideFlags::HideAndDontSave && go->name() == HideNodeName) {
            _transitionGo = engine::Handle<engine::SceneObject>(go);
            go->SetActive(false);
            break;
        }
    }
    if (!_transitionGo) engine::Log::Error("未在当前场景的一级子物体找到Scene_Transition节点");
}

engine::Playable YarvHideSceneTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                      int inputCount) const {
    return CreateMixer<YarvHideSceneMixer>(graph, inputCount, [](YarvHideSceneMixer&) {});
}

// Plain members are registered by pointer, while the curve goes through FieldOf with a reader of
// its own.
void RegisterCameraPlaneTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using F = YarvFadeCameraPlaneData;
    types.AddTrack<YarvFadeCameraPlaneTrack>("YarvFadeCameraPlaneTrack");
    types.AddClip<YarvFadeCameraPlaneClip>("YarvFadeCameraPlaneClip");
    types.AddBehaviour<F>("YarvFadeCameraPlaneData")
        .Field("color", &F::color)
        .Field("TargetValue", &F::TargetValue)
        .Field("curve", FieldOf<B>(&F::curve, CurveValue()));
    using H = YarvHideSceneData;
    types.AddTrack<YarvHideSceneTrack>("YarvHideSceneTrack");
    types.AddClip<YarvHideSceneClip>("YarvHideSceneClip");
    types.AddBehaviour<H>("YarvHideSceneData").Field("FadeTime", &H::FadeTime).Field("IsFadeOpen", &H::IsFadeOpen);
}

}  // namespace YarvTimeline
