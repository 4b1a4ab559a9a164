#pragma once
// The splash panel: shows the logo entries one after another, each faded in from black, held for its
// minimum time (and for as long as the owner's custom wait asks), then faded out. It runs the sequence as
// its own routine, so the sequence ends with the panel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "startup/framework/StartUpStep.h"

namespace engine {
class RectTransform;
}

namespace YarvGame::StartUp {

enum class LogoType : int32_t {
    None = 0,
    ALL = 1,
    YarvLogoAndHealthAnnouncement = 2,
    HealthAnnouncementAndCopyRight = 3,
    YarvLogoOnly = 4,
    HealthAnnouncementOnly = 5,
    FullImage = 6,
    Video = 7,
};

// One entry of "logo_config.json" (a JSON array of these).
struct LogoConfig {
    int32_t id = 0;
    LogoType logo_type = LogoType::ALL;
    std::string copy_right;  // empty: the panel's own text stays
    std::string logo_bg;     // an image file of the package's streaming assets
    float time = 3.0f;       // seconds held after the fade in, at least
    std::string asset;       // the clip among the built-in resources, for Video
};

class UI_Logo_Ctrl : public engine::Component {
public:
    static constexpr const char* kPanelPath = "UI_Logo_Canvas";
    static constexpr float kFadeTime = 0.5f;

    // Set in the template.
    engine::Handle<engine::SceneObject> nodeText, nodeImage, nodeVideo;
    engine::Handle<engine::UiImage> m_imageBG, m_imageLogo;
    engine::Handle<engine::RichText> m_textTitle, m_textAnnouncement, m_textAntiAddiction, m_textCopyRight;
    engine::Handle<engine::UiImage> m_fadeImage;
    float m_fminWaitTime = 3.0f;
    float m_fWaitStartTime = 0.0f;

    void StartLogoUI(std::vector<LogoConfig> configs, StepEndCallBack overHandler,
                     ShowOneLogoCallBack showOneLogoCallBack, AlignBGCallBack alignBGCallBack,
                     CustomWaitCallBack customWaitCallback);

    engine::Routine co_startshow(std::vector<LogoConfig> configs, StepEndCallBack overHandler,
                                 ShowOneLogoCallBack showOneLogoCallBack, AlignBGCallBack alignBGCallBack,
                                 CustomWaitCallBack customWaitCallback);
    // Lays one entry out; raises when its background image cannot be read.
    void co_show(const LogoConfig& config, const AlignBGCallBack& alignBGCallBack);
    engine::Routine co_fadein(float timeLength);
    engine::Routine co_fadeout(float timeLength);
    // Fills the screen with the background, keeping its aspect ratio; what overflows is cut.
    void AlignBG(engine::RectTransform* trans);

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    // The background sprite made from a package image; the image shows it while the panel lives.
    std::shared_ptr<engine::Sprite> bgSprite_;
};

}  // namespace YarvGame::StartUp
