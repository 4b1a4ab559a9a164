#include "scene/install/Install.h"

#include "host/frame/GameManager.h"
#include "platform/device/DeviceTool.h"
#include "scene/camera/CameraModule.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace scene {

void Install() {
    tools::BuiltInCameraRig::Register();
    YarvGame::SceneSchedulerNative::ProvideManagerSlot();
    LuaFramework::GameManager::ProvideModule("CameraModule", [] { return YarvGame::CameraModule::Shared(); });
    YarvGame::Device::DeviceRating::sceneGCAlways.Fill([](bool always) {
        YarvGame::SceneSchedulerNative::GCMode =
            always ? YarvGame::SceneSchedulerGCMode::ALWAYS : YarvGame::SceneSchedulerGCMode::BELOW_THRESHOLD;
    });
}

}  // namespace scene
