#include "scene/install/Install.h"

#include <memory>
#include <utility>

#include "engine/assets/FieldSetters.h"
#include "host/frame/GameManager.h"
#include "host/frame/ManagerName.h"
#include "host/frame/StartUpCommand.h"
#include "platform/device/DeviceTool.h"
#include "platform/sdk/SDKManager.h"
#include "scene/camera/CameraModule.h"
#include "scene/camera/helpers/CameraHelperComponents.h"
#include "scene/camera/SceneCameraComponents.h"
#include "scene/camera/map/MapCameraComponents.h"
#include "scene/escape/EscapeModule.h"
#include "scene/input/GesturePackage.h"
#include "scene/input/InputManager.h"
#include "scene/input/models/ModelComponents.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "startup/panels/PanelServices.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UiServices.h"

namespace scene {

namespace {

// The UI root's extras with the gesture switch filled; the overlay material stays with whoever
// provided it before.
class GestureUiExtras : public YarvGame::IUiExtras {
public:
    explicit GestureUiExtras(std::shared_ptr<YarvGame::IUiExtras> earlier) : earlier_(std::move(earlier)) {}
    engine::Material* OverlayMaterial() override { return earlier_ ? earlier_->OverlayMaterial() : nullptr; }
    void EnableGestureKit(bool enabled) override { YarvGame::Input::GesturePackage::Instance().SetEnabled(enabled); }

private:
    std::shared_ptr<YarvGame::IUiExtras> earlier_;
};

// The back key's items sit on interface elements, each with its own settings.
void RegisterEscItem(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    using YarvGame::EscItem;
    auto& item = Add<EscItem>(r, "EscItem").fields;
    item["state"] = Enum(&EscItem::state);
    item["ignoreRaycastCheck"] = Bool(&EscItem::ignoreRaycastCheck);
    item["offsetRange"] = Float(&EscItem::offsetRange);
}

}  // namespace

void Install() {
    tools::BuiltInCameraRig::Register();
    YarvGame::RegisterCameraHelperComponents();
    YarvGame::RegisterMapCameraComponents();
    YarvGame::RegisterLodAndMixerComponents();
    YarvGame::Input::RegisterModelComponents();
    RegisterEscItem(engine::ComponentRegistry::Default());
    YarvGame::SceneSchedulerNative::ProvideManagerSlot();
    LuaFramework::GameManager::ProvideModule("CameraModule", [] { return YarvGame::CameraModule::Shared(); });
    YarvGame::Device::DeviceRating::sceneGCAlways.Fill([](bool always) {
        YarvGame::SceneSchedulerNative::GCMode =
            always ? YarvGame::SceneSchedulerGCMode::ALWAYS : YarvGame::SceneSchedulerGCMode::BELOW_THRESHOLD;
    });
    LuaFramework::StartUpCommand::ProvideManager<YarvGame::Input::InputManager>(LuaFramework::ManagerName::UserInput);
    // Drags move cameras by the same amount for the same share of the screen on any device.
    YarvGame::Input::GesturePackage::designResolution = YarvGame::ScalerAdjust::DesignResolution();
    YarvGame::UiServices::SetExtras(std::make_shared<GestureUiExtras>(YarvGame::UiServices::sharedExtras()));
    // The back key's two quits: the SDK's exit flow, and the client's own box when the SDK leaves it to us.
    YarvGame::StartUp::PanelServices::Quit.Fill([] { YarvGame::EscapeModule::Quit(); });
    YarvGame::Platform::SDKServices::quitGameOwn.Fill([] { YarvGame::EscapeModule::QuitGameOwn(); });
}

}  // namespace scene
