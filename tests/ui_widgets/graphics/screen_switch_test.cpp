/*
 * Checks the screenshot helper that renders a list of cameras into a texture and can show the
 * result as a sprite under the watched camera. The first test drives the helper directly; the
 * second lets the module component create it and choose the cameras. The choice depends on whether
 * the interface manager exists, which is global state, so the fixture clears the managers, the
 * screen and the world before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"
#include "host/frame/AppFacade.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/root/UIManager.h"
#include "ui_widgets/graphics/ScreenSwitch.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::ScreenSwitchBase;
using YarvGame::UI::ScreenSwitchModule;

class ScreenSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        // The 2:1 screen enters the sprite scale, so it is set after Clean, which resets the
        // screen.
        engine::Screen::SetSize(1000, 500);
    }
    void TearDown() override { Clean(); }
    static void Clean() {
        engine::World::Reset();
        engine::Screen::Reset();
        YarvGame::UIManager::Reset();
        LuaFramework::AppFacade::ResetInstance();
    }
    static engine::Camera* MakeCamera(const char* name) {
        auto* camera = SceneObject::Create(name)->AddComponent<engine::Camera>();
        camera->orthographic = true;
        // The orthographic size is half the view height. 2.5 gives a view 5 units high and, at
        // 2:1, 10 units wide.
        camera->orthographicSize = 2.5f;
        return camera;
    }
};

TEST_F(ScreenSwitchTest, CapturesEachCameraOnceAndShowsTheSprite) {
    ScreenSwitchBase capture;
    engine::Camera* ui = MakeCamera("UICamera");
    engine::Camera* scene = MakeCamera("Scene");
    capture.SetWatchCamera(ui);
    // 10 world units over 1000 pixels.
    EXPECT_NEAR(capture.spriteScale(), 100.0f, 1e-3f);
    capture.AddCamera(ui);
    capture.AddCamera(scene);
    // Adding a camera a second time has no effect. Otherwise it would be rendered twice for each
    // shot, and the render counts below would be higher.
    capture.AddCamera(ui);
    ASSERT_EQ(capture.cameras().size(), 2u);
    auto texture = capture.CaptureScreenshot({0, 0, 200, 100}, 200, 100);
    EXPECT_EQ(ui->renderCount(), 1);
    EXPECT_EQ(scene->renderCount(), 1);
    EXPECT_EQ(texture->width, 200);
    EXPECT_EQ(ui->targetTexture.Get(), nullptr) << "targets are cleared";

    engine::SpriteRenderer* sprite = capture.CreateSprite({0, 0, 200, 100}, 200, 100);
    // CreateSprite takes a shot of its own, so the count goes from 1 to 2 and the earlier texture
    // is not reused.
    EXPECT_EQ(ui->renderCount(), 2);
    EXPECT_EQ(sprite->sceneObject()->name(), "Sprite_");
    EXPECT_EQ(sprite->transform()->parent(), ui->transform());
    EXPECT_EQ(sprite->transform()->localPosition(), glm::vec3(0, 0, 100));
    // The scale is the factor worked out from the watched camera, so the sprite's size in pixels
    // matches the camera's view. Depth is left at 1.
    EXPECT_EQ(sprite->transform()->localScale(), glm::vec3(100, 100, 1));
    EXPECT_EQ(sprite->sceneObject()->layer(), engine::LayerMask::NameToLayer("UI"));
    EXPECT_EQ(sprite->sortingOrder, 100);
    auto* shown = dynamic_cast<engine::TextureSprite*>(sprite->sprite.Get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rect, glm::vec4(0, 0, 200, 100));
    EXPECT_EQ(shown->pivot, glm::vec2(0.5f));
    EXPECT_EQ(capture.sprites().size(), 1u);
}

TEST_F(ScreenSwitchTest, ModuleWatchesTheInterfaceCameraWhenThereIsOne) {
    engine::ScopedLogCapture log;
    engine::Camera* main = MakeCamera("Main");
    main->sceneObject()->SetTag("MainCamera");
    auto* bare = SceneObject::Create("Switch")->AddComponent<ScreenSwitchModule>();
    // The module has its capture helper after one frame, so the frame must run before capture() is
    // read.
    engine::Player::Step(0.02f);
    ASSERT_NE(bare->capture(), nullptr);
    EXPECT_EQ(bare->capture()->watchCamera(), nullptr);
    // A main camera alone is not enough: without the interface manager the list stays empty, and a
    // shot renders nothing but still has to return normally.
    EXPECT_TRUE(bare->capture()->cameras().empty());
    bare->capture()->CaptureScreenshot({0, 0, 10, 10}, 10, 10);
    EXPECT_EQ(main->renderCount(), 0);

    // Registered only now, because the first half depends on the manager being absent. A new
    // module is then created so that its choice is made with the manager present.
    YarvGame::UI::BuiltInCanvas::Register();
    ASSERT_NE(YarvGame::UIManager::GetInst(), nullptr);
    auto* module = SceneObject::Create("Switch2")->AddComponent<ScreenSwitchModule>();
    engine::Player::Step(0.02f);
    EXPECT_EQ(module->capture()->watchCamera(), YarvGame::UIManager::UICamera());
    ASSERT_EQ(module->capture()->cameras().size(), 2u);
    // The interface camera comes first and the main camera second, so the order of the list is
    // checked along with its contents.
    EXPECT_EQ(module->capture()->cameras()[1].Get(), main);
}

}  // namespace
