/*
 * Drives the update panel: status text with moving dots, progress bar, download figures and an
 * optional background video. Awake finds the child nodes by path and picks video or still image,
 * and Start binds the button and the message-box listener. ChangeState hides the progress parts
 * and shows those of the new state. The bar moves either by direct values, which stop a tween, or
 * by a tween computed from real time whenever the value is read for display. Nodes are held by
 * handles, and a missing one is skipped.
 */
#include "startup/panels/UIResUpdateCtrl.h"

#include <exception>

#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/common/Utf16.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/language/LanguageModule.h"
#include "startup/panels/UI_MessageBox.h"

namespace YarvGame::StartUp {

namespace {

std::string BundleString(int id) { return Language::LanguageModule::Instance().GetBundleString(id); }

const char* StepName(UIResUpdateCtrl::StepType type) {
    switch (type) {
        case UIResUpdateCtrl::StepType::InfiniteStep: return "InfiniteStep";
        case UIResUpdateCtrl::StepType::FastStep: return "FastStep";
        case UIResUpdateCtrl::StepType::NormalStep: return "NormalStep";
    }
    return "";
}

void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

void MoveTo(const engine::Handle<engine::SceneObject>& object, glm::vec2 at) {
    if (engine::SceneObject* o = object.Get())
        if (auto* rect = engine::RectTransform::Of(o)) rect->SetAnchoredPosition(at);
}

}  // namespace

// Copies just the two configured fields. The handles point into this panel's own children, so the
// copy must find its own in Awake.
std::unique_ptr<engine::Component> UIResUpdateCtrl::Clone() const {
    auto copy = std::make_unique<UIResUpdateCtrl>();
    copy->videoName = videoName;
    copy->TextAnimSpeed = TextAnimSpeed;
    return copy;
}

void UIResUpdateCtrl::Awake() {
    engine::Transform* root = transform();
    // Paths are relative to the panel's root and must match the template exactly; a path that is
    // not found gives an empty handle and no error.
    auto object = [&](const char* path) -> engine::Handle<engine::SceneObject> {
        engine::Transform* t = root->Find(path);
        return t ? t->sceneObject() : nullptr;
    };
    auto label = [&](const engine::Handle<engine::SceneObject>& o) -> engine::Handle<engine::RichText> {
        return o ? o.Get()->GetComponent<engine::RichText>() : nullptr;
    };
    nodeProcessBar = object("Node_Progress/Frame/ProcessBar");
    if (nodeProcessBar) sliderProcessBar = nodeProcessBar.Get()->GetComponent<engine::Slider>();
    buttonResetCache = object("Node_ResetCache/Button_ResetCache");
    loadImgNode = object("Image_Load");
    vidoeImgNode = object("Image_Video");
    videoNode = object("Video");
    textLoadingDescribe_go = object("Node_Progress/Frame/Msg/Text");
    textLoadingDescribe = label(textLoadingDescribe_go);
    textLoadingProgress_go = object("Node_Progress/Frame/Text_Progress");
    textLoadingProgress = label(textLoadingProgress_go);
    textLoadingSpeed_go = object("Node_Progress/Frame/Msg/Speed");
    textLoadingSpeed = label(textLoadingSpeed_go);
    Img = object("Node_Progress/Frame/Msg/Image");
    textResetCache_go = object("Node_ResetCache/Button_ResetCache/Text_ResetCache");
    textResetCache = label(textResetCache_go);
    nodeReviewAni_go = object("Node_Progress/Frame/Node_ReviewAni");
    if (engine::SceneObject* frame = object("Node_Progress/Frame").Get())
        Image_Frame = frame->GetComponent<engine::UiImage>();
    textEarPhone = label(object("Node_EarPhone/Image/Text"));
    SetActive(nodeReviewAni_go, false);
    OnInitShow();
}

void UIResUpdateCtrl::OnInitShow() {
    // The video is parked far off screen instead of being deactivated, so it can prepare while
    // active. PlayVideo moves it to the origin once it is ready.
    MoveTo(videoNode, glm::vec2(10000.0f, 10000.0f));
    if (isPlayVideo) {
        ShowVideoImage(true);
        ShowLoadImage(false);
        PlayVideo();
    } else {
        ShowVideoImage(false);
        ShowLoadImage(true);
    }
}

void UIResUpdateCtrl::Start() {
    InitUI();
    if (engine::SceneObject* go = buttonResetCache.Get())
        if (auto* button = go->GetComponent<engine::Button>()) {
            // Listeners from the template or an earlier binding go first, so one click asks for
            // one reset.
            button->onClick.RemoveAllListeners();
            // A handle instead of this: the listener can be called after the panel is gone and
            // then does nothing.
            engine::Handle<UIResUpdateCtrl> self(this);
            button->onClick.AddListener([self] {
                if (UIResUpdateCtrl* ctrl = self.Get()) ctrl->OnClickButtonResetCache();
            });
        }
    BindMessageBoxEvent(true);
}

void UIResUpdateCtrl::OnDestroy() {
    if (IVideoCtrl* video = Video()) video->ReleaseRT();
    // The registration is keyed by this pointer, so it has to be removed before the object goes.
    BindMessageBoxEvent(false);
    isPlayVideo = false;
}

void UIResUpdateCtrl::InitUI() {
    hasDownSize = 0;
    curPercent = 0.0f;
    if (textResetCache) textResetCache.Get()->SetText(BundleString(8));
    if (textEarPhone) textEarPhone.Get()->SetText(BundleString(35));
}

// Asked for on every use and not stored, so no pointer to the component is kept between calls.
// Null when the slot is empty or the slot finds no component.
IVideoCtrl* UIResUpdateCtrl::Video() {
    if (!PanelServices::VideoCtrl || !sceneObject()) return nullptr;
    return PanelServices::VideoCtrl(*sceneObject());
}

// Without a file name or a video component nothing happens and the cover image set by OnInitShow
// stays. Otherwise the cover is removed only when the player reports that it is ready.
void UIResUpdateCtrl::PlayVideo() {
    IVideoCtrl* video = Video();
    if (videoName.empty() || !video) return;
    engine::Handle<UIResUpdateCtrl> self(this);
    try {
        video->Prepare(videoName, true, [self] {
            UIResUpdateCtrl* ctrl = self.Get();
            if (!ctrl) return;
            // Needs its own try: when the callback comes later, the one around Prepare has already
            // been left.
            try {
                MoveTo(ctrl->videoNode, glm::vec2(0.0f));
                ctrl->ShowVideoImage(false);
                if (IVideoCtrl* v = ctrl->Video()) v->Play();
                engine::Log::Info("资源更新加载界面，播放视频OK");
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("播放视频异常:") + e.what());
            }
        });
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("播放视频异常:") + e.what());
    }
}

void UIResUpdateCtrl::PauseVideo(bool isPause) {
    try {
        if (IVideoCtrl* video = Video()) video->Pause(isPause);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("暂停视频异常:") + e.what());
    }
}

void UIResUpdateCtrl::SetVideoVolume(uint16_t trackIndex, float volume) {
    if (!isPlayVideo) return;
    if (IVideoCtrl* video = Video()) video->SetDirectAudioVolume(trackIndex, volume);
}

void UIResUpdateCtrl::ShowVideo(bool show) { SetActive(videoNode, show); }
void UIResUpdateCtrl::ShowVideoImage(bool show) { SetActive(vidoeImgNode, show); }
void UIResUpdateCtrl::ShowLoadImage(bool show) { SetActive(loadImgNode, show); }

void UIResUpdateCtrl::BindMessageBoxEvent(bool bind) {
    if (bind) {
        engine::Handle<UIResUpdateCtrl> self(this);
        UI_MessageBox_Manager::AddOpenOrCloseCallBack(this, [self](bool isOpen) {
            if (UIResUpdateCtrl* ctrl = self.Get()) ctrl->MessageBoxOpenOrClose(isOpen);
        });
    } else {
        UI_MessageBox_Manager::RemoveOpenOrCloseCallBack(this);
    }
}

void UIResUpdateCtrl::MessageBoxOpenOrClose(bool isOpen) {
    engine::Log::Info(engine::Format("打开或者关闭UI_MessageBox_Local弹窗:isOpen={0}", isOpen));
    // An opening box pauses the video and a closing one resumes it.
    PauseVideo(isOpen);
}

void UIResUpdateCtrl::HideAllObj() {
    SetActive(nodeProcessBar, false);
    SetActive(textLoadingDescribe_go, false);
    SetActive(textLoadingSpeed_go, false);
    SetActive(textLoadingProgress_go, false);
    SetActive(Img, false);
}

void UIResUpdateCtrl::SetProcessBarShow(bool show) {
    SetActive(nodeProcessBar, show);
    SetActive(textLoadingProgress_go, show);
}

void UIResUpdateCtrl::ChangeState(UIResUpdateStateEnum state) {
    hasDownSize = 0;
    // SetProcessBarValue refuses anything below curPercent, so without this reset a new state
    // could not start its bar from a lower value.
    curPercent = 0.0f;
    HideAllObj();
    auto status = [&](int text, bool dots) {
        SetActive(textLoadingDescribe_go, true);
        // Text 0 shows the label with whatever it last held, as ResTryUpdate does; its text is not
        // cleared.
        if (text > 0) setText(textLoadingDescribe.Get(), BundleString(text), dots);
    };
    switch (state) {
        case UIResUpdateStateEnum::ConnectServer:
            SetProcessBarShow(true);
            status(3, true);
            break;
        case UIResUpdateStateEnum::FirstRunUnzip:
        case UIResUpdateStateEnum::VerifyFiles:
        case UIResUpdateStateEnum::ForceUpdate:
        case UIResUpdateStateEnum::CloseServer:
        case UIResUpdateStateEnum::LoadResource:
        case UIResUpdateStateEnum::DownloadSliently:
            status(13, true);
            SetProcessBarShow(true);
            break;
        case UIResUpdateStateEnum::ResTryUpdate:
            SetProcessBarShow(true);
            status(0, false);
            break;
        case UIResUpdateStateEnum::ResUpdating:
            SetProcessBarShow(true);
            status(10, true);
            SetActive(textLoadingSpeed_go, true);
            SetActive(Img, true);
            break;
        case UIResUpdateStateEnum::ConnectServerSucces:
            SetProcessBarShow(true);
            status(31, false);
            break;
        case UIResUpdateStateEnum::LoadResourceSucces:
            SetProcessBarShow(true);
            status(32, false);
            break;
        case UIResUpdateStateEnum::Decompression:
            SetProcessBarShow(true);
            status(33, true);
            break;
        // A state without a case leaves the progress parts hidden, yet it is still recorded below.
        default: break;
    }
    uiState = state;
}

// With isAnim the full text is kept under the label's instance id for animFootText to cut from.
// Without it the entry is erased, or the animation would later write the old text over the new
// one.
void UIResUpdateCtrl::setText(engine::RichText* label, const std::string& value, bool isAnim) {
    if (!label) return;
    label->SetText(value);
    if (isAnim)
        mOriginalMap[label->GetInstanceID()] = value;
    else
        mOriginalMap.erase(label->GetInstanceID());
    mTimes = 0;
}

// Cycles the last count units of the stored text. With "Loading..." and count 3, keep is 7, and
// successive steps show "Loading", then one, two and three dots, then start over, as mTimes % 4
// runs from 0 to 3.
void UIResUpdateCtrl::animFootText(engine::RichText* label, int32_t count, float interval) {
    if (!label) return;
    const double now = engine::Time::realtimeSinceStartup();
    // At most one step per interval, however often this is called. The time is shared by all
    // labels and moves on even if this one has no stored text.
    if (now < mTime) return;
    mTime = now + interval;
    auto it = mOriginalMap.find(label->GetInstanceID());
    if (it == mOriginalMap.end()) return;
    // Counted in UTF-16 units as the label counts them; the trailing dots are one unit each.
    const std::u16string full = engine::ToUtf16(it->second);
    // Text shorter than count is left alone, since keep would wrap around. A negative count also
    // stops here, before the modulo below, where -1 would divide by zero.
    if (count < 0 || full.size() < static_cast<size_t>(count)) return;
    const size_t keep = full.size() - static_cast<size_t>(count);
    const size_t shown = static_cast<size_t>(mTimes % (count + 1));
    label->SetText(engine::ToUtf8(full.substr(0, keep + shown)));
    mTimes += 1;
}

// The bar only moves forward within a state: after 0.4, a value of 0.3 is ignored and does not
// even stop a running tween. An accepted value ends the tween.
void UIResUpdateCtrl::SetProcessBarValue(float value) {
    if (value < curPercent) return;
    curPercent = value;
    isTween = false;
    if (engine::Slider* slider = sliderProcessBar.Get()) slider->SetValue(value);
    UpdateProcessBarValue();
}

float UIResUpdateCtrl::GetProcessBarValue(bool isCal) {
    if (isCal && isTween) AdvanceTween();
    engine::Slider* slider = sliderProcessBar.Get();
    return slider ? slider->value() : 0.0f;
}

// Covers half of the remaining way after one half-life and then slows down without arriving. From
// 0 to 1 with 10 seconds it gives 0.5 after 10 seconds and 0.75 after 30. A half-life of zero or
// less is replaced by 10 to keep the division valid.
float UIResUpdateCtrl::InfiniteEase(float fromValue, float TargetValue, float timeOffset) const {
    const float half = InfiniteModeHalfLife > 0.0f ? InfiniteModeHalfLife : 10.0f;
    return fromValue + (TargetValue - fromValue) * (1.0f - 1.0f / (timeOffset / half + 1.0f));
}

// Linear and not clamped, so it passes the target once the time is over; AdvanceTween cuts that
// off. From 0 to 0.8 over 4 seconds, one second gives 0.2.
float UIResUpdateCtrl::NormalEase(float fromValue, float TargetValue, float timeOffset, float duaration) {
    if (duaration <= 0.0f) return TargetValue;
    return fromValue + (TargetValue - fromValue) * timeOffset / duaration;
}

void UIResUpdateCtrl::StartProcessBarTween(float from, float to, float duaration, bool isInfiniteMode,
                                           float infiniteModeHalfLife) {
    InfiniteModeHalfLife = infiniteModeHalfLife;
    engine::Slider* slider = sliderProcessBar.Get();
    if (!isTween) {
        stepType = isInfiniteMode ? StepType::InfiniteStep : StepType::NormalStep;
        myTweenFrom = from;
        // Must come before isTween is set, because it clears that flag. If from lies below
        // curPercent, the slider keeps its value here.
        SetProcessBarValue(from);
        myTweenTarget = to;
        myTweenDuaration = duaration;
        lastRealtimeSinceStartup = engine::Time::realtimeSinceStartup();
        isTween = true;
        return;
    }
    // A tween is already running, so the call just changes where it goes; its from, duration and
    // mode are not used. Example: during an infinite run to 0.3, a call with 0.6 hurries to 0.3
    // and then creeps towards 0.6. If 0.9 follows while it hurries, it hurries to 0.6 instead and
    // then creeps towards 0.9.
    switch (stepType) {
        case StepType::InfiniteStep:
            engine::Log::Info(engine::Format("[Loading]StartProcessBarTween,{0}->{1}", StepName(StepType::InfiniteStep),
                                             StepName(StepType::FastStep)));
            stepType = StepType::FastStep;
            myTweenNextTarget = to;
            break;
        case StepType::FastStep:
            myTweenTarget = myTweenNextTarget;
            myTweenNextTarget = to;
            break;
        case StepType::NormalStep: myTweenTarget = to; break;
    }
    // Continues from the value on screen with a fresh clock, so the bar does not jump when it is
    // redirected.
    myTweenFrom = slider ? slider->value() : myTweenFrom;
    lastRealtimeSinceStartup = engine::Time::realtimeSinceStartup();
}

void UIResUpdateCtrl::AdvanceTween() {
    engine::Slider* slider = sliderProcessBar.Get();
    if (!slider) return;
    // Time since the start of the step, not a sum of frames, so rare or uneven calls do not slow
    // the bar.
    const float t = static_cast<float>(engine::Time::realtimeSinceStartup() - lastRealtimeSinceStartup);
    const float value = stepType == StepType::InfiniteStep
                            ? InfiniteEase(myTweenFrom, myTweenTarget, t)
                            : NormalEase(myTweenFrom, myTweenTarget, t, myTweenDuaration);
    // The end test depends on the direction, so a tween may also run downwards. Equal ends count
    // as reached at once.
    const bool rising = myTweenTarget >= myTweenFrom;
    const bool reached = rising ? value >= myTweenTarget : value <= myTweenTarget;
    if (!reached) {
        slider->SetValue(value);
        return;
    }
    // Sets the exact target, which removes any overshoot of the linear step.
    slider->SetValue(myTweenTarget);
    if (stepType == StepType::FastStep) {
        engine::Log::Info(engine::Format("[Loading]StartProcessBarTween,{0}->{1}", StepName(StepType::FastStep),
                                         StepName(StepType::InfiniteStep)));
        // The hurried part is over: the slow approach to the waiting target starts from here, and
        // isTween stays true.
        stepType = StepType::InfiniteStep;
        myTweenFrom = myTweenTarget;
        myTweenTarget = myTweenNextTarget;
        lastRealtimeSinceStartup = engine::Time::realtimeSinceStartup();
        return;
    }
    isTween = false;
}

void UIResUpdateCtrl::UpdateProcessBarValue() {
    animFootText(textLoadingDescribe.Get(), 3, TextAnimSpeed);
    if (engine::RichText* progress = textLoadingProgress.Get())
        progress->SetText(engine::Format("{0:0.00}%", GetProcessBarValue(true) * 100.0f));
}

void UIResUpdateCtrl::SetInfo(float downloadSpeed, int64_t nowSize, int64_t totalSize) {
    hasDownSize = nowSize;
    const std::string sizes = engine::Format("{0:0.00}M/{1:0.00}M", static_cast<double>(nowSize) / 1048576.0,
                                             static_cast<double>(totalSize) / 1048576.0);
    // Not animated, which also erases the stored dotted text, so animFootText leaves the sizes
    // alone. 1572864 bytes appear as 1.50M.
    setText(textLoadingDescribe.Get(), engine::Format(BundleString(11), sizes), false);
    if (engine::RichText* speed = textLoadingSpeed.Get()) speed->SetText(GetSpeedText(downloadSpeed));
}

std::string UIResUpdateCtrl::GetSpeedText(float speed) {
    // Each limit belongs to the larger unit: 1024 is already shown in KB, and 1536 is 1.5 of them.
    if (speed < 1024.0f) return engine::Format("{0:F}B/s", speed);
    if (speed < 1048576.0f) return engine::Format("{0:F}KB/s", speed / 1024.0f);
    return engine::Format("{0:F}MB/s", speed / 1048576.0f);
}

void UIResUpdateCtrl::SetReviewMode(bool isReview) {
    SetActive(nodeReviewAni_go, isReview);
    SetActive(nodeProcessBar, !isReview);
    SetActive(textLoadingSpeed_go, !isReview);
    SetActive(textLoadingProgress_go, !isReview);
    SetActive(Img, !isReview);
    // Only the frame's image is switched off, not its object: the review animation is a child of
    // the frame and would disappear with it.
    if (engine::UiImage* frame = Image_Frame.Get()) frame->SetEnabled(!isReview);
}

void UIResUpdateCtrl::SetButtonRestCacheIsShow(bool isActive) {
    // A request to show is granted only if the debug configuration allows the button; hiding
    // always works.
    SetActive(buttonResetCache, isActive && DebugConfig::ShowClearCacheBtn());
}

void UIResUpdateCtrl::OnClickButtonResetCache() {
    if (PanelServices::ResetCache) {
        PanelServices::ResetCache();
        return;
    }
    engine::Log::Info("[UIResUpdateCtrl] no start-up controller yet; the cache is not reset");
}

}  // namespace YarvGame::StartUp
