/*
 * Takes a snapshot over two frames into pooled render textures and shows these behind a panel.
 * SnapshotAsync fills textureList, sets the step and time point the blur pass reads, and returns
 * an id while a routine carries the steps on. Mount then copies textureList into autoTextureMap
 * under that id and puts the textures on a background object below the panel. Hiding the
 * background calls Remove, which returns the textures no other entry holds. The textures come from
 * a pool, so whoever drops the last reference in these containers has to release them first.
 */
#include "ui_widgets/graphics/BlurShot.h"

#include <algorithm>

#include "assets/resource/ResourceModule.h"
#include "engine/common/Format.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace YarvGame::UIWidgets {

namespace {

// Handles kept outside any world, so they have to be emptied when the world is reset.
struct BlurState {
    engine::Handle<BlurShotManager> instance;
    engine::Handle<engine::SceneObject> prefabCache;
};

// The reset hook is registered once, by the initializer of a static, on the first call. It also
// puts blurPassTimePoint back to None, since that static outlives the manager too.
BlurState& State() {
    static BlurState state;
    static bool registered = [] {
        engine::World::RegisterReset("YarvGame::UIWidgets::BlurShotManager", [] {
            state = BlurState{};
            BlurShotManager::blurPassTimePoint = BlurTimePoint::None;
        });
        return true;
    }();
    (void)registered;
    return state;
}

std::string Id(const engine::Handle<engine::RenderTexture>& t) {
    return t ? std::to_string(t.Get()->GetInstanceID()) : "null";
}

}  // namespace

// Reads the stored handle instead of calling Instance(), which would create a new manager. The id
// is cleared after Remove because SnapshotID() derives the key from it.
void BlurShotHelper::OnDisable() {
    // Nothing to give back when the manager is already gone (a world being torn down).
    if (BlurShotManager* manager = State().instance.Get()) manager->Remove(SnapshotID());
    _snapshotID = -1;
}

// Adopts an object or component that already exists before creating one, so an emptied handle does
// not lead to a second manager beside the first.
BlurShotManager& BlurShotManager::Instance() {
    BlurState& s = State();
    if (!s.instance) {
        engine::SceneObject* host = engine::SceneObject::Find("/BlurShotManager");
        if (!host) host = engine::SceneObject::Create("BlurShotManager");
        BlurShotManager* manager = host->GetComponent<BlurShotManager>();
        if (!manager) manager = host->AddComponent<BlurShotManager>();
        engine::DontDestroyOnLoad(host);
        s.instance = manager;
    }
    return *s.instance.Get();
}

SnapShotBlurProfiler* BlurShotManager::blurProfiler() {
    return engine::World::Get().FindObjectOfType<SnapShotBlurProfiler>();
}

// The index counts from zero while blur levels count from one, so level 2 is index 1. The pointer
// leads into the profiler's own list and is good only until that list changes.
const SnapShotBlurSetting* BlurShotManager::GetCurRTSetting(int32_t index) const {
    SnapShotBlurProfiler* profiler = blurProfiler();
    if (!profiler || index < 0 || index >= static_cast<int32_t>(profiler->blurSettings.size())) return nullptr;
    return &profiler->blurSettings[static_cast<size_t>(index)];
}

// Replaces the current texture list and starts the two-frame routine. The old list is dropped
// before the profiler is looked for, so it is gone even when the result is -1. The returned id is
// the one to hand to Mount.
int32_t BlurShotManager::SnapshotAsync(StartCallBack startCallBack, EndCallBack endCallBack,
                                       std::vector<int32_t> blurLevelList, BlurTimePoint timePoint) {
    // A snapshot replaced before anything mounted it would otherwise keep its textures for ever.
    for (const auto& texture : textureList) {
        if (!texture) continue;
        bool mounted = false;
        for (const auto& [key, list] : autoTextureMap)
            if (std::find(list.begin(), list.end(), texture) != list.end()) mounted = true;
        // Mounted textures are left alone here; Remove or Clear returns them later.
        if (!mounted) engine::RenderTexturePool::ReleaseTemporary(texture.Get());
    }
    textureList.clear();
    SnapShotBlurProfiler* profiler = blurProfiler();
    if (!profiler) return -1;
    m_blurLevelList = blurLevelList;
    engine::Handle<engine::RenderTexture> last;
    for (int32_t level : m_blurLevelList) {
        // Levels outside the profile have no settings to size a texture by.
        if (level < 1 || level > static_cast<int32_t>(profiler->blurSettings.size())) continue;
        const SnapShotBlurSetting& setting = profiler->blurSettings[static_cast<size_t>(level - 1)];
        // Each step halves both sides: 1920 x 1080 with a DownSampleNum of 2 gives 480 x 270. The
        // clamp keeps the shift count within the range the language defines for a 32-bit value.
        const int32_t shift = std::clamp(setting.DownSampleNum, 0, 30);
        engine::TemporaryRenderTexture* rt =
            engine::RenderTexturePool::GetTemporary(engine::Screen::width() >> shift, engine::Screen::height() >> shift,
                                                    0, engine::RenderTextureFormat::ARGB32);
        rt->SetName("Blur RT" + std::to_string(level));
        // After the loop this is the texture of the last usable level, the one the end callback
        // receives; it stays empty when no level was usable.
        last = rt;
        engine::Log::Info(prefix + "创建BlurRT" + Id(last));
        textureList.push_back(last);
    }
    // The pass state is set before the routine starts, so listeners that run at its beginning
    // already see the new time point and step.
    blurPassTimePoint = timePoint;
    blurShotStep = BlurShotStep::HoldLastFrame;
    snapshotID += 1;
    // The routine gets the id by value, so a later snapshot that raises snapshotID does not change
    // what this one reports.
    StartRoutine(SnapshotRoutine(std::move(startCallBack), std::move(endCallBack), last, snapshotID));
    return snapshotID;
}

// Frame one runs the begin listeners under HoldLastFrame, frame two switches to Screenshot and
// runs the start callback, and frame three runs the end callback before the end listeners. The
// callbacks are taken by value because they must survive the waits in between.
engine::Routine BlurShotManager::SnapshotRoutine(StartCallBack startCallBack, EndCallBack endCallBack,
                                                 engine::Handle<engine::RenderTexture> last, int32_t id) {
    RunListeners(onSnapShotBegin);
    co_await engine::NextFrame();
    blurShotStep = BlurShotStep::Screenshot;
    if (startCallBack) startCallBack();
    co_await engine::NextFrame();
    if (endCallBack) endCallBack(last.Get(), id);
    RunListeners(onSnapShotEnd);
}

// Puts the current textures behind the target's content, reusing a background that an earlier call
// left there. Does nothing when no snapshot has filled textureList. A snapshotId of -1 makes the
// background's own instance id the key.
void BlurShotManager::Mount(engine::SceneObject* target, float zpos, float size_x, float size_y, float pos_x,
                            float pos_y, int32_t snapshotId) {
    if (!target || textureList.empty()) return;
    if (!target->activeInHierarchy()) {
        engine::Log::Warning(target->name() + " is not enabled,probably do not need blur texture !!!");
        return;
    }
    // Three textures still pass. SnapshotAsync has no such limit, so a snapshot of four usable
    // levels is taken but cannot be mounted.
    if (textureList.size() > static_cast<size_t>(MAX_TEXTURES_NUM)) {
        engine::Log::Error(prefix + "the number of cached textures cannot be bigger than " +
                           std::to_string(MAX_TEXTURES_NUM));
        return;
    }
    engine::SceneObject* background = nullptr;
    for (size_t i = 0; i < target->transform()->childCount(); ++i) {
        engine::SceneObject* child = target->transform()->GetChild(i)->sceneObject();
        // A mounted background is recognized by the name its instantiated copy carries, so
        // kCloneName has to match the template's name.
        if (child->name() == kCloneName) {
            background = child;
            break;
        }
    }
    if (!background) {
        BlurState& s = State();
        // The template is loaded on the first mount and again only if its handle has become empty.
        if (!s.prefabCache) s.prefabCache = ResourceModule::LoadFromLocalRes<engine::SceneObject>(kTemplatePath);
        if (!s.prefabCache) {
            engine::Log::Error(prefix + "the background template " + kTemplatePath + " is missing");
            return;
        }
        background = engine::Instantiate(s.prefabCache.Get(), target->transform(), false);
        if (!background) return;
    }
    background->transform()->SetParent(target->transform(), false);
    // First among its siblings, the background is drawn behind the rest of the panel.
    background->transform()->SetAsFirstSibling();
    const glm::vec3 at = background->transform()->localPosition();
    background->transform()->SetLocalPosition(glm::vec3(at.x, 0.0f, zpos));
    curBlurObj = background;

    auto* helper = background->GetComponent<BlurShotHelper>();
    if (!helper) {
        engine::Log::Info("Blur Obj:" + background->name() + " has not component BlurShotHelper");
        return;
    }
    helper->_snapshotID = snapshotId;
    const int32_t key = helper->SnapshotID();
    // An entry that exists for this key is kept, so mounting again under the same id shows the
    // textures of the first mount even if textureList has changed since.
    if (!autoTextureMap.contains(key)) autoTextureMap[key] = textureList;
    const auto& textures = autoTextureMap[key];
    size_t index = 0;
    // Images and textures are paired in order. With two textures and three images, the third image
    // is hidden and its texture reference cleared.
    for (engine::RawImage* image : background->GetComponentsInChildren<engine::RawImage>(false)) {
        const bool has = index < textures.size() && textures[index];
        image->sceneObject()->SetActive(has);
        image->texture =
            has ? engine::Handle<engine::Texture>(textures[index].Get()) : engine::Handle<engine::Texture>();
        ++index;
    }
    if (auto* mask = background->GetComponentInChildren<engine::RectMask2D>(false)) {
        if (auto* rect = engine::RectTransform::Of(mask->sceneObject())) {
            // The size changes only when both values are nonzero; 300 by 0 leaves the template's
            // size. The position below is applied in either case.
            if (size_x != 0.0f && size_y != 0.0f) rect->SetSizeDelta(glm::vec2(size_x, size_y));
        }
        mask->transform()->SetLocalPosition(glm::vec3(pos_x, pos_y, 0.0f));
    }
}

// Drops one entry and releases those of its textures that no other key holds. If entries 7 and 8
// both list a texture, removing 7 leaves it alone and removing 8 releases it. An unknown id, or a
// second call for the same one, does nothing.
void BlurShotManager::Remove(int32_t instID) {
    auto it = autoTextureMap.find(instID);
    if (it == autoTextureMap.end()) return;
    for (const auto& texture : it->second) {
        if (!texture) continue;
        bool shared = false;
        for (const auto& [key, list] : autoTextureMap)
            if (key != instID && std::find(list.begin(), list.end(), texture) != list.end()) shared = true;
        if (shared) continue;
        engine::Log::Info(prefix + "清除自己的BlurRT" + Id(texture));
        engine::RenderTexturePool::ReleaseTemporary(texture.Get());
    }
    autoTextureMap.erase(it);
}

// A mounted texture usually stands in both textureList and the map, so the pointers are first
// gathered without duplicates and each is released once. Listeners stay registered. The count
// starts again, so the next snapshot gets id 1.
void BlurShotManager::Clear() {
    std::vector<engine::RenderTexture*> all;
    auto add = [&](const engine::Handle<engine::RenderTexture>& t) {
        if (t && std::find(all.begin(), all.end(), t.Get()) == all.end()) all.push_back(t.Get());
    };
    for (const auto& t : textureList) add(t);
    for (const auto& [key, list] : autoTextureMap)
        for (const auto& t : list) add(t);
    for (engine::RenderTexture* t : all) engine::RenderTexturePool::ReleaseTemporary(t);
    textureList.clear();
    autoTextureMap.clear();
    snapshotID = 0;
}

// Both lists get an entry even when one callback is empty, which keeps them the same length for
// ListenerCount. Keys are not checked for duplicates.
void BlurShotManager::RegisterListener(const void* key, Listener onBegin, Listener onEnd) {
    onSnapShotBegin.push_back({key, std::move(onBegin)});
    onSnapShotEnd.push_back({key, std::move(onEnd)});
}

void BlurShotManager::UnregisterListener(const void* key) {
    EraseListener(onSnapShotBegin, key);
    EraseListener(onSnapShotEnd, key);
}

// Removes the first match only, so a key registered twice has to be unregistered twice.
void BlurShotManager::EraseListener(std::vector<KeyedListener>& list, const void* key) {
    auto it = std::find_if(list.begin(), list.end(), [&](const KeyedListener& l) { return l.key == key; });
    if (it != list.end()) list.erase(it);
}

// Since the copy is what runs, a listener removed by an earlier one is still called this time, and
// one added meanwhile waits for the next run.
void BlurShotManager::RunListeners(const std::vector<KeyedListener>& list) {
    // A listener may unregister itself while it runs.
    const std::vector<KeyedListener> copy = list;
    for (const KeyedListener& l : copy)
        if (l.call) l.call();
}

// Script entry point. An empty level list means level 1, and timePoint is the number of a
// BlurTimePoint: 0 None, 1 Start, 2 End.
int32_t BlurShotManager::Lua_SnapshotAsync(StartCallBack startCallBack, EndCallBack endCallBack,
                                           std::vector<int32_t> blurLevelList, int32_t timePoint) {
    if (blurLevelList.empty()) blurLevelList = {1};
    return Instance().SnapshotAsync(std::move(startCallBack), std::move(endCallBack), std::move(blurLevelList),
                                    static_cast<BlurTimePoint>(timePoint));
}

void BlurShotManager::Lua_Mount(engine::SceneObject* target, float zpos, float size_x, float size_y, float pos_x,
                                float pos_y, int32_t snapshotId) {
    Instance().Mount(target, zpos, size_x, size_y, pos_x, pos_y, snapshotId);
}

// Like the other script entry points, this creates the manager if there is none yet.
void BlurShotManager::Lua_Remove(int32_t instID) { Instance().Remove(instID); }
void BlurShotManager::Lua_Clear() { Instance().Clear(); }

YARV_LUA_PUBLISH(SnapShotBlurSetting) {
    engine::LuaClass<SnapShotBlurSetting>("SnapShotBlurSetting")
        .Constructor<>()
        .Field("DownSampleNum", &SnapShotBlurSetting::DownSampleNum)
        .Field("BlurSpreadSize", &SnapShotBlurSetting::BlurSpreadSize)
        .Field("BlurIterations", &SnapShotBlurSetting::BlurIterations);
}

// Scripts see the step as a plain number and reach textureList and snapshotID directly, so
// renaming one of these strings breaks the scripts that use it.
YARV_LUA_PUBLISH(BlurShotManager) {
    engine::LuaClass<BlurShotManager>("BlurShotManager")
        .Static("Lua_SnapshotAsync", &BlurShotManager::Lua_SnapshotAsync)
        .Static("Lua_Mount", &BlurShotManager::Lua_Mount)
        .Static("Lua_Remove", &BlurShotManager::Lua_Remove)
        .Static("Lua_Clear", &BlurShotManager::Lua_Clear)
        .Static("Instance", [] { return &BlurShotManager::Instance(); })
        // A copy: the profiler's list may change while the script holds the entry.
        .Method("GetCurRTSetting",
                [](BlurShotManager& m, int32_t index) -> std::optional<SnapShotBlurSetting> {
                    const SnapShotBlurSetting* s = m.GetCurRTSetting(index);
                    // An index outside the profile, or a scene without a profiler, gives an empty
                    // result.
                    if (!s) return std::nullopt;
                    return *s;
                })
        .Property(
            "blurShotStep", [](BlurShotManager& m) { return static_cast<int32_t>(m.blurShotStep); },
            [](BlurShotManager& m, int32_t v) { m.blurShotStep = static_cast<BlurShotStep>(v); })
        .Field("textureList", &BlurShotManager::textureList)
        .Field("snapshotID", &BlurShotManager::snapshotID)
        .Property("blurProfiler", [](BlurShotManager&) { return BlurShotManager::blurProfiler(); });
}

}  // namespace YarvGame::UIWidgets
