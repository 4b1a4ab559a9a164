#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "host/frame/StartUpCommand.h"
#include "scene/input/GesturePackage.h"
#include "scene/install/Install.h"
#include "ui/root/UiServices.h"

namespace {

class EarlierExtras : public YarvGame::IUiExtras {
public:
    engine::Material* OverlayMaterial() override { return reinterpret_cast<engine::Material*>(this); }
    void EnableGestureKit(bool) override {}
};

TEST(SceneInstall, GestureSwitchFillsTheUiExtrasKeepingTheEarlierOverlay) {
    engine::World::Reset();
    auto earlier = std::make_shared<EarlierExtras>();
    YarvGame::UiServices::SetExtras(earlier);
    scene::Install();
    YarvGame::IUiExtras* extras = YarvGame::UiServices::extras();
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(extras->OverlayMaterial(), earlier->OverlayMaterial());
    extras->EnableGestureKit(false);
    EXPECT_FALSE(YarvGame::Input::GesturePackage::Instance().enabled());
    extras->EnableGestureKit(true);
    EXPECT_TRUE(YarvGame::Input::GesturePackage::Instance().enabled());
    YarvGame::UiServices::SetExtras(nullptr);
    LuaFramework::StartUpCommand::ClearProvidedManagers();
    engine::World::Reset();
}

}  // namespace
