/*
 * Couples a start-up state, set through ChangeState, with labels, a progress bar and video or
 * image nodes that are held as engine handles. The per-frame Update does nothing but call
 * UpdateProcessBarValue, so timed bar movement depends on the component being updated. The start,
 * targets, duration and mode of a bar animation are plain public fields of the component, not a
 * separate object. The choice between video and image is static and shared by all panels, while
 * the other changeable fields belong to one panel.
 */
#pragma once
// The full-screen start-up screen from the version check to the login screen: a status line with
// animated trailing dots, a progress bar that never moves backwards within a state and can run a timed
// animation towards a target, the download speed and size, a looping background video or a still image.

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "startup/panels/PanelServices.h"

namespace YarvGame::StartUp {

// The numbers do not follow the order of the start-up steps: ConnectServer is 1 but
// ConnectServerSucces is 10. Compare states for equality, not with less-than or greater-than.
enum class UIResUpdateStateEnum : int32_t {
    None = 0,
    ConnectServer = 1,
    FirstRunUnzip = 2,
    VerifyFiles = 3,
    ResTryUpdate = 4,
    ResUpdating = 5,
    ForceUpdate = 6,
    CloseServer = 7,
    LoadResource = 8,
    DownloadSliently = 9,
    ConnectServerSucces = 10,
    LoadResourceSucces = 11,
    Decompression = 12,
};

class UIResUpdateCtrl : public engine::Component {
public:
    enum class StepType : int32_t { InfiniteStep = 0, FastStep = 1, NormalStep = 2 };

    static constexpr const char* kPanelPath = "UIPrefab/UI_ResUpdate_Panel";

    // Set in the template (found by name when the component wakes).
    engine::Handle<engine::SceneObject> nodeProcessBar, buttonResetCache, loadImgNode, vidoeImgNode, videoNode;
    engine::Handle<engine::Slider> sliderProcessBar;
    std::string videoName;
    float TextAnimSpeed = 0.5f;

    // Found under the panel root.
    engine::Handle<engine::RichText> textLoadingDescribe, textLoadingProgress, textLoadingSpeed, textResetCache,
        textEarPhone;
    engine::Handle<engine::SceneObject> textLoadingDescribe_go, textLoadingProgress_go, textLoadingSpeed_go, Img,
        textResetCache_go, nodeReviewAni_go;
    engine::Handle<engine::UiImage> Image_Frame;

    // Static, so SetShowMode can set it before any panel exists and the value outlives each panel.
    // Setting it only stores the flag and changes nothing on a panel already on screen.
    static inline bool isPlayVideo = false;
    UIResUpdateStateEnum uiState = UIResUpdateStateEnum::None;
    int64_t hasDownSize = 0;
    float curPercent = 0.0f;
    float InfiniteModeHalfLife = 10.0f;
    float myTweenFrom = 0.0f, myTweenTarget = 0.0f, myTweenNextTarget = 0.0f, myTweenDuaration = 0.0f;
    // A double keeps fine steps however long the process runs; a float holding 131072 seconds
    // could only move in steps of 1/64 second.
    double lastRealtimeSinceStartup = 0.0;
    bool isTween = false;
    StepType stepType = StepType::InfiniteStep;
    std::map<int32_t, std::string> mOriginalMap;  // by the label's instance id
    double mTime = 0.0;
    int32_t mTimes = 0;

    void Awake() override;
    void Start() override;
    void Update() override { UpdateProcessBarValue(); }
    void OnDestroy() override;

    void ChangeState(UIResUpdateStateEnum state);
    UIResUpdateStateEnum GetState() const { return uiState; }
    void SetProcessBarValue(float value);
    float GetProcessBarValue(bool isCal = false);
    // A call with three arguments gets the infinite mode with a half-life of 10, so a caller who
    // wants the fixed-duration mode must pass false.
    void StartProcessBarTween(float from, float to, float duaration, bool isInfiniteMode = true,
                              float infiniteModeHalfLife = 10.0f);
    void SetInfo(float downloadSpeed, int64_t nowSize, int64_t totalSize);
    static std::string GetSpeedText(float speed);
    void SetReviewMode(bool isReview = true);
    void SetButtonRestCacheIsShow(bool isActive);
    void OnClickButtonResetCache();
    void PauseVideo(bool isPause);
    void SetVideoVolume(uint16_t trackIndex, float volume);
    void PlayVideo();
    void ShowVideo(bool show);
    void ShowVideoImage(bool show);
    void ShowLoadImage(bool show);
    static void SetShowMode(bool isVideo) { isPlayVideo = isVideo; }
    void BindMessageBoxEvent(bool bind);
    void MessageBoxOpenOrClose(bool isOpen);
    void setText(engine::RichText* label, const std::string& value, bool isAnim = true);
    void animFootText(engine::RichText* label, int32_t count, float interval);
    void HideAllObj();
    void SetProcessBarShow(bool show);
    void UpdateProcessBarValue();
    void InitUI();
    void OnInitShow();
    // Takes no duration and is not static, unlike NormalEase, which works from its arguments
    // alone.
    float InfiniteEase(float fromValue, float TargetValue, float timeOffset) const;
    static float NormalEase(float fromValue, float TargetValue, float timeOffset, float duaration);

    std::unique_ptr<engine::Component> Clone() const override;

private:
    void AdvanceTween();
    IVideoCtrl* Video();
    bool videoPaused_ = false;
};

}  // namespace YarvGame::StartUp
