/*
 * Starts the Huawei services SDK from the packaged configuration and forwards crash-report
 * settings to it. Init reads the file through GetServicesJson, passes the client section to the
 * Java class and records the outcome in isInit. Every call into Java runs inside Guarded, so a C++
 * exception ends in the log and callers get no error back.
 */
#include "platform/gallery/HuaweiAgcManager.h"

#include <exception>
#include <vector>

#include "assets/resource/BundleConfigLoader.h"
#include "engine/android/AndroidBridge.h"
#include "engine/android/JavaObject.h"
#include "engine/log/Log.h"

namespace YarvGame::Platform {
namespace {

using engine::android::JavaArg;
using engine::android::JavaObject;

// A reader's message may quote the text around the fault ("last read: ..."); this file holds credentials, so
// only the kind and position of the fault are kept.
std::string CauseWithoutText(const std::string& message) {
    // "bad value at 12; last read: xyz" becomes "bad value at 12". A message without the marker is
    // returned whole, so this depends on the reader's exact wording.
    const size_t quoted = message.find("; last read");
    return quoted == std::string::npos ? message : message.substr(0, quoted);
}

// A failed call ends the operation; what the Android side answered is logged, never the arguments.
template <typename F>
void Guarded(const char* method, F call) {
    try {
        call();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[HuaweiAgc]") + method + " failed: " + e.what());
    }
}

}  // namespace

HuaweiAgcManager& HuaweiAgcManager::Instance() {
    static HuaweiAgcManager instance;
    return instance;
}

// A load that throws gives nullopt, which Init treats like a configuration without a client
// section.
std::optional<AgcJson::Root> HuaweiAgcManager::GetServicesJson() {
    engine::Log::Info("[GetServicesJson]读取agconnect-services.json配置");
    try {
        return BundleConfigLoader::LoadBundleConfig<AgcJson::Root>(kServicesFile);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[GetServicesJson]读取agconnect-services.json配置出错，原因：") +
                           CauseWithoutText(e.what()));
        return std::nullopt;
    }
}

void HuaweiAgcManager::Init() {
    engine::Log::Info("HuaweiAgc初始化开始");
    const std::optional<AgcJson::Root> json = GetServicesJson();
    // Stays 0 when the file or its client section is absent or the call throws, so each of those
    // cases ends as a failed start.
    int answer = 0;
    if (json && json->client) {
        const AgcJson::Client& c = *json->client;
        Guarded("InitAGConnect", [&] {
            // Fetched inside the guarded call so that a failure to get the activity is caught too.
            const int64_t activity = engine::android::Activity::CurrentActivityHandle();
            JavaObject sdk(kSdkClass);
            // The arguments are matched by position, and the six texts share one type, so their
            // order must follow the Java method's parameters.
            answer = sdk.CallInt("InitAGConnect", {engine::android::ObjectArg(activity), c.client_id, c.client_secret,
                                                   c.api_key, c.cp_id, c.product_id, c.app_id});
        });
    }
    // Only an answer of exactly 1 counts as success. Calling Init again repeats the whole start
    // and overwrites the flag.
    isInit = answer == 1;
    engine::Log::Info(isInit ? "HuaweiAgc初始化成功！" : "HuaweiAgc初始化失败！");
}

// Like the two setters below, this does not look at isInit; it builds a new Java object for the
// call and drops it afterwards.
void HuaweiAgcManager::EnableCrashCollection(bool enable) {
    Guarded("EnableCrashCollection",
            [&] { JavaObject(kSdkClass).Call("EnableCrashCollection", {engine::android::BoolArg(enable)}); });
}

void HuaweiAgcManager::SetUserId(const std::string& userId) {
    Guarded("SetUserId", [&] { JavaObject(kSdkClass).Call("SetUserId", {JavaArg(userId)}); });
}

void HuaweiAgcManager::SetCustomKey(const std::string& key, const std::string& value) {
    Guarded("SetCustomKey", [&] { JavaObject(kSdkClass).Call("SetCustomKey", {JavaArg(key), JavaArg(value)}); });
}

}  // namespace YarvGame::Platform
