#include "scene/install/Install.h"

#include <memory>
#include <utility>

#include "host/frame/ManagerName.h"
#include "host/frame/StartUpCommand.h"
#include "scene/input/GesturePackage.h"
#include "scene/input/InputManager.h"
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

}  // namespace

void Install() {
    LuaFramework::StartUpCommand::ProvideManager<YarvGame::Input::InputManager>(LuaFramework::ManagerName::UserInput);
    YarvGame::UiServices::SetExtras(std::make_shared<GestureUiExtras>(YarvGame::UiServices::sharedExtras()));
}

}  // namespace scene
