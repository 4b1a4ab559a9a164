#pragma once
// The town's advertising screens: a video screen that plays a file into a render texture on its mesh and
// draws rich-text captions into render textures of their own, and a slide-show screen that shows notice
// pictures in turn with a sliding transition, page lights, a caption, swipes and taps. Both hit-test
// touches against their meshes with a ray from the main scene camera.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderTexture.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "scene/input/Recognizers.h"

namespace YarvGame::UI {

// One caption of a video screen, rendered into its own temporary texture.
struct DrawTextInfo {
    bool isInitOk = false;
    glm::vec2 textRTSize{512.0f, 128.0f};
    engine::Handle<engine::RichText3D> richTextLabel;
    engine::Handle<engine::RenderTexture> textRT;
    engine::Handle<engine::SceneObject> textScreen;
    float textScale = 1.0f;
    glm::mat4 projectionMatrix{1.0f};
    glm::mat4 textProjMatrix;

    DrawTextInfo();
};

struct ActivityNoticeData {
    std::string spriteName;
    std::string text;
    engine::Handle<engine::Texture> texture;
    int32_t stayTime = 5;
};

class CityNoticeScreenCtrl : public engine::Component {
public:
    engine::Handle<engine::SceneObject> imageScreen;
    engine::Handle<engine::VideoPlayer> videoPlayer;
    engine::Handle<engine::RenderTexture> renderTexture;
    bool isForbidClickEvent = false;
    std::vector<DrawTextInfo> drawTextInfos;

    CityNoticeScreenCtrl();
    CityNoticeScreenCtrl(const CityNoticeScreenCtrl& other);
    ~CityNoticeScreenCtrl() override;

    void Prepare(const std::string& videoName, std::function<void()> onFinish);
    void PlayVideo(const std::string& videoName);
    void Stop();
    void Pause();
    void RegisterEvent(engine::LuaFunction onEndEvent, engine::LuaFunction onClickEvent, engine::LuaTable self);
    void SetTextShow(int32_t index, const std::string& info);
    void ReleaseTextRT(int32_t index);
    void Release();
    engine::VideoPlayer* GetVideoPlayer() const { return videoPlayer.Get(); }
    // Native listeners of the same roles as the script functions (run before them).
    std::function<void()> onEndNative;
    std::function<void()> onClickNative;
    bool recognizerAdded() const { return recognizerAdded_; }
    const std::shared_ptr<YarvGame::Input::TapRecognizer>& tapRecognizer() const { return tapRecognizer_; }

    void Start() override;
    void OnDestroy() override { Release(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<CityNoticeScreenCtrl>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    DrawTextInfo* Caption(int32_t index);
    void OnTap(YarvGame::Input::TapRecognizer& tap);
    void Unsubscribe();
    void Complete();
    engine::Routine RenderLater(engine::Handle<CityNoticeScreenCtrl> self, int32_t index);

    engine::Handle<engine::Material> imageScreenMat;
    engine::LuaFunction onEndFunc;
    engine::LuaTable mSelf;
    engine::LuaFunction onClickEvent;
    std::function<void()> onPrepareCallBack;
    bool isRegister = false;
    uint32_t prepared_ = 0;
    uint32_t failed_ = 0;
    uint32_t ended_ = 0;
    std::shared_ptr<YarvGame::Input::TapRecognizer> tapRecognizer_;
    bool recognizerAdded_ = false;
};

class MeshNotice : public engine::Component {
public:
    bool enableTextScreen = true;
    float duration = 5.0f;
    float slideDuration = 0.5f;
    std::vector<engine::Handle<engine::SceneObject>> indicators;
    engine::Handle<engine::SceneObject> imageScreen;
    engine::Handle<engine::SceneObject> textScreen;
    glm::vec2 textRTSize{512.0f, 128.0f};
    float textScale = 1.0f;
    engine::Handle<engine::RichText3D> richTextLabel;
    engine::Handle<engine::Material> imageScreenMat;
    bool isForbidClickEvent = false;
    std::function<void(int32_t)> OnTapCallback;

    MeshNotice();
    MeshNotice(const MeshNotice& other);

    void ClearResources() { activityNotices.clear(); }
    void AddResource(const std::string& sprite, const std::string& text, int32_t stayTime);
    void OnUpdateResourceFinish();

    // The state as the slide show keeps it (for tools and tests).
    const std::vector<ActivityNoticeData>& notices() const { return activityNotices; }
    std::vector<ActivityNoticeData>& notices() { return activityNotices; }
    int32_t current() const { return currentIndex; }
    int32_t direction() const { return slideDirection; }
    float slide() const { return slideOffset; }
    engine::RenderTexture* captionTexture() const { return textRT.Get(); }
    const std::shared_ptr<YarvGame::Input::SwipeRecognizer>& swipe() const { return swipeRecognizer; }
    const std::shared_ptr<YarvGame::Input::TapRecognizer>& tap() const { return tapRecognizer; }

    void Start() override;
    void OnEnable() override { needUpdate = true; }
    void Update() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MeshNotice>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void SetCurrentIndex(int32_t index, int32_t last);
    void IncreaseIndex(int32_t n);
    void UpdateTextScreen(int32_t index);
    void OnSwipe(YarvGame::Input::SwipeRecognizer& swipe);
    void OnTap(YarvGame::Input::TapRecognizer& tap);
    engine::Routine RenderLater(engine::Handle<MeshNotice> self);

    std::vector<ActivityNoticeData> activityNotices;
    engine::Handle<engine::RenderTexture> textRT;
    glm::mat4 projectionMatrix{1.0f};
    float timer = 0.0f;
    int32_t currentIndex = 0;
    int32_t lastIndex = 0;
    int32_t slideDirection = -1;
    float slideOffset = 0.0f;
    std::vector<std::pair<engine::Handle<engine::SceneObject>, engine::Handle<engine::SceneObject>>> indicatorLightList;
    std::shared_ptr<YarvGame::Input::SwipeRecognizer> swipeRecognizer;
    std::shared_ptr<YarvGame::Input::TapRecognizer> tapRecognizer;
    bool recognizerAdded = false;
    bool needUpdate = false;
    glm::mat4 textProjMatrix;
    // Loads of the current fill still out; a newer fill makes older completions count for nothing.
    std::shared_ptr<int> loadGeneration_;
};

}  // namespace YarvGame::UI
