#pragma once
// The scripts' utility library (conversions, time, digests, files, scene lookups, versions) and the static
// helpers native code calls scripts with. Its few operations over later folders (the UI camera, the file
// digest cache, the web configuration) are published onto the same script class by the script API library.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "foundation/shader/TypeRegistry.h"

namespace LuaFramework {

class Util {
public:
    // The writable data root: the persistent data folder + "/duror/" on a mobile platform; on the
    // desktop editor host the application data folder up to its last "/" + "duror/"; else "c:/duror/".
    static std::string DataPath();

    // Calls the script function module.func with plain arguments through the facade's "LuaManager".
    // nullopt (and nothing logged) without that manager, its state or the function; a raising
    // function is logged as an exception and gives nullopt.
    // The results convert to std::vector<engine::LuaValue>; up to two are kept without an allocation.
    static std::optional<engine::LuaResults> CallMethod(std::string_view module, std::string_view func,
                                                        const std::vector<engine::LuaValue>& args = {});
    // The typed form: R's default without the manager or state; a missing function is logged.
    template <class T1, class R>
    static R CallMethod(std::string_view module, std::string_view func, T1 value);

    // ---- conversions and random numbers ----

    // Numbers are rounded half to even, numeric texts parsed, booleans 1 or 0, nil 0. OverflowException
    // outside the range, FormatException for other text, InvalidCastException for other values.
    static int32_t Int(const engine::LuaValue& value);
    static int64_t Long(const engine::LuaValue& value);
    // As a 32-bit float, then rounded to 2 decimals, ties to even.
    static float Float(const engine::LuaValue& value);
    static int32_t Random(int32_t min, int32_t max);  // min <= r < max
    static float Random(float min, float max);        // min <= r <= max
    static std::string Uid(std::string_view text);    // after the last '_'
    static std::string GetFileExtName(std::string_view text);
    static constexpr int32_t ClientCode = 1;
    static bool CheckEnvironment() { return true; }
    static int32_t CheckRuntimeFile() { return 0; }

    // ---- time ----

    static int64_t GetTime();            // device clock, ms since 1970 UTC
    static int64_t GetLocalTimestamp();  // device clock, whole seconds since 1970 UTC
    // `format` with {0} as the time of day `seconds` mod 86400 after midnight of day zero, so a pattern of
    // hours, minutes and seconds shows a duration under a day. ArgumentOutOfRangeException when negative.
    static std::string ConvertSecondToFormatString(const std::string& format, int64_t seconds);

    // ---- digests and bytes ----

    static std::string md5(std::string_view text);  // 32 lowercase hex digits of the UTF-8 bytes
    // Each byte XOR the key's low byte; a new buffer. The client's one buffer cipher: the zip archives'
    // per-file transform and the bundle utilities use it as well.
    static std::string EncryptBuff(std::string_view bytes, int32_t key);
    static std::vector<uint8_t> EncryptBuff(const std::vector<uint8_t>& bytes, int32_t key);

    // ---- paths, files and environment ----

    static std::string GetRelativePath();
    static std::string AppContentPath();
    static std::string GetFileText(const std::string& path);  // the platform's file errors raised
    // Creates the file's folder when missing and replaces the file with `content` as one atomic write,
    // so a crash leaves the old file or the new one. IOException when the folder or file cannot be made.
    static void CreateFile(const std::string& file, std::string_view content);
    // Deletes the files directly in the folder; subfolders stay. Nothing for a missing folder.
    static void CheckAndDeleteAllFilesInDir(const std::string& folder);
    static bool IsAbsoluteHttpPath(std::string_view address);
    // The scripts' debug switch: the marker "dm.tmp" in the persistent data folder, looked at on each
    // call. A marker grants access: only builds with developer switches honour it.
    static bool IsDebugMode();
    static bool IsDebugMode(bool developerSwitches);
    // The on-screen log: the debug configuration's flag; with developer switches also the debug marker,
    // or, while the device has no network, a date before the configuration's year.
    static bool IsShowLogViewer();
    static bool IsShowLogViewer(bool developerSwitches);
    static bool NetAvailable();
    static bool IsWifi();
    static bool IsMobileNetwork();
    static bool EnableLuaTraceback() { return enableLuaTraceback; }
    static void SetEnableLuaTraceback(bool value) { enableLuaTraceback = value; }
    // Releases what nothing references and collects the scripts' garbage.
    static void ClearMemory();

    // ---- scene objects; a path is '/'-separated child names ----

    static engine::SceneObject* Child(engine::SceneObject* object, std::string_view path);
    static engine::SceneObject* Child(engine::Transform* object, std::string_view path);
    static engine::SceneObject* Peer(engine::SceneObject* object, std::string_view path);
    static engine::SceneObject* Peer(engine::Transform* object, std::string_view path);
    // Component T at the path below the object; nullptr when nothing is there.
    template <class T>
    static T* Get(engine::SceneObject* object, std::string_view path);
    template <class T>
    static T* Get(engine::Transform* object, std::string_view path);
    // Below a component's object: a missing child raises ArgumentNullException.
    template <class T>
    static T* Get(engine::Component* object, std::string_view path);
    // Every T of the object destroyed at once, then a new one added.
    template <class T>
    static T* Add(engine::SceneObject* object);
    template <class T>
    static T* Add(engine::Transform* object) {
        return object ? Add<T>(object->sceneObject()) : nullptr;
    }
    // Depth first, in child order; the parent itself is not compared.
    static engine::Transform* FindInChildren(engine::Transform* parent, std::string_view name);
    static engine::SceneObject* FindObjectInChildren(engine::Transform* parent, std::string_view name);
    static void DeleteChildren(engine::SceneObject* object);  // at the end of the frame
    static void ClearChild(engine::Transform* transform);
    // Each piece of the path found or made: a root object first, then children.
    static engine::SceneObject* GetOrCreateObjByPath(const std::string& path);
    static engine::Component* GetOrAddComponent(const std::string& path, const ShaderVariantCollector::Type* type);
    static engine::Component* GetOrAddComponent(engine::SceneObject* object, const ShaderVariantCollector::Type* type);
    static std::string GetSceneObjectNodePath(engine::SceneObject* object);
    static void SetLayer(engine::SceneObject* object, int32_t layer);  // the whole subtree
    // Brings an object's Forward+ layer mark in line with its layer after it changed, so that the lights'
    // culling masks keep matching it.
    static inline engine::Slot<void(engine::SceneObject*)> forwardPlusLayerChanged{"Util.forwardPlusLayerChanged",
                                                                                   "yarv_render_install"};
    static void SetAllSubNodeComponentsState(engine::SceneObject* root, bool enabled,
                                             const ShaderVariantCollector::Type* type);
    // A ray from the main camera through the screen point hits a collider whose object has that name.
    static bool TouchObjectbyName(glm::vec2 screenPoint, std::string_view name);

    // ---- versions ----

    // The first `num` '.'-separated parts compared as decimal integers: -1, 0 or 1. A version that runs
    // out of parts first compares by part count. FormatException for a part that is no integer.
    static int32_t VersionCompare(const std::string& first, const std::string& second, int32_t num);

private:
    static inline bool enableLuaTraceback = false;
};

}  // namespace LuaFramework

#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "host/lua/LuaManager.h"

namespace LuaFramework {

// In line, so that a caller goes straight to the manager's call.
inline std::optional<engine::LuaResults> Util::CallMethod(std::string_view module, std::string_view func,
                                                          const std::vector<engine::LuaValue>& args) {
    LuaManager* manager = LuaManager::Find();
    if (!manager) return std::nullopt;
    return manager->CallModuleFunction(module, func, args);
}

template <class T1, class R>
R Util::CallMethod(std::string_view module, std::string_view func, T1 value) {
    LuaManager* manager = LuaManager::Find();
    if (!manager) return R();
    return manager->CallModuleFunction<T1, R>(module, func, std::move(value));
}

template <class T>
T* Util::Get(engine::SceneObject* object, std::string_view path) {
    engine::SceneObject* child = Child(object, path);
    return child ? child->GetComponent<T>() : nullptr;
}

template <class T>
T* Util::Get(engine::Transform* object, std::string_view path) {
    engine::SceneObject* child = Child(object, path);
    return child ? child->GetComponent<T>() : nullptr;
}

template <class T>
T* Util::Get(engine::Component* object, std::string_view path) {
    if (!object) return nullptr;
    engine::Transform* child = object->transform()->Find(path);
    if (!child) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'child')");
    return child->sceneObject()->GetComponent<T>();
}

template <class T>
T* Util::Add(engine::SceneObject* object) {
    if (!object) return nullptr;
    for (T* old : object->GetComponents<T>()) engine::DestroyImmediate(old);
    return object->AddComponent<T>();
}

}  // namespace LuaFramework
