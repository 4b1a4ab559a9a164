/*
 * Registers the UI components and fills the slots through which the host, device and component
 * code call into the UI.
 */
#include "ui/install/InstallUi.h"

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "host/components/AssetHolder.h"
#include "host/frame/GameManager.h"
#include "platform/device/DeviceTool.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/lists/ListComponents.h"
#include "ui/panel/PanelManager.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIManager.h"
#include "ui/scrollers/ScrollerComponents.h"

namespace YarvGame::UI {

void InstallUi() {
    BuiltInCanvas::Register();
    RegisterScrollerComponents();
    RegisterListComponents();
    // Shared() is evaluated whenever the provider runs, not while this call's arguments are built.
    LuaFramework::GameManager::ProvideModule("UIManager", [] { return UIManager::Shared(); });
    LuaFramework::PanelManager::ProvideManagerSlot();
    YarvGame::Device::DeviceTool::setReferenceResolution.Fill(&ScalerAdjust::SetReferenceResolution);
    YarvGame::Components::AssetHolder::stretchOverParent.Fill([](engine::Transform* child, engine::Transform* parent) {
        engine::RectTransform* rect = engine::RectTransform::Of(child);
        if (!rect || !parent) return false;
        // Anchors from 0 to 1 with zero offsets make the child cover its parent at any size, while
        // its pivot is kept. False means there was no rectangle or no parent.
        rect->Set(glm::vec2(0.0f), glm::vec2(1.0f), rect->pivot(), glm::vec2(0.0f), glm::vec2(0.0f));
        return true;
    });
}

}  // namespace YarvGame::UI
