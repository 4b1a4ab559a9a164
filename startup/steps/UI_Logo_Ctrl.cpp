/*
 * Plays a list of splash entries on one panel, using a black curtain image whose alpha hides or
 * reveals what lies beneath. StartLogoUI starts co_startshow as a routine, which for each entry
 * lays out the panel with co_show, fades the curtain away, holds, and fades it back before the
 * next layout change. The curtain's alpha is the state the two fades share: co_fadein sets it to
 * opaque itself, while co_fadeout goes on from wherever it stands. Scene objects are reached
 * through handles that are tested at each use, so a panel lacking some parts still runs through
 * its entries.
 */
#include "startup/steps/UI_Logo_Ctrl.h"

#include <exception>
#include <string>
#include <utility>

#include "assets/resource/BundleConfigLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/assets/AssetTypes.h"
#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/core/Transform.h"
#include "engine/image/Image.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/video/VideoPlayer.h"
#include "startup/framework/StartUpErrorCode.h"

namespace YarvGame::StartUp {

namespace {

void SetActive(const engine::Handle<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

template <typename T>
void SwitchOn(const engine::Handle<T>& component) {
    if (T* c = component.Get()) c->sceneObject()->SetActive(true);
}

// A sprite entered in the object table for as long as someone holds it.
std::shared_ptr<engine::Sprite> Registered(std::unique_ptr<engine::TextureSprite> sprite) {
    engine::Object::Register(*sprite, engine::ObjectOrigin::RunTime);
    // The deleter unregisters before it deletes, so the object table isn't left with an entry for
    // a freed sprite.
    return std::shared_ptr<engine::Sprite>(sprite.release(), [](engine::Sprite* s) {
        engine::Object::Unregister(*s);
        delete s;
    });
}

}  // namespace

// The copied handles still point at the source panel's objects until RemapReferences redirects
// them, so a new handle field has to be added to both methods. The background sprite and the wait
// start time are left out, and the copy begins with their defaults.
std::unique_ptr<engine::Component> UI_Logo_Ctrl::Clone() const {
    auto copy = std::make_unique<UI_Logo_Ctrl>();
    copy->nodeText = nodeText;
    copy->nodeImage = nodeImage;
    copy->nodeVideo = nodeVideo;
    copy->m_imageBG = m_imageBG;
    copy->m_imageLogo = m_imageLogo;
    copy->m_textTitle = m_textTitle;
    copy->m_textAnnouncement = m_textAnnouncement;
    copy->m_textAntiAddiction = m_textAntiAddiction;
    copy->m_textCopyRight = m_textCopyRight;
    copy->m_fadeImage = m_fadeImage;
    copy->m_fminWaitTime = m_fminWaitTime;
    return copy;
}

void UI_Logo_Ctrl::RemapReferences(const engine::ObjectRemap& remap) {
    nodeText = remap(nodeText);
    nodeImage = remap(nodeImage);
    nodeVideo = remap(nodeVideo);
    m_imageBG = remap(m_imageBG);
    m_imageLogo = remap(m_imageLogo);
    m_textTitle = remap(m_textTitle);
    m_textAnnouncement = remap(m_textAnnouncement);
    m_textAntiAddiction = remap(m_textAntiAddiction);
    m_textCopyRight = remap(m_textCopyRight);
    m_fadeImage = remap(m_fadeImage);
}

void UI_Logo_Ctrl::StartLogoUI(std::vector<LogoConfig> configs, StepEndCallBack overHandler,
                               ShowOneLogoCallBack showOneLogoCallBack, AlignBGCallBack alignBGCallBack,
                               CustomWaitCallBack customWaitCallback) {
    StartRoutine(co_startshow(std::move(configs), std::move(overHandler), std::move(showOneLogoCallBack),
                              std::move(alignBGCallBack), std::move(customWaitCallback)));
}

// The arguments are taken by value because the routine is suspended across frames and outlives the
// call that started it; references could dangle by then.
engine::Routine UI_Logo_Ctrl::co_startshow(std::vector<LogoConfig> configs, StepEndCallBack overHandler,
                                           ShowOneLogoCallBack showOneLogoCallBack, AlignBGCallBack alignBGCallBack,
                                           CustomWaitCallBack customWaitCallback) {
    for (const LogoConfig& config : configs) {
        if (showOneLogoCallBack) showOneLogoCallBack(config.id);
        co_show(config, alignBGCallBack);
        co_await co_fadein(kFadeTime);
        // The hold is timed from the end of the fade in, and time spent in the custom wait counts
        // towards it. With config.time 3, a custom wait of 1.2 seconds leaves 1.8 to wait, and one
        // of 5 seconds leaves nothing. The unscaled clock keeps this measurement independent of
        // the game's time scale.
        m_fWaitStartTime = engine::Time::unscaledTime();
        while (customWaitCallback && !customWaitCallback()) co_await engine::NextFrame();
        const float elapsed = engine::Time::unscaledTime() - m_fWaitStartTime;
        if (elapsed >= 0.0f && config.time > 0.0f && elapsed < config.time)
            co_await engine::WaitSeconds(config.time - elapsed);
        co_await co_fadeout(kFadeTime);
    }
    // Reached after the last fade out, or straight away for an empty list.
    if (overHandler) overHandler();
}

void UI_Logo_Ctrl::co_show(const LogoConfig& config, const AlignBGCallBack& alignBGCallBack) {
    SetActive(nodeText, false);
    SetActive(nodeImage, false);
    const LogoType type = config.logo_type;
    const engine::Handle<engine::SceneObject>& target = type == LogoType::FullImage ? nodeImage : nodeText;
    // Looked up anew for each entry, since the two layouts have their own "Image_BG". Clearing it
    // first means a layout without one skips the background work instead of altering the previous
    // entry's image.
    m_imageBG = nullptr;
    if (engine::SceneObject* layout = target.Get())
        if (engine::Transform* bg = layout->transform()->Find("Image_BG"))
            m_imageBG = bg->sceneObject()->GetComponent<engine::UiImage>();

    if (engine::UiImage* image = m_imageBG.Get()) {
        if (alignBGCallBack)
            alignBGCallBack(image->transform(), sceneObject());
        else
            AlignBG(engine::RectTransform::Of(image->sceneObject()));
        if (!config.logo_bg.empty()) {
            // A broken image costs its entry the background, not the whole sequence.
            try {
                auto texture = BundleResourceLoader::LoadBundleTexture(config.logo_bg);
                // The image receives just a handle, so bgSprite_ is what keeps the sprite alive.
                // Assigning it releases the previous entry's sprite. A failed load throws before
                // this point and leaves the old sprite in place.
                bgSprite_ = Registered(engine::TextureSprite::Whole(config.logo_bg, texture, glm::vec2(0.0f)));
                image->sprite = engine::Handle<engine::Sprite>(bgSprite_.get());
                image->color = glm::vec4(1.0f);
            } catch (const std::exception& e) {
                engine::Log::Error(engine::Format("{0},错误码：{1}",
                                                  "[Login.Step1]显示logo错误，原因：" + engine::DescribeException(e),
                                                  StartUpErrorCode::LOGO_SHOW_ERROR));
            }
        }
    }
    // With an empty text the label keeps what it last held, which may come from an earlier entry.
    if (!config.copy_right.empty())
        if (engine::RichText* text = m_textCopyRight.Get()) text->SetText(config.copy_right);

    // Each flag lists the types that show its part. HealthAnnouncementAndCopyRight, for example,
    // sets the other two but not this one; None, FullImage and Video set none of the three.
    const bool logo =
        type == LogoType::ALL || type == LogoType::YarvLogoAndHealthAnnouncement || type == LogoType::YarvLogoOnly;
    const bool announcement = type == LogoType::ALL || type == LogoType::YarvLogoAndHealthAnnouncement ||
                              type == LogoType::HealthAnnouncementAndCopyRight ||
                              type == LogoType::HealthAnnouncementOnly;
    const bool copyRight = type == LogoType::ALL || type == LogoType::HealthAnnouncementAndCopyRight;
    // Nothing is switched off: what one entry shows stays for the ones after it.
    if (logo) SwitchOn(m_imageLogo);
    if (announcement) {
        SwitchOn(m_textTitle);
        SwitchOn(m_textAnnouncement);
        SwitchOn(m_textAntiAddiction);
    }
    if (copyRight) SwitchOn(m_textCopyRight);

    if (type == LogoType::Video)
        if (engine::SceneObject* videoNode = nodeVideo.Get())
            if (auto* player = videoNode->GetComponentInChildren<engine::VideoPlayer>(true)) {
                // The player is set up before its node is activated at the end of this method, so
                // the clip is in place by then. If the clip isn't found, the player keeps the one
                // it has.
                player->playOnAwake = true;
                if (auto* clip = ResourceModule::LoadFromLocalRes<engine::VideoClip>(config.asset))
                    player->clip = engine::Handle<engine::VideoClip>(clip);
            }

    // Activation comes last, after the layout has been filled in. Unlike the parts above, the
    // video node is switched off again by the next entry of another type.
    SetActive(nodeText, type != LogoType::FullImage);
    SetActive(nodeImage, type == LogoType::FullImage);
    SetActive(nodeVideo, type == LogoType::Video);
}

// A fade is over in the frame its curtain gets there, not one frame later: the entry's hold, and the next
// entry or the end of the step, follow at once.
engine::Routine UI_Logo_Ctrl::co_fadein(float timeLength) {
    // Without a curtain both fades finish at once, and the entry is shown with no transition.
    if (!m_fadeImage) co_return;
    m_fadeImage.Get()->color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // The handle is resolved again every frame because the curtain may be destroyed while the
    // routine is suspended; the loop then simply ends.
    while (engine::UiImage* curtain = m_fadeImage.Get()) {
        if (curtain->color.a <= 0.0f) break;
        // The step scales with frame time: at 0.5 seconds the rate is 2 per second, so a frame of
        // 0.02 seconds takes off 0.04. timeLength must be above zero.
        curtain->color.a -= (1.0f / timeLength) * engine::Time::deltaTime();
        if (curtain->color.a <= 0.0f) break;
        co_await engine::NextFrame();
    }
}

engine::Routine UI_Logo_Ctrl::co_fadeout(float timeLength) {
    while (engine::UiImage* curtain = m_fadeImage.Get()) {
        if (curtain->color.a >= 1.0f) break;
        curtain->color.a += (1.0f / timeLength) * engine::Time::deltaTime();
        if (curtain->color.a >= 1.0f) break;
        co_await engine::NextFrame();
    }
}

void UI_Logo_Ctrl::AlignBG(engine::RectTransform* trans) {
    if (!trans) return;
    // The aspect ratio is taken from the rectangle's present size, not from the sprite's texture.
    const engine::Rect rect = trans->rect();
    const float w = rect.width, h = rect.height;
    const auto* scaler = sceneObject()->GetComponent<engine::CanvasScaler>();
    const float R = scaler ? scaler->referenceResolution.y : float(engine::Screen::height());
    const float W = float(engine::Screen::width()), H = float(engine::Screen::height());
    if (w <= 0.0f || h <= 0.0f || W <= 0.0f || H <= 0.0f) return;
    // Converts screen pixels to canvas units by height: a reference height of 1080 on a screen
    // 2160 high gives 0.5. Without a scaler R equals H and the factor is 1.
    const float s = R / H;
    float width, height;
    // A background narrower in proportion than the screen is matched by width, otherwise by
    // height, so the other side is equal or overflows. With a factor of 1, a 1920x1080 rectangle
    // on a 2400x1080 screen becomes 2400x1350; on 1440x1080 it stays 1920x1080.
    if (w / h < W / H) {
        width = s * W;
        height = width * h / w;
    } else {
        height = s * H;
        width = height * w / h;
    }
    trans->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
    trans->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
}

}  // namespace YarvGame::StartUp
