#pragma once
// The lowest layer between the client and the platform SDK on the Android side: operations are methods of
// the current activity called by name; replies come back later as messages to "YarvSDKEventHandler", whose
// listener component parses them. Only YarvSDKMgr calls in here. Main thread only; the lock guards the
// creation of the receiver object.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "platform/sdkdata/YarvData.h"

namespace YarvGame::Platform {

class YarvSDKListener;

// The Android implementation: the engine's Android player class and the current activity, both looked up on
// the first call and kept for the process.
class YarvSDKImpl {
public:
    static YarvSDKImpl& Inst();

    void Call(const std::string& method, const std::vector<std::string>& args = {});
    int CallInt(const std::string& method, const std::vector<std::string>& args = {});
    std::string CallString(const std::string& method, const std::vector<std::string>& args = {});

private:
    void EnsureActivity();

    std::optional<int64_t> playerClass_;
    std::optional<int64_t> activity_;
};

class YarvSDK {
public:
    static YarvSDK& Inst();

    // Creates the receiver object with a listener made by `make` on the first call; later calls change
    // nothing, whatever the kind.
    void SetListener(const std::function<YarvSDKListener*(engine::SceneObject&)>& make);
    template <class Listener>
    void SetListener() {
        SetListener([](engine::SceneObject& o) -> YarvSDKListener* { return o.AddComponent<Listener>(); });
    }
    engine::SceneObject* receiver() const { return receiver_.Get(); }

    void InitSDK();
    void Login();
    void Logout();
    void SwitchAccount();
    void Pay(const YarvData& payData);
    void Upload(const YarvData& gameData);
    void PluginMessages(const YarvData& gameData);
    void Exit();
    void ShowToolBar(bool visible);
    int ChannelID();
    std::string ChannelName();
    std::string SDKVersion();
    // Asked of the Android side on the first read only.
    const YarvData& PlatformData();
    int SubChannelID();
    std::string DoAnyFunction(const std::string& funcName, const std::string& paramData);
    // "false" when the Android call fails.
    std::string CheckPermission(const std::string& permission);
    void RequestPermission(const std::string& permission);

    // Drops the bridge's state (world resets and tests); the receiver object goes with the world.
    static void Reset();

private:
    std::mutex lock_;
    engine::Handle<engine::SceneObject> receiver_;
    std::optional<YarvData> platformData_;
};

}  // namespace YarvGame::Platform
