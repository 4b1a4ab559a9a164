#pragma once
// Blurred snapshots of the screen as panel backgrounds. The manager hands out one temporary render
// texture per blur level for a snapshot, steps the blur pass through its two frames, and mounts the
// textures under a panel on the background template, keeping them per mounted background and giving
// each texture back when the last background holding it goes away.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderTexture.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaState.h"

namespace YarvGame::UIWidgets {

struct SnapShotBlurSetting {
    int32_t DownSampleNum = 2;
    float BlurSpreadSize = 3.3f;
    int32_t BlurIterations = 2;
};

// The scene's blur levels: level n is entry n - 1.
class SnapShotBlurProfiler : public engine::Component {
public:
    std::vector<SnapShotBlurSetting> blurSettings;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SnapShotBlurProfiler>(*this); }
};

enum class BlurShotStep : int32_t { HoldLastFrame = 0, Screenshot = 1 };
enum class BlurTimePoint : int32_t { None = 0, Start = 1, End = 2 };

// On the background template: gives its textures back when the background is hidden.
class BlurShotHelper : public engine::Component {
public:
    int32_t _snapshotID = -1;
    int32_t SnapshotID() const { return _snapshotID == -1 ? GetInstanceID() : _snapshotID; }
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BlurShotHelper>(*this); }
};

class BlurShotManager : public engine::Component {
public:
    using StartCallBack = std::function<void()>;
    using EndCallBack = std::function<void(engine::RenderTexture*, int32_t)>;
    using Listener = std::function<void()>;

    static constexpr const char* kTemplatePath = "UIPrefab/UI_BlurBackgroundShot";
    static constexpr const char* kCloneName = "UI_BlurBackgroundShot(Clone)";
    static constexpr int32_t MAX_TEXTURES_NUM = 3;
    static inline const std::string prefix = "【BlurShotManager】";

    // The time point the blur pass works at; the pass reads it (with blurShotStep, textureList and
    // GetCurRTSetting) and sets it back to None once it has captured.
    static inline BlurTimePoint blurPassTimePoint = BlurTimePoint::None;

    // The manager on its persistent object "BlurShotManager", made on first use.
    static BlurShotManager& Instance();

    BlurShotStep blurShotStep = BlurShotStep::HoldLastFrame;
    std::vector<engine::Handle<engine::RenderTexture>> textureList;
    std::vector<int32_t> m_blurLevelList;
    int32_t snapshotID = 0;
    std::map<int32_t, std::vector<engine::Handle<engine::RenderTexture>>> autoTextureMap;
    engine::Handle<engine::SceneObject> curBlurObj;

    // -1 (and nothing started) without a profiler in the scene.
    int32_t SnapshotAsync(StartCallBack startCallBack, EndCallBack endCallBack,
                          std::vector<int32_t> blurLevelList = {1}, BlurTimePoint timePoint = BlurTimePoint::None);
    void Mount(engine::SceneObject* target, float zpos, float size_x, float size_y, float pos_x, float pos_y,
               int32_t snapshotID);
    void Remove(int32_t instID);
    void Clear();
    // Registered under keys so that they can be taken out again.
    void RegisterListener(const void* key, Listener onBegin, Listener onEnd);
    void UnregisterListener(const void* key);

    const SnapShotBlurSetting* GetCurRTSetting(int32_t index) const;
    static SnapShotBlurProfiler* blurProfiler();

    static int32_t Lua_SnapshotAsync(StartCallBack startCallBack, EndCallBack endCallBack,
                                     std::vector<int32_t> blurLevelList, int32_t timePoint);
    static void Lua_Mount(engine::SceneObject* target, float zpos, float size_x, float size_y, float pos_x, float pos_y,
                          int32_t snapshotId);
    static void Lua_Remove(int32_t instID);
    static void Lua_Clear();

    size_t ListenerCount() const { return onSnapShotBegin.size(); }
    // A copy takes no snapshot, texture or listener of its original: those belong to the panels it served.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BlurShotManager>(); }

private:
    struct KeyedListener {
        const void* key = nullptr;
        Listener call;
    };
    static void EraseListener(std::vector<KeyedListener>& list, const void* key);
    static void RunListeners(const std::vector<KeyedListener>& list);
    engine::Routine SnapshotRoutine(StartCallBack startCallBack, EndCallBack endCallBack,
                                    engine::Handle<engine::RenderTexture> last, int32_t id);

    std::vector<KeyedListener> onSnapShotBegin;
    std::vector<KeyedListener> onSnapShotEnd;
};

}  // namespace YarvGame::UIWidgets
