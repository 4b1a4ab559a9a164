/*
 * Runs two in-world screens that take touches through gesture recognizers and draw their captions
 * off screen. The video screen prepares a player, plays from the completion callback and reports
 * ends and taps to native and script listeners. The slide show is filled by AddResource, loads its
 * pictures in OnUpdateResourceFinish and then lets Update drive the page timer and the slide. Both
 * share RenderCaption and HitsScreen, and both draw captions again a frame later through a routine
 * that checks whether its owner still exists. Pooled textures and recognizers taken at run time
 * must be given back in Release or OnDestroy.
 */
#include "ui_widgets/widgets/CityNotice.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/common/Format.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Immediate.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "scene/camera/CameraModule.h"
#include "scene/input/GesturePackage.h"

namespace YarvGame::UI {

namespace {

constexpr const char* kForbidden = "[广告屏]当前是禁止相应点击事件";

// The view is 100 units wide and high whatever the texture size. On 512 x 128 that is 5.12 pixels
// per unit across but 1.28 upward, so CaptionScale stretches y by 4 (1.28 x 4 = 5.12) to keep
// letters in proportion. The factor is fixed and fits a 4:1 texture.
glm::mat4 CaptionProjection() { return glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, -10.0f, 100.0f); }
glm::mat4 CaptionScale() { return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 4.0f, 1.0f)); }

// Gives the first material, or null when the object, its renderer or its material list is missing.
// SetTexture and SetFloat accept that null, so callers pass the result on unchecked.
engine::Material* MaterialOf(engine::SceneObject* o) {
    engine::Renderer* renderer = o ? o->GetComponent<engine::Renderer>() : nullptr;
    if (!renderer) return nullptr;
    const auto& materials = renderer->materials();
    return materials.empty() ? nullptr : materials[0].Get();
}

// A material without the named property is left alone, so a screen with a different shader simply
// does not change.
void SetTexture(engine::Material* material, const char* name, engine::Texture* texture) {
    if (material && material->HasProperty(name)) material->SetTexture(name, texture);
}

void SetFloat(engine::Material* material, const char* name, float value) {
    if (material && material->HasProperty(name)) material->SetFloat(name, value);
}

// A temporary texture of that size (truncated), no depth, 32-bit colour with alpha.
engine::RenderTexture* MakeCaptionTexture(glm::vec2 size, glm::mat4& projection) {
    // The caller must keep the projection together with the texture, since later redraws use both,
    // and must hand the texture back with ReleaseTemporary.
    projection = CaptionProjection();
    return engine::RenderTexturePool::GetTemporary(int32_t(size.x), int32_t(size.y), 0,
                                                   engine::RenderTextureFormat::ARGB32);
}

// Draws the label's mesh and every mesh below it into the caption texture, then shows it on the screen.
void RenderCaption(engine::RichText3D* label, engine::RenderTexture* target, const glm::mat4& projection,
                   const glm::mat4& model, engine::SceneObject* screen) {
    // The matrices are pushed here and popped after drawing, and the active target is saved and
    // put back, so whatever renders next does not inherit the caption's state.
    engine::GL::PushMatrix();
    engine::GL::LoadIdentity();
    engine::GL::LoadProjectionMatrix(projection);
    engine::RenderTexture* previous = engine::RenderTarget::active();
    engine::RenderTarget::SetActive(target);
    // Clearing to transparent zero keeps the previous text from showing through the new one. With
    // no label the screen therefore shows an empty caption.
    engine::GL::Clear(false, true, glm::vec4(0.0f));
    if (label) {
        if (engine::Graphics::SetPass(label->fontMaterial.Get(), 0))
            engine::Graphics::DrawMeshNow(label->mesh(), model);
        // Child meshes are drawn with the same model matrix as the label, not with their own
        // transforms, so their vertices must already be in the label's space. Each uses the first
        // shared material of its own renderer.
        for (engine::MeshFilter* filter : label->sceneObject()->GetComponentsInChildren<engine::MeshFilter>()) {
            const engine::Renderer* renderer = filter->sceneObject()->GetComponent<engine::Renderer>();
            const engine::Material* material =
                renderer && !renderer->sharedMaterials.empty() ? renderer->sharedMaterials[0].Get() : nullptr;
            if (engine::Graphics::SetPass(material, 0)) engine::Graphics::DrawMeshNow(filter->sharedMesh.Get(), model);
        }
    }
    engine::GL::PopMatrix();
    engine::RenderTarget::SetActive(previous);
    SetTexture(MaterialOf(screen), "_MainTex", target);
}

// The first thing a ray from the main scene camera meets within 100 units, when it is one of `screens`.
bool HitsScreen(glm::vec2 point, std::initializer_list<engine::SceneObject*> screens) {
    // Without a scene camera no touch can hit, so taps and swipes are ignored until there is one.
    CameraModule* cameras = CameraModule::Instance();
    const engine::Camera* camera = cameras ? cameras->RealCamera() : nullptr;
    if (!camera) return false;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(camera->ScreenPointToRay(point), hit, 100.0f)) return false;
    const engine::Collider* collider = hit.collider.Get();
    if (!collider) return false;
    // Only the nearest hit counts, so an object standing in front of a screen blocks the touch.
    // The collider must sit on the screen object itself, as a collider on a child has a different
    // transform. Null entries in the list are skipped.
    for (engine::SceneObject* screen : screens)
        if (screen && collider->transform() == screen->transform()) return true;
    return false;
}

// The script function gets the registered table as its single argument, or no argument when no
// table was given. An empty function is skipped.
void CallScript(const engine::LuaFunction& function, const engine::LuaTable& self) {
    if (!function) return;
    if (self)
        function.CallLogged({engine::LuaValue(static_cast<const engine::LuaRef&>(self))});
    else
        function.CallLogged({});
}

}  // namespace

DrawTextInfo::DrawTextInfo() : textProjMatrix(CaptionScale()) {}

// ---- video screen ----

CityNoticeScreenCtrl::CityNoticeScreenCtrl() : tapRecognizer_(std::make_shared<YarvGame::Input::TapRecognizer>()) {}

// Copies the authored setup only. Listener ids, script functions, pending callbacks and the
// registration flags start fresh, and the copy gets its own recognizer, so a tap handled by one
// screen is not tied to the other's handler.
CityNoticeScreenCtrl::CityNoticeScreenCtrl(const CityNoticeScreenCtrl& other)
    : engine::Component(other),
      imageScreen(other.imageScreen),
      videoPlayer(other.videoPlayer),
      renderTexture(other.renderTexture),
      isForbidClickEvent(other.isForbidClickEvent),
      drawTextInfos(other.drawTextInfos),
      tapRecognizer_(std::make_shared<YarvGame::Input::TapRecognizer>()) {
    // Captions of the copy make their own textures.
    for (DrawTextInfo& info : drawTextInfos) {
        info.isInitOk = false;
        info.textRT = nullptr;
    }
}

// The handler captures a raw this, while the recognizer is shared and may outlive the component.
// This covers destruction without an earlier Release. The video listeners hold a handle instead
// and check it when they run.
CityNoticeScreenCtrl::~CityNoticeScreenCtrl() {
    if (recognizerAdded_ && tapRecognizer_) tapRecognizer_->gestureRecognizedEvent.Remove(this);
}

// Points a copy at its own screens, player and labels. The render texture handle is left as it was
// copied.
void CityNoticeScreenCtrl::RemapReferences(const engine::ObjectRemap& remap) {
    imageScreen = remap(imageScreen);
    videoPlayer = remap(videoPlayer);
    for (DrawTextInfo& info : drawTextInfos) {
        info.richTextLabel = remap(info.richTextLabel);
        info.textScreen = remap(info.textScreen);
    }
}

// The callback is moved out and the member cleared before the call, so it runs once and may itself
// call Prepare, which stores a new callback here.
void CityNoticeScreenCtrl::Complete() {
    if (!onPrepareCallBack) return;
    auto callback = std::move(onPrepareCallBack);
    onPrepareCallBack = nullptr;
    callback();
}

// A missing player or a refused name returns before onFinish is stored, so the callback does not
// run then. Otherwise it runs once the player reports either success or an error, and the caller
// cannot tell which from the call.
void CityNoticeScreenCtrl::Prepare(const std::string& videoName, std::function<void()> onFinish) {
    engine::VideoPlayer* player = videoPlayer.Get();
    if (!player) {
        engine::Log::Error("播放失败 videoPlayer is null");
        return;
    }
    // Script names become paths through the bundle system: none may lead out of its folders.
    if (!engine::Files::IsSafeRelativePath(videoName)) {
        engine::Log::Error("CityNoticeScreenCtrl refuses the video name: " + videoName);
        return;
    }
    // A second Prepare before the first has completed replaces the waiting callback.
    onPrepareCallBack = std::move(onFinish);
    player->targetCameraAlpha = 0;
    player->playOnAwake = false;
    player->waitForFirstFrame = true;
    player->SetSource(engine::VideoSource::Url);
    player->SetUrl(AssetBundleModule::AssetBundleManager::fileManager().GetDownloadFilePath(videoName).value_or(""));
    // Subscribes once per player setup, since repeated Prepare calls would otherwise stack
    // listeners and report one video end several times. The ids are kept for Unsubscribe.
    if (!isRegister) {
        isRegister = true;
        engine::Handle<CityNoticeScreenCtrl> self(this);
        prepared_ = player->prepareCompleted.AddListener([self](engine::VideoPlayer*) {
            if (CityNoticeScreenCtrl* ctrl = self.Get()) ctrl->Complete();
        });
        failed_ = player->errorReceived.AddListener([self](engine::VideoPlayer*, const std::string& message) {
            engine::Log::Error("YarvVideoCtrl Prepare error:" + message);
            if (CityNoticeScreenCtrl* ctrl = self.Get()) ctrl->Complete();
        });
        ended_ = player->loopPointReached.AddListener([self](engine::VideoPlayer*) {
            CityNoticeScreenCtrl* ctrl = self.Get();
            if (!ctrl) return;
            if (ctrl->onEndNative) ctrl->onEndNative();
            CallScript(ctrl->onEndFunc, ctrl->mSelf);
        });
    }
    // Preparation starts before the texture check, so with no render texture the callback can
    // still arrive although no target was set here.
    player->Prepare();
    engine::RenderTexture* target = renderTexture.Get();
    if (!target) {
        engine::Log::Error("renderTexture is null");
        return;
    }
    target->Release();
    player->SetTargetTexture(target);
    if (engine::SceneObject* screen = imageScreen.Get()) {
        imageScreenMat = MaterialOf(screen);
        SetTexture(imageScreenMat.Get(), "_MainTex", target);
    }
}

// Play waits for the completion callback because the player is not ready when Prepare returns. The
// handle makes a late completion harmless after the component is gone.
void CityNoticeScreenCtrl::PlayVideo(const std::string& videoName) {
    engine::Handle<CityNoticeScreenCtrl> self(this);
    Prepare(videoName, [self] {
        if (CityNoticeScreenCtrl* ctrl = self.Get())
            if (engine::VideoPlayer* player = ctrl->videoPlayer.Get()) player->Play();
    });
}

void CityNoticeScreenCtrl::Stop() {
    if (engine::VideoPlayer* player = videoPlayer.Get()) player->Stop();
}

void CityNoticeScreenCtrl::Pause() {
    if (engine::VideoPlayer* player = videoPlayer.Get()) player->Pause();
}

// Replaces both functions and the table together. They are held until the next call or Release.
void CityNoticeScreenCtrl::RegisterEvent(engine::LuaFunction onEndEvent, engine::LuaFunction onClick,
                                         engine::LuaTable self) {
    onEndFunc = std::move(onEndEvent);
    onClickEvent = std::move(onClick);
    mSelf = std::move(self);
}

// The flag keeps a repeated Start from adding the handler twice. The handler is keyed by this,
// which Release and the destructor use to remove it.
void CityNoticeScreenCtrl::Start() {
    if (recognizerAdded_) return;
    recognizerAdded_ = true;
    tapRecognizer_->gestureRecognizedEvent.Add(this, [this](YarvGame::Input::TapRecognizer& tap) { OnTap(tap); });
    YarvGame::Input::GesturePackage::Instance().AddGestureRecognizer(tapRecognizer_);
}

// The forbidden check comes before the ray test, so the warning is logged for taps that land
// elsewhere too.
void CityNoticeScreenCtrl::OnTap(YarvGame::Input::TapRecognizer& tap) {
    if (isForbidClickEvent) {
        engine::Log::Warning(kForbidden);
        return;
    }
    if (!HitsScreen(tap.touchLocation(), {imageScreen.Get()})) return;
    if (onClickNative) onClickNative();
    CallScript(onClickEvent, mSelf);
}

// A negative index or an empty list gives null quietly, while an index past the end is logged:
// with 3 captions, 2 is the last valid one and 3 is an error. The pointer refers into the vector
// and must not be kept across changes to the list.
DrawTextInfo* CityNoticeScreenCtrl::Caption(int32_t index) {
    if (drawTextInfos.empty() || index < 0) return nullptr;
    if (size_t(index) >= drawTextInfos.size()) {
        engine::Log::Error(
            engine::Format("设置显示的文本，index={0},超过总数:{1}", index, int32_t(drawTextInfos.size())));
        return nullptr;
    }
    return &drawTextInfos[size_t(index)];
}

// Draws at once and again on the next frame, so that a mesh the label rebuilds after SetText also
// reaches the texture.
void CityNoticeScreenCtrl::SetTextShow(int32_t index, const std::string& info) {
    DrawTextInfo* caption = Caption(index);
    if (!caption) return;
    if (engine::RichText3D* label = caption->richTextLabel.Get()) label->SetText(info);
    // The texture is made on first use and then reused. A changed textRTSize takes effect only
    // after ReleaseTextRT has cleared the flag.
    if (!caption->isInitOk) {
        caption->textRT = MakeCaptionTexture(caption->textRTSize, caption->projectionMatrix);
        caption->isInitOk = true;
    }
    RenderCaption(caption->richTextLabel.Get(), caption->textRT.Get(), caption->projectionMatrix,
                  caption->textProjMatrix, caption->textScreen.Get());
    StartRoutine(RenderLater(engine::Handle<CityNoticeScreenCtrl>(this), index));
}

// The caption is looked up by index after the wait instead of being held by reference, because the
// list may have been replaced, shortened or cleared meanwhile. A cleared isInitOk means the
// texture has gone back to the pool.
engine::Routine CityNoticeScreenCtrl::RenderLater(engine::Handle<CityNoticeScreenCtrl> self, int32_t index) {
    co_await engine::NextFrame();
    CityNoticeScreenCtrl* ctrl = self.Get();
    if (!ctrl || index < 0 || size_t(index) >= ctrl->drawTextInfos.size()) co_return;
    DrawTextInfo& caption = ctrl->drawTextInfos[size_t(index)];
    if (!caption.isInitOk) co_return;
    RenderCaption(caption.richTextLabel.Get(), caption.textRT.Get(), caption.projectionMatrix, caption.textProjMatrix,
                  caption.textScreen.Get());
}

// Clearing isInitOk stops a redraw still waiting for the next frame and makes the next SetTextShow
// take a new texture.
void CityNoticeScreenCtrl::ReleaseTextRT(int32_t index) {
    DrawTextInfo* caption = Caption(index);
    if (!caption) return;
    caption->isInitOk = false;
    engine::RenderTexturePool::ReleaseTemporary(caption->textRT.Get());
    caption->textRT = nullptr;
}

// The flag is cleared even when the player no longer exists, so a later Prepare can subscribe to
// another player.
void CityNoticeScreenCtrl::Unsubscribe() {
    if (!isRegister) return;
    isRegister = false;
    if (engine::VideoPlayer* player = videoPlayer.Get()) {
        player->prepareCompleted.RemoveListener(prepared_);
        player->errorReceived.RemoveListener(failed_);
        player->loopPointReached.RemoveListener(ended_);
    }
}

// Reached from scripts as well as from OnDestroy, so it must stand being run twice: the flags,
// empty handles and cleared list leave the second run little to do. Captions are gone afterwards,
// and taps stay off until Start runs again.
void CityNoticeScreenCtrl::Release() {
    onEndFunc = engine::LuaFunction();
    onClickEvent = engine::LuaFunction();
    mSelf = engine::LuaTable();
    if (engine::RenderTexture* target = renderTexture.Get()) target->Release();
    if (recognizerAdded_) {
        recognizerAdded_ = false;
        tapRecognizer_->gestureRecognizedEvent.Remove(this);
        if (auto* package = YarvGame::Input::GesturePackage::Find()) package->RemoveGestureRecognizer(tapRecognizer_);
    }
    Unsubscribe();
    for (DrawTextInfo& caption : drawTextInfos) {
        caption.isInitOk = false;
        engine::RenderTexturePool::ReleaseTemporary(caption.textRT.Get());
        caption.textRT = nullptr;
    }
    drawTextInfos.clear();
}

// ---- slide show ----

MeshNotice::MeshNotice()
    : swipeRecognizer(std::make_shared<YarvGame::Input::SwipeRecognizer>()),
      tapRecognizer(std::make_shared<YarvGame::Input::TapRecognizer>()),
      textProjMatrix(CaptionScale()) {}

// Notices, page position, timers and the caption texture are not copied. The copy starts empty
// with its own recognizers, and its Start finds the material and makes the texture.
MeshNotice::MeshNotice(const MeshNotice& other)
    : engine::Component(other),
      enableTextScreen(other.enableTextScreen),
      duration(other.duration),
      slideDuration(other.slideDuration),
      indicators(other.indicators),
      imageScreen(other.imageScreen),
      textScreen(other.textScreen),
      textRTSize(other.textRTSize),
      textScale(other.textScale),
      richTextLabel(other.richTextLabel),
      isForbidClickEvent(other.isForbidClickEvent),
      OnTapCallback(other.OnTapCallback),
      swipeRecognizer(std::make_shared<YarvGame::Input::SwipeRecognizer>()),
      tapRecognizer(std::make_shared<YarvGame::Input::TapRecognizer>()),
      textProjMatrix(CaptionScale()) {}

void MeshNotice::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto& indicator : indicators) indicator = remap(indicator);
    imageScreen = remap(imageScreen);
    textScreen = remap(textScreen);
    richTextLabel = remap(richTextLabel);
}

// Clearing needUpdate holds back the refresh while the list is being filled;
// OnUpdateResourceFinish brings it back once the pictures are in. A stay time of 0 or less becomes
// 5, so -3 gives 5 and 8 stays 8. An entry without a sprite name is dropped.
void MeshNotice::AddResource(const std::string& sprite, const std::string& text, int32_t stayTime) {
    needUpdate = false;
    if (sprite.empty()) return;
    activityNotices.push_back({sprite, text, {}, stayTime <= 0 ? 5 : stayTime});
}

// Call once after the last AddResource. Replacing the shared counter destroys the old one, so
// callbacks of an earlier fill fail to lock their weak pointer and return. An empty list starts no
// load.
void MeshNotice::OnUpdateResourceFinish() {
    const size_t count = activityNotices.size();
    if (count == 0) return;
    loadGeneration_ = std::make_shared<int>(0);
    std::weak_ptr<int> generation = loadGeneration_;
    engine::Handle<MeshNotice> self(this);
    auto* loader = AssetBundleModule::AssetBundleLoader::Get();
    for (size_t i = 0; i < count; ++i) {
        auto done = [self, generation, i, count](engine::Sprite* sprite) {
            MeshNotice* notice = self.Get();
            const std::shared_ptr<int> loads = generation.lock();
            if (!notice || !loads) return;
            // The list may have been cleared while loading, so the index is checked again. A null
            // sprite, or one that is not a TextureSprite, leaves the texture empty.
            if (i < notice->activityNotices.size()) {
                auto* withTexture = dynamic_cast<engine::TextureSprite*>(sprite);
                notice->activityNotices[i].texture = withTexture ? withTexture->texture.get() : nullptr;
            }
            // Completions are counted whether or not they brought a texture, so one bad picture
            // does not hold up the others. With 3 notices the third completion asks for the
            // refresh, in whatever order they arrive.
            if (size_t(++*loads) == count) notice->needUpdate = true;
        };
        if (loader)
            loader->LoadSprite(activityNotices[i].spriteName, done, true, false);
        else
            done(nullptr);
    }
}

// Recognizers are added once, while the page lights and the screen material are looked up afresh.
void MeshNotice::Start() {
    if (!recognizerAdded) {
        recognizerAdded = true;
        swipeRecognizer->gestureRecognizedEvent.Add(this, [this](YarvGame::Input::SwipeRecognizer& s) { OnSwipe(s); });
        tapRecognizer->gestureRecognizedEvent.Add(this, [this](YarvGame::Input::TapRecognizer& t) { OnTap(t); });
        auto& package = YarvGame::Input::GesturePackage::Instance();
        package.AddGestureRecognizer(swipeRecognizer);
        package.AddGestureRecognizer(tapRecognizer);
    }
    // An entry is added even when an indicator or its planes are missing, so that position i here
    // matches position i in indicators.
    indicatorLightList.clear();
    for (const auto& indicator : indicators) {
        engine::SceneObject* o = indicator.Get();
        engine::Transform* on = o ? o->transform()->Find("On/On_Plane") : nullptr;
        engine::Transform* off = o ? o->transform()->Find("Off/Off_Plane") : nullptr;
        indicatorLightList.emplace_back(on ? on->sceneObject() : nullptr, off ? off->sceneObject() : nullptr);
    }
    if (engine::SceneObject* screen = textScreen.Get()) {
        screen->SetActive(enableTextScreen);
        // The caption texture exists only if the text screen is present and enabled at this point.
        // RenderLater does nothing without it.
        if (enableTextScreen) {
            textRT = MakeCaptionTexture(textRTSize, projectionMatrix);
            RenderCaption(richTextLabel.Get(), textRT.Get(), projectionMatrix, textProjMatrix, screen);
        }
    }
    imageScreenMat = MaterialOf(imageScreen.Get());
}

// Equal indices show the page at once; different ones start a slide from last to index, which
// Update carries on. Lights and stay time are set before either, so they already belong to the new
// page during the slide.
void MeshNotice::SetCurrentIndex(int32_t index, int32_t last) {
    const int32_t count = int32_t(activityNotices.size());
    if (count == 0) return;
    if (index < 0 || index >= count) {
        engine::Log::Error("MeshNotice illegal index: " + std::to_string(index));
        return;
    }
    for (size_t i = 0; i < indicators.size(); ++i) {
        // With 3 notices and 5 indicators the first three are shown and the other two hidden. A
        // single notice hides them all.
        if (engine::SceneObject* indicator = indicators[i].Get()) indicator->SetActive(count > 1 && int32_t(i) < count);
        if (i >= indicatorLightList.size()) continue;
        if (engine::SceneObject* on = indicatorLightList[i].first.Get()) on->SetActive(int32_t(i) == index);
        if (engine::SceneObject* off = indicatorLightList[i].second.Get()) off->SetActive(int32_t(i) != index);
    }
    // The stay time of the page replaces the authored duration, which Update compares with the
    // timer.
    duration = float(activityNotices[size_t(index)].stayTime);
    engine::Material* material = imageScreenMat.Get();
    if (index == last) {
        SetTexture(material, "_MainTex", activityNotices[size_t(index)].texture.Get());
        SetFloat(material, "_BackgroundEm", 1.0f);
        UpdateTextScreen(index);
        return;
    }
    // A previous index outside the list has no picture to slide from, so no slide starts.
    if (last < 0 || last >= count) return;
    // The old picture is _MainTex and the new one _Background. The value starts at 1 or -1 by
    // direction and moves to 0; a page shown without a slide uses _MainTex with 1.
    slideOffset = 1.0f;
    SetTexture(material, "_MainTex", activityNotices[size_t(last)].texture.Get());
    SetTexture(material, "_Background", activityNotices[size_t(index)].texture.Get());
    SetFloat(material, "_BackgroundEm", slideOffset * float(slideDirection));
    // The caption is hidden during the slide, and UpdateTextScreen brings it back with the new
    // text at the end.
    if (engine::SceneObject* screen = textScreen.Get()) screen->SetActive(false);
}

// Steps past an end wrap around: with 3 notices, 2 plus 1 becomes 0 and 0 minus 1 becomes 2. With
// one notice the index ends equal to lastIndex, so no slide follows. Callers make sure the list is
// not empty, as a step back would otherwise leave -1.
void MeshNotice::IncreaseIndex(int32_t n) {
    const int32_t count = int32_t(activityNotices.size());
    lastIndex = currentIndex;
    slideDirection = n > 0 ? -1 : 1;
    currentIndex += n;
    if (currentIndex >= count) currentIndex = 0;
    if (currentIndex < 0) currentIndex = count - 1;
}

void MeshNotice::Update() {
    // On the first fill both indices are 0, so the first page appears without a slide.
    if (needUpdate) {
        SetCurrentIndex(currentIndex, lastIndex);
        needUpdate = false;
    }
    // A single notice never advances by itself. The timer restarts from zero after a change,
    // dropping any time beyond the stay.
    if (activityNotices.size() > 1) {
        timer += engine::Time::deltaTime();
        if (timer >= duration) {
            IncreaseIndex(1);
            SetCurrentIndex(currentIndex, lastIndex);
            timer = 0.0f;
        }
    }
    if (slideOffset != 0.0f) {
        // A slide of no length ends at once.
        const float step = slideDuration > 0.0f ? engine::Time::deltaTime() / slideDuration : 1.0f;
        // With a slideDuration of 0.5 and frames of 0.125 the step is 0.25, so the slide takes
        // four frames. Clamping to exactly 0 makes the comparison below succeed once, and the
        // caption returns once.
        slideOffset = std::max(slideOffset - step, 0.0f);
        SetFloat(imageScreenMat.Get(), "_BackgroundEm", slideOffset * float(slideDirection));
        if (slideOffset == 0.0f) UpdateTextScreen(currentIndex);
    }
}

// A negative index hides the caption, while one past the end leaves it untouched. The text is set
// now but drawn only on the next frame.
void MeshNotice::UpdateTextScreen(int32_t index) {
    if (!enableTextScreen || index >= int32_t(activityNotices.size())) return;
    engine::SceneObject* screen = textScreen.Get();
    if (index < 0) {
        if (screen) screen->SetActive(false);
        return;
    }
    if (screen) screen->SetActive(true);
    if (engine::RichText3D* label = richTextLabel.Get()) label->SetText(activityNotices[size_t(index)].text);
    StartRoutine(RenderLater(engine::Handle<MeshNotice>(this)));
}

// Draws whatever text the label holds by then, so two quick page changes both end with the newest
// caption. The texture is null after OnDestroy.
engine::Routine MeshNotice::RenderLater(engine::Handle<MeshNotice> self) {
    co_await engine::NextFrame();
    MeshNotice* notice = self.Get();
    if (!notice || !notice->textRT.Get()) co_return;
    RenderCaption(notice->richTextLabel.Get(), notice->textRT.Get(), notice->projectionMatrix, notice->textProjMatrix,
                  notice->textScreen.Get());
}

// The start point decides the hit, so a swipe may end off the screen. Right goes back a page and
// other directions go forward. Resetting the timer gives the chosen page its full stay.
void MeshNotice::OnSwipe(YarvGame::Input::SwipeRecognizer& swipe) {
    if (isForbidClickEvent) {
        engine::Log::Warning(kForbidden);
        return;
    }
    if (activityNotices.empty() || !HitsScreen(swipe.startPoint, {imageScreen.Get(), textScreen.Get()})) return;
    IncreaseIndex(swipe.completedSwipeDirection == YarvGame::Input::SwipeRecognizer::SwipeDirection::Right ? -1 : 1);
    SetCurrentIndex(currentIndex, lastIndex);
    timer = 0.0f;
}

void MeshNotice::OnTap(YarvGame::Input::TapRecognizer& tap) {
    if (isForbidClickEvent) {
        engine::Log::Warning(kForbidden);
        return;
    }
    if (!HitsScreen(tap.touchLocation(), {imageScreen.Get(), textScreen.Get()})) return;
    // During a slide currentIndex already names the incoming page, so the callback gets that one.
    if (OnTapCallback) OnTapCallback(currentIndex);
}

// The handlers capture this and the recognizers are shared with the gesture package, so both links
// are cut before the component goes. Find may return null, when there is nothing to remove them
// from.
void MeshNotice::OnDestroy() {
    if (recognizerAdded) {
        recognizerAdded = false;
        swipeRecognizer->gestureRecognizedEvent.Remove(this);
        tapRecognizer->gestureRecognizedEvent.Remove(this);
        if (auto* package = YarvGame::Input::GesturePackage::Find()) {
            package->RemoveGestureRecognizer(swipeRecognizer);
            package->RemoveGestureRecognizer(tapRecognizer);
        }
    }
    activityNotices.clear();
    engine::RenderTexturePool::ReleaseTemporary(textRT.Get());
    textRT = nullptr;
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_CityNotice) {
    using namespace YarvGame::UI;
    // A caption travels by value: the list read from a screen is a copy, and a list written replaces its own.
    engine::LuaClass<DrawTextInfo>("DrawTextInfo")
        .Constructor<>()
        .Field("textRTSize", &DrawTextInfo::textRTSize)
        .Field("richTextLabel", &DrawTextInfo::richTextLabel)
        .Field("textScreen", &DrawTextInfo::textScreen)
        .Field("textScale", &DrawTextInfo::textScale);
    // GetVideoPlayer is published as a property, so scripts read it without a call. The native
    // listeners are not exposed.
    engine::LuaClass<CityNoticeScreenCtrl>("CityNoticeScreenCtrl")
        .Base<engine::Component>()
        .Method("Prepare", &CityNoticeScreenCtrl::Prepare)
        .Method("PlayVideo", &CityNoticeScreenCtrl::PlayVideo)
        .Method("Stop", &CityNoticeScreenCtrl::Stop)
        .Method("Pause", &CityNoticeScreenCtrl::Pause)
        .Method("RegisterEvent", &CityNoticeScreenCtrl::RegisterEvent)
        .Method("SetTextShow", &CityNoticeScreenCtrl::SetTextShow)
        .Method("ReleaseTextRT", &CityNoticeScreenCtrl::ReleaseTextRT)
        .Method("Release", &CityNoticeScreenCtrl::Release)
        .Field("imageScreen", &CityNoticeScreenCtrl::imageScreen)
        .Field("isForbidClickEvent", &CityNoticeScreenCtrl::isForbidClickEvent)
        .Field("drawTextInfos", &CityNoticeScreenCtrl::drawTextInfos)
        .Property("GetVideoPlayer", &CityNoticeScreenCtrl::GetVideoPlayer);
    // Scripts refill the show by calling ClearResources, then AddResource for the notices, then
    // OnUpdateResourceFinish; new entries have no texture before that last call.
    engine::LuaClass<MeshNotice>("MeshNotice")
        .Base<engine::Component>()
        .Method("ClearResources", &MeshNotice::ClearResources)
        .Method("AddResource", &MeshNotice::AddResource)
        .Method("OnUpdateResourceFinish", &MeshNotice::OnUpdateResourceFinish)
        .Field("enableTextScreen", &MeshNotice::enableTextScreen)
        .Field("duration", &MeshNotice::duration)
        .Field("slideDuration", &MeshNotice::slideDuration)
        .Field("indicators", &MeshNotice::indicators)
        .Field("imageScreen", &MeshNotice::imageScreen)
        .Field("textScreen", &MeshNotice::textScreen)
        .Field("textRTSize", &MeshNotice::textRTSize)
        .Field("textScale", &MeshNotice::textScale)
        .Field("richTextLabel", &MeshNotice::richTextLabel)
        .Field("isForbidClickEvent", &MeshNotice::isForbidClickEvent)
        .Field("OnTapCallback", &MeshNotice::OnTapCallback);
}
