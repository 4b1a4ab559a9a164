/*
 * Registers the component families of the small interface widgets, then fills the hooks through
 * which the rest of the client reaches them: the 3D root, the bubble manager, the bubble order
 * module and the interface extras. The root and module hooks receive functions, so their objects
 * are looked up when asked for and not during installation. The extras are wrapped rather than
 * dropped, so the object set before still receives the gesture switch.
 */
#include "ui_widgets/install/InstallUiWidgets.h"

#include <memory>
#include <utility>

#include "host/frame/GameManager.h"
#include "host/frame/ManagerName.h"
#include "host/frame/StartUpCommand.h"
#include "tools/bubbleroot/BuiltInBubbleRoot.h"
#include "ui/root/SortingLayerController.h"
#include "ui/root/UiServices.h"
#include "ui_widgets/bubbles/BubbleComponents.h"
#include "ui_widgets/bubbles/BubbleOrderModule.h"
#include "ui_widgets/bubbles/BubbleOverlay.h"
#include "ui_widgets/bubbles/Bubbles.h"
#include "ui_widgets/atlas/AtlasComponents.h"
#include "ui_widgets/graphics/GraphicsComponents.h"
#include "ui_widgets/guides/GuideComponents.h"
#include "ui_widgets/masks/AlphaMask.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"
#include "ui_widgets/text/TextComponents.h"
#include "ui_widgets/widgets/WidgetComponents.h"

namespace YarvGame::UI {

namespace {

// The UI root's extras with the overlay material filled; the gesture switch stays with whoever
// provided it before.
class OverlayUiExtras : public IUiExtras {
public:
    explicit OverlayUiExtras(std::shared_ptr<IUiExtras> earlier) : earlier_(std::move(earlier)) {}
    engine::Material* OverlayMaterial() override { return AddGUIOverlayShader::MatOverlay(); }
    // With no earlier extras the switch has nobody to go to and the call does nothing.
    void EnableGestureKit(bool enabled) override {
        if (earlier_) earlier_->EnableGestureKit(enabled);
    }

private:
    std::shared_ptr<IUiExtras> earlier_;
};

}  // namespace

void InstallUiWidgets() {
    RegisterWidgetComponents();
    RegisterGraphicsComponents();
    UIWidgets::RegisterAtlasComponents();
    UIWidgets::ProvideAtlasMaterial();
    UIWidgets::RegisterTextComponents();
    RegisterBubbleComponents();
    RegisterGuideComponents();
    InstallEventPassSlots();
    RegisterMaskComponents();
    Runtime::Common::RegisterRichTextComponents();
    tools::BuiltInBubbleRoot::Register();
    // The lookup is repeated on each call, so the hook can be filled before a manager exists;
    // until then it yields null.
    GuiRoots::ThreeDGuiRoot.Fill([]() -> engine::Transform* {
        BubbleManager* manager = BubbleManager::Instance();
        return manager ? manager->root() : nullptr;
    });
    LuaFramework::StartUpCommand::ProvideManager<BubbleManager>(LuaFramework::ManagerName::BubbleManager);
    LuaFramework::GameManager::ProvideModule("BubbleOrderModule", [] { return BubbleOrderModule::Shared(); });
    // The argument is built before SetExtras runs, so the wrapper captures the extras that were in
    // place until now and shares their ownership.
    UiServices::SetExtras(std::make_shared<OverlayUiExtras>(UiServices::sharedExtras()));
}

}  // namespace YarvGame::UI
