/*
 * Forwards each SDK operation to a method of the current Android activity, chosen by name, with
 * its arguments as text. YarvSDK offers the typed operations and owns the receiver object and the
 * cached platform data; YarvSDKImpl makes the calls and holds the Android handles. SetListener has
 * to run before InitSDK, which refuses to start without a listener to take the replies.
 */
#include "platform/sdk/YarvSDK.h"

#include "engine/android/AndroidBridge.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "platform/sdk/YarvSDKListener.h"

namespace YarvGame::Platform {
namespace {

std::unique_ptr<YarvSDK>& SdkSlot() {
    static std::unique_ptr<YarvSDK> sdk;
    return sdk;
}

std::unique_ptr<YarvSDKImpl>& ImplSlot() {
    static std::unique_ptr<YarvSDKImpl> impl;
    return impl;
}

}  // namespace

YarvSDKImpl& YarvSDKImpl::Inst() {
    auto& impl = ImplSlot();
    if (!impl) impl = std::make_unique<YarvSDKImpl>();
    return *impl;
}

// Looks up each handle on its own and only while it is unset; they last until Reset destroys the
// object that holds them.
void YarvSDKImpl::EnsureActivity() {
    if (!playerClass_) playerClass_ = engine::android::Activity::PlayerClassHandle();
    if (!activity_) activity_ = engine::android::Activity::CurrentActivityHandle();
}

void YarvSDKImpl::Call(const std::string& method, const std::vector<std::string>& args) {
    EnsureActivity();
    engine::android::Activity::Call(method, args);
}

int YarvSDKImpl::CallInt(const std::string& method, const std::vector<std::string>& args) {
    EnsureActivity();
    return engine::android::Activity::CallInt(method, args);
}

std::string YarvSDKImpl::CallString(const std::string& method, const std::vector<std::string>& args) {
    EnsureActivity();
    return engine::android::Activity::CallString(method, args);
}

// Registers the reset together with the creation, so a world that never used the SDK has nothing
// to drop.
YarvSDK& YarvSDK::Inst() {
    auto& sdk = SdkSlot();
    if (!sdk) {
        sdk = std::make_unique<YarvSDK>();
        engine::World::RegisterReset("platform.YarvSDK", [] { YarvSDK::Reset(); });
    }
    return *sdk;
}

// Both objects go, so the next use looks up the Android handles and asks for the platform data
// afresh.
void YarvSDK::Reset() {
    SdkSlot().reset();
    ImplSlot().reset();
}

void YarvSDK::SetListener(const std::function<YarvSDKListener*(engine::SceneObject&)>& make) {
    std::lock_guard guard(lock_);
    if (receiver_) return;
    engine::SceneObject* object = engine::SceneObject::Create(Constant::EVENT_HANDLER_NAME);
    make(*object);
    // Replies arrive long after the call and are addressed to this object, so it has to survive
    // scene changes.
    engine::DontDestroyOnLoad(object);
    receiver_ = object;
}

void YarvSDK::InitSDK() {
    engine::SceneObject* object = receiver_.Get();
    // Looks for the component on the object itself, so a receiver whose listener was not attached
    // is refused as well.
    if (!object || !object->GetComponent<YarvSDKListener>()) {
        engine::Log::Error("You haven't set YarvSDKListener !!!");
        return;
    }
    YarvSDKImpl::Inst().Call("InitSDK");
}

void YarvSDK::Login() { YarvSDKImpl::Inst().Call("Login"); }
void YarvSDK::Logout() { YarvSDKImpl::Inst().Call("Logout"); }
void YarvSDK::SwitchAccount() { YarvSDKImpl::Inst().Call("SwitchAccount"); }
// The record crosses to Android as one text argument, the form that DataToString writes.
void YarvSDK::Pay(const YarvData& payData) { YarvSDKImpl::Inst().Call("PayItem", {payData.DataToString()}); }
void YarvSDK::Upload(const YarvData& gameData) {
    YarvSDKImpl::Inst().Call("SubmitGameData", {gameData.DataToString()});
}
void YarvSDK::PluginMessages(const YarvData& gameData) {
    YarvSDKImpl::Inst().Call("PluginMessages", {gameData.DataToString()});
}
void YarvSDK::Exit() { YarvSDKImpl::Inst().Call("ExitGame"); }
// Arguments are texts, so the flag is spelled out as a word.
void YarvSDK::ShowToolBar(bool visible) { YarvSDKImpl::Inst().Call("ShowToolBar", {visible ? "true" : "false"}); }
int YarvSDK::ChannelID() { return YarvSDKImpl::Inst().CallInt("GetChannel"); }
std::string YarvSDK::ChannelName() { return YarvSDKImpl::Inst().CallString("GetChannelName"); }
std::string YarvSDK::SDKVersion() { return YarvSDKImpl::Inst().CallString("GetVersion"); }

const YarvData& YarvSDK::PlatformData() {
    if (!platformData_) {
        YarvData data;
        data.StringToData(YarvSDKImpl::Inst().CallString("GetPlatformConfig"));
        // Stored only after the parsing is done: if the call or the parsing throws, the cache
        // stays empty and the next read asks again. The returned reference lasts until Reset.
        platformData_ = std::move(data);
    }
    return *platformData_;
}

int YarvSDK::SubChannelID() { return YarvSDKImpl::Inst().CallInt("GetSubChannelID"); }

std::string YarvSDK::DoAnyFunction(const std::string& funcName, const std::string& paramData) {
    return YarvSDKImpl::Inst().CallString("DoAnyFunction", {funcName, paramData});
}

std::string YarvSDK::CheckPermission(const std::string& permission) {
    try {
        return YarvSDKImpl::Inst().CallString("CheckAndroidPermission", {permission});
    } catch (const std::exception&) {
        return "false";
    }
}

void YarvSDK::RequestPermission(const std::string& permission) {
    YarvSDKImpl::Inst().Call("RequestAndroidPermission", {permission});
}

}  // namespace YarvGame::Platform
