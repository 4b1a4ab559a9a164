/*
 * Fills two hooks that lower layers call, so they reach StartUpModule without depending on it.
 */
#include "startup/framework/InstallStartUp.h"

#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "host/frame/FrameServices.h"
#include "startup/framework/StartUpModule.h"

namespace YarvGame::StartUp {

void InstallStartUp() {
    LuaFramework::FrameServices::startUpLogout.Fill([] {
        try {
            // Throws when Init has not made the module's object; the caller of the hook gets a log
            // entry instead.
            StartUpModule::Logout();
        } catch (const std::exception& e) {
            engine::Log::Exception(engine::DescribeException(e));
        }
    });
    StartUpMessageBox::messageOkCallBack.Fill([](int32_t messageType, int32_t code, std::function<void()> onOk) {
        MessageOkCallBack box = StartUpModule::messageOkCallBack;
        if (!box) {
            engine::Log::Error("[StartUpModule] no message box is set up yet; the box for code " +
                               std::to_string(code) + " is not shown");
            // The OK action is dropped here, so whatever it would have started does not run.
            return;
        }
        box(static_cast<MessageType>(messageType), code, std::move(onOk));
    });
}

}  // namespace YarvGame::StartUp
