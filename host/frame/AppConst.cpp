#include "host/frame/AppConst.h"

#include "engine/io/Platform.h"
#include "engine/script/LuaClass.h"

namespace LuaFramework {

std::string AppConst::FrameworkRoot() { return engine::Platform::PackagePath() + "/LuaFramework"; }

}  // namespace LuaFramework

YARV_LUA_PUBLISH(LuaFramework_AppConst) {
    using LuaFramework::AppConst;
    engine::LuaClass<AppConst>("LuaFramework.AppConst")
        .Constant("DebugMode", AppConst::DebugMode)
        .Constant("LuaByteMode", AppConst::LuaByteMode)
        .Constant("LuaBundleMode", AppConst::LuaBundleMode)
        .StaticProperty("SceneBundleMode", &AppConst::SceneBundleMode)
        .Constant("TimerInterval", AppConst::TimerInterval)
        .Constant("AppName", AppConst::AppName)
        .Constant("LuaTempDir", AppConst::LuaTempDir)
        .Constant("AppPrefix", AppConst::AppPrefix)
        .Constant("ExtName", AppConst::ExtName)
        .Constant("AssetDir", AppConst::AssetDir)
        .StaticProperty("WebUrl", [] { return AppConst::WebUrl; })
        .Constant("ABZipFileName", AppConst::ABZipFileName)
        .Constant("ClientVersionName", AppConst::ClientVersionName)
        .Constant("FilesSizeName", AppConst::FilesSizeName)
        .Constant("FilesTextVerifyName", AppConst::FilesTextVerifyName)
        .Constant("FilesMD5Name", AppConst::FilesMD5Name)
        .Constant("VersionCodeOrBuildNumber", AppConst::VersionCodeOrBuildNumber)
        .Constant("NewSetupCheckStringKeyStr", AppConst::NewSetupCheckStringKeyStr)
        .Constant("ZipInfoFileName", AppConst::ZipInfoFileName)
        .Constant("IsMiniClient", AppConst::IsMiniClient)
        .Constant("DecryptKey", AppConst::DecryptKey)
        .Constant("ExtraFileName", AppConst::ExtraFileName)
        .Constant("FileServerUrlKey", AppConst::FileServerUrlKey)
        .Constant("Sdkid", AppConst::Sdkid)
        .StaticProperty("UserId", &AppConst::UserId)
        .StaticProperty("SocketPort", &AppConst::SocketPort)
        .StaticProperty("SocketAddress", &AppConst::SocketAddress)
        .Constant("Online", AppConst::Online)
        .Constant("Offline", AppConst::Offline)
        .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot);
}
