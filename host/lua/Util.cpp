/*
 * Gathers static helpers that native code and scripts share: value conversion, date text, paths
 * and files, device state, scene tree work and version comparison. Most are independent calls; the
 * larger ones are built from the smaller, as the path forms of GetOrAddComponent and the Peer
 * calls show. The tree helpers answer null or do nothing for a null object, while the conversions
 * and the date formatter throw on input they cannot take. ClearMemory reaches back into LuaManager
 * to collect script memory. The block at the end binds the script names to these functions.
 */
#include "host/lua/Util.h"

#include <cmath>
#include <random>

#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioEvents.h"
#include "engine/common/Convert.h"
#include "engine/common/DateFormat.h"
#include "engine/io/Application.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/DeveloperSwitches.h"
#include "foundation/zip/ZipHelper.h"

namespace LuaFramework {

// The result ends in a slash in all three cases, and callers append to it directly, as LuaManager
// does with "lua". The mobile test comes first and wins over the editor test.
std::string Util::DataPath() {
    auto info = engine::Platform::Info();
    const std::string app = "duror";
    if (info->isMobilePlatform) return info->persistentDataPath + "/" + app + "/";
    if (info->isEditor) {
        const std::string& data = info->packagePath;
        // The folder lies beside the package folder: /work/game/Assets gives /work/game/ plus the
        // app name. Without a slash in the path the result is relative.
        size_t slash = data.find_last_of('/');
        return (slash == std::string::npos ? std::string() : data.substr(0, slash + 1)) + app + "/";
    }
    return "c:/" + app + "/";
}

// ---- conversions and random numbers ----

int32_t Util::Int(const engine::LuaValue& value) {
    // Nil counts as 0 and true as 1, so a script may leave the value out. Strings are parsed;
    // tables, functions and other kinds throw instead of becoming 0.
    switch (value.kind()) {
        case engine::LuaValue::Kind::Nil: return 0;
        case engine::LuaValue::Kind::Boolean: return value.AsBool() ? 1 : 0;
        case engine::LuaValue::Kind::Number: return engine::ToInt32(value.AsNumber());
        case engine::LuaValue::Kind::String: return engine::ToInt32(std::string_view(value.AsString()));
        default: throw engine::InvalidCastException("Object must implement IConvertible.");
    }
}

// Follows the rules of Int with 64-bit results. A script number arrives as a double, so whole
// values beyond 2^53 may already have lost their last digits; a string avoids that step.
int64_t Util::Long(const engine::LuaValue& value) {
    switch (value.kind()) {
        case engine::LuaValue::Kind::Nil: return 0;
        case engine::LuaValue::Kind::Boolean: return value.AsBool() ? 1 : 0;
        case engine::LuaValue::Kind::Number: return engine::ToInt64(value.AsNumber());
        case engine::LuaValue::Kind::String: return engine::ParseInt64(value.AsString());
        default: throw engine::InvalidCastException("Object must implement IConvertible.");
    }
}

float Util::Float(const engine::LuaValue& value) {
    double number = 0;
    switch (value.kind()) {
        case engine::LuaValue::Kind::Nil: break;
        case engine::LuaValue::Kind::Boolean: number = value.AsBool() ? 1 : 0; break;
        case engine::LuaValue::Kind::Number: number = value.AsNumber(); break;
        case engine::LuaValue::Kind::String: number = engine::ParseDouble(value.AsString()); break;
        default: throw engine::InvalidCastException("Object must implement IConvertible.");
    }
    // The 32-bit value decides the tie: 0.125f is one and goes to 0.12, 0.135f lies above it.
    const double single = static_cast<double>(static_cast<float>(number));
    // In the default rounding mode nearbyint sends a tie to the even neighbour: 0.125 becomes
    // 12.5, then 12, then 0.12, while 0.375 becomes 37.5, then 38, then 0.38.
    return static_cast<float>(std::nearbyint(single * 100.0) / 100.0);
}

int32_t Util::Random(int32_t min, int32_t max) { return engine::Random::Range(min, max); }

float Util::Random(float min, float max) { return engine::Random::Range(min, max); }

// Keeps what follows the last underscore: "item_42_7" gives "7". Text without an underscore comes
// back whole, and text ending in one gives an empty string.
std::string Util::Uid(std::string_view text) {
    size_t at = text.find_last_of('_');
    return std::string(at == std::string_view::npos ? text : text.substr(at + 1));
}

// The extension comes without its dot, "a.tar.gz" giving "gz". Unlike Uid, text without the
// separator gives an empty string.
std::string Util::GetFileExtName(std::string_view text) {
    size_t at = text.find_last_of('.');
    return at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1));
}

// ---- time ----

int64_t Util::GetTime() { return engine::Time::UtcNowMilliseconds(); }

// Whole seconds of the same UTC clock that GetTime reads; no time zone is applied.
int64_t Util::GetLocalTimestamp() { return engine::Time::UtcNowMilliseconds() / 1000; }

std::string Util::ConvertSecondToFormatString(const std::string& format, int64_t seconds) {
    // The seconds are counted from the first moment of year 1, the lowest date there is, so a
    // negative count has no date.
    if (seconds < 0) {
        throw engine::ArgumentOutOfRangeException(
            "Ticks must be between DateTime.MinValue.Ticks and "
            "DateTime.MaxValue.Ticks. (Parameter 'ticks')");
    }
    // Only the time of day is used, on a date fixed at 1 January of year 1. 90061 seconds leave
    // 3661 after the full day is taken off, which formats as 01:01:01.
    const int64_t ofDay = seconds % 86400;
    const engine::DateTime date = engine::DateTime::FromParts(
        1, 1, 1, static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    // Composite format with the one date argument: {0} or {0:pattern}, braces doubled to escape.
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '}') {
            // A closing brace met here belongs to no item, since items are skipped whole further
            // down. It must therefore be doubled, and the pair yields one brace.
            if (i + 1 < format.size() && format[i + 1] == '}')
                ++i;
            else
                throw engine::FormatException("Input string was not in a correct format.");
            out += '}';
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        // Must be tested before the search for an item, or "{{0}}" would be read as an item
        // instead of the literal text {0}.
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        // The item ends at the first closing brace, so a pattern cannot contain one. For
        // "{0:HH:mm}" the item is "0:HH:mm"; the split at its first colon leaves the pattern
        // "HH:mm" intact.
        size_t close = format.find('}', i);
        if (close == std::string::npos) throw engine::FormatException("Input string was not in a correct format.");
        std::string_view item(format.data() + i + 1, close - i - 1);
        size_t colon = item.find(':');
        std::string_view index = item.substr(0, colon);
        while (!index.empty() && index.back() == ' ') index.remove_suffix(1);
        // There is a single argument, so 0 is the one valid index. Trailing spaces were removed
        // above, so "{0 }" passes, while "{}" and "{1}" throw.
        if (index != "0")
            throw engine::FormatException(
                "Index (zero based) must be greater than or equal to zero and "
                "less than the size of the argument list.");
        out += engine::FormatDate(
            date, colon == std::string_view::npos ? std::string_view("MM/dd/yyyy HH:mm:ss") : item.substr(colon + 1));
        // Stops on the closing brace; the loop's own step then moves past it, so it is not taken
        // for a stray one.
        i = close;
    }
    return out;
}

// ---- digests and bytes ----

std::string Util::md5(std::string_view text) {
    // The helper is handed the bytes of the text itself, not a path, whatever its name suggests.
    return YarvGame::Zip::ZipHelper::GetMD5HashFromFile(std::vector<uint8_t>(text.begin(), text.end()));
}

namespace {

// XORs each byte with the low eight bits of the key, so 0x141 acts like 0x41. A second pass with
// the same key restores the input: 0x41 with key 1 gives 0x40, and again 0x41. The bytes are taken
// by value, so the caller's buffer stays as it was.
template <class Bytes>
Bytes XorLowByte(Bytes bytes, int32_t key) {
    using Byte = typename Bytes::value_type;
    const auto mask = static_cast<uint8_t>(key & 0xFF);
    for (Byte& b : bytes) b = static_cast<Byte>(static_cast<uint8_t>(b) ^ mask);
    return bytes;
}

}  // namespace

std::string Util::EncryptBuff(std::string_view bytes, int32_t key) { return XorLowByte(std::string(bytes), key); }

std::vector<uint8_t> Util::EncryptBuff(const std::vector<uint8_t>& bytes, int32_t key) {
    return XorLowByte(bytes, key);
}

// ---- paths, files and environment ----

std::string Util::GetRelativePath() {
    auto info = engine::Platform::Info();
    if (info->isMobilePlatform) return "file:///" + DataPath();
    return "file://" + info->streamingAssetsPath + "/";
}

std::string Util::AppContentPath() {
    auto info = engine::Platform::Info();
    if (info->platformName == "IPhonePlayer") return info->packagePath + "/Raw/";
    // This is a URL into the package archive, not a folder on disk, so it needs a reader that
    // understands jar addresses.
    if (info->platformName == "Android") return "jar:file://" + info->packagePath + "!/assets/";
    return info->packagePath + "/StreamingAssets/";
}

std::string Util::GetFileText(const std::string& path) { return engine::Files::ReadAllText(path); }

void Util::CreateFile(const std::string& file, std::string_view content) {
    size_t slash = file.find_last_of('/');
    // A bare file name has no folder to make, and a slash at position 0 means the root, which is
    // there already. For "a/b/c.txt" the folder "a/b" is created before the write needs it.
    if (slash != std::string::npos && slash > 0) {
        std::string folder = file.substr(0, slash);
        if (!engine::Files::DirectoryExists(folder)) engine::Files::CreateDirectories(folder);
    }
    // The old file goes in the same rename that brings the new one, never before it.
    engine::Files::AtomicWrite(file, content);
}

void Util::CheckAndDeleteAllFilesInDir(const std::string& folder) {
    if (!engine::Files::DirectoryExists(folder)) return;
    // The listing gives names without their folder, so each is joined to it again before deletion.
    for (const std::string& name : engine::Files::ListFiles(folder))
        engine::Files::DeleteFile(engine::Files::Join(folder, name));
}

bool Util::IsAbsoluteHttpPath(std::string_view address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

namespace {

// The marker file counts only together with the developer switches. Without the file the answer is
// false at once; with the file but no switches, a warning is logged the first time and the answer
// is still false.
bool DebugMarkerExists(bool developerSwitches) {
    if (!engine::Files::FileExists(engine::Platform::PersistentDataPath() + "/dm.tmp")) return false;
    if (developerSwitches) return true;
    static bool told = false;
    if (!told) {
        told = true;
        engine::Log::Warning("[Util]dm.tmp ignored: this build has no developer switches");
    }
    return false;
}

}  // namespace

// Passes the switch fixed in the build; the overload takes it as an argument, so both answers can
// be had from one build.
bool Util::IsDebugMode() { return IsDebugMode(YarvGame::kDeveloperSwitches); }

bool Util::IsDebugMode(bool developerSwitches) { return DebugMarkerExists(developerSwitches); }

bool Util::IsShowLogViewer() { return IsShowLogViewer(YarvGame::kDeveloperSwitches); }

bool Util::IsShowLogViewer(bool developerSwitches) {
    const YarvGame::DebugConfig* debug = YarvGame::DebugConfig::Instance();
    // The configuration flag is enough by itself, whatever the developer switches say. The
    // configuration may be absent, hence the null test here and below.
    if (DebugMarkerExists(developerSwitches) || (debug && debug->log_view_flag)) return true;
    // The clock rule lets a device without network and with its date set back open the log: access.
    if (!developerSwitches) return false;
    if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable) return false;
    int year = debug ? debug->show_log_view_year_before : 2013;
    // Years up to 2013 are raised or kept at 2013, so 2010 becomes 2013 while 2016 stands. The
    // viewer then opens offline when the clock is before 1 January of that year.
    if (year < 2014) year = 2013;
    return engine::Time::UtcNowMilliseconds() < engine::DateTime::FromParts(year, 1, 1).ToUnixMilliseconds();
}

bool Util::NetAvailable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
    return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

bool Util::IsMobileNetwork() {
    return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaCarrierDataNetwork;
}

void Util::ClearMemory() {
    engine::SceneManager& scenes = engine::SceneManager::Get();
    ++scenes.runtimeCollections;
    scenes.UnloadUnusedAssets();
    // Find gives null when the facade has no such manager, and LuaGC does nothing without a state,
    // so this can be called before the scripts start.
    if (LuaManager* manager = LuaManager::Find()) manager->LuaGC();
}

// ---- scene objects ----

engine::SceneObject* Util::Child(engine::SceneObject* object, std::string_view path) {
    return object ? Child(object->transform(), path) : nullptr;
}

engine::SceneObject* Util::Child(engine::Transform* object, std::string_view path) {
    if (!object) return nullptr;
    engine::Transform* found = object->Find(path);
    return found ? found->sceneObject() : nullptr;
}

engine::SceneObject* Util::Peer(engine::SceneObject* object, std::string_view path) {
    return object ? Peer(object->transform(), path) : nullptr;
}

engine::SceneObject* Util::Peer(engine::Transform* object, std::string_view path) {
    // A sibling is found as a child of the parent. A root object has no parent, and Child turns
    // that null into a null result.
    return object ? Child(object->parent(), path) : nullptr;
}

// Searches depth first, and the parent's own name is not tested. A child's whole subtree is
// searched before its next sibling: with children A and X, where A also holds an X, the one inside
// A is returned.
engine::Transform* Util::FindInChildren(engine::Transform* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (size_t i = 0; i < parent->childCount(); ++i) {
        engine::Transform* child = parent->GetChild(i);
        if (child->sceneObject()->name() == name) return child;
        if (engine::Transform* deeper = FindInChildren(child, name)) return deeper;
    }
    return nullptr;
}

engine::SceneObject* Util::FindObjectInChildren(engine::Transform* parent, std::string_view name) {
    engine::Transform* found = FindInChildren(parent, name);
    return found ? found->sceneObject() : nullptr;
}

void Util::DeleteChildren(engine::SceneObject* object) {
    if (!object) return;
    engine::Transform* t = object->transform();
    // Counting up depends on Destroy leaving the child in the list while the loop runs; if
    // children left at once, every second one would be passed over.
    for (size_t i = 0; i < t->childCount(); ++i) engine::Destroy(t->GetChild(i)->sceneObject());
}

void Util::ClearChild(engine::Transform* transform) {
    if (!transform) return;
    // Counts down, so a child leaving the list would not shift those still to come. The index is i
    // - 1 because an unsigned counter cannot go below zero to end the loop.
    for (size_t i = transform->childCount(); i > 0; --i) engine::Destroy(transform->GetChild(i - 1)->sceneObject());
}

engine::SceneObject* Util::GetOrCreateObjByPath(const std::string& path) {
    engine::SceneObject* parent = nullptr;
    size_t start = 0;
    // One round per piece of the path: for "UI/Panel/Title" the parent moves from UI to Panel to
    // Title, and the object of the last piece is returned.
    while (true) {
        size_t slash = path.find('/', start);
        std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        engine::SceneObject* next = nullptr;
        if (!parent) {
            // The first piece has no parent to search under, so it is looked up by name in the
            // scene and created there when absent.
            next = engine::SceneObject::Find(piece);
            if (!next) next = engine::SceneObject::Create(piece);
        } else {
            engine::Transform* child = parent->transform()->Find(piece);
            // An empty piece, as in "A//B", is never matched to an existing child; a new object
            // with an empty name is made for it.
            if (child && !piece.empty()) {
                next = child->sceneObject();
            } else {
                next = engine::SceneObject::Create(piece);
                next->transform()->SetParent(parent->transform(), true);
            }
        }
        parent = next;
        if (slash == std::string::npos) return parent;
        start = slash + 1;
    }
}

engine::Component* Util::GetOrAddComponent(const std::string& path, const ShaderVariantCollector::Type* type) {
    // Asking by path also creates the objects missing along it, so a mistyped path makes new
    // objects instead of failing.
    return GetOrAddComponent(GetOrCreateObjByPath(path), type);
}

engine::Component* Util::GetOrAddComponent(engine::SceneObject* object, const ShaderVariantCollector::Type* type) {
    return ShaderVariantCollector::GetOrAddComponent(object, type);
}

std::string Util::GetSceneObjectNodePath(engine::SceneObject* object) {
    if (!object) return "";
    std::string path = object->name();
    // Names are put in front while climbing to the root: "Title", then "Panel/Title", then
    // "UI/Panel/Title". Siblings with equal names give equal paths.
    for (engine::Transform* t = object->transform()->parent(); t; t = t->parent())
        path = t->sceneObject()->name() + "/" + path;
    return path;
}

void Util::SetLayer(engine::SceneObject* object, int32_t layer) {
    if (!object) return;
    object->SetLayer(layer);
    // The hook is optional and runs once per object, after that object has its new layer and
    // before its children get theirs.
    if (forwardPlusLayerChanged) forwardPlusLayerChanged(object);
    engine::Transform* t = object->transform();
    for (size_t i = 0; i < t->childCount(); ++i) SetLayer(t->GetChild(i)->sceneObject(), layer);
}

void Util::SetAllSubNodeComponentsState(engine::SceneObject* root, bool enabled,
                                        const ShaderVariantCollector::Type* type) {
    // Without an isInstance test there is no way to tell which components match, so nothing is
    // changed.
    if (!root || !type || !type->isInstance) return;
    for (engine::Component* c : root->GetComponentsInChildren<engine::Component>(false)) {
        // The transform is the one component that cannot be switched.
        if (dynamic_cast<engine::Transform*>(c) || !c->enabled() || !type->isInstance(*c)) continue;
        c->SetEnabled(enabled);
    }
}

bool Util::TouchObjectbyName(glm::vec2 screenPoint, std::string_view name) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    // Every collider the ray meets counts, not only the nearest: cast again past each hit.
    engine::Ray ray = camera->ScreenPointToRay(screenPoint);
    engine::RaycastHit hit;
    float travelled = 0;
    while (engine::Physics::Raycast(ray, hit)) {
        engine::Collider* collider = hit.collider.Get();
        if (collider && collider->sceneObject()->name() == name) return true;
        // The small extra step puts the new origin just past the surface, so the same hit is not
        // reported again: a hit at distance 5 moves the origin by 5.0001.
        travelled += hit.distance + 1e-4f;
        ray.origin = ray.origin + ray.direction * (hit.distance + 1e-4f);
        // Bounds the loop, which otherwise ends only on a match or when the ray meets nothing
        // more.
        if (travelled > 1e7f) break;
    }
    return false;
}

// ---- versions ----

int32_t Util::VersionCompare(const std::string& first, const std::string& second, int32_t num) {
    // Empty pieces are kept, so "1..2" has three parts and an empty text has one.
    auto split = [](const std::string& text) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            size_t dot = text.find('.', start);
            parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) return parts;
            start = dot + 1;
        }
    };
    const std::vector<std::string> a = split(first);
    const std::vector<std::string> b = split(second);
    // Looks at no more than num parts, so "1.2.3" and "1.2.9" are equal for num 2. With num 0 or
    // less the answer is 0.
    for (int32_t i = 0; i < num; ++i) {
        const size_t need = static_cast<size_t>(i) + 1;
        // When a side runs out of parts, the longer version counts as greater: "1.2" against
        // "1.2.0" with num 3 gives -1. With equal lengths the answer is 0.
        if (a.size() < need || b.size() < need) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
        // Parts are compared as numbers, not as text, so "1.10" is greater than "1.9".
        const int32_t x = engine::ToInt32(std::string_view(a[need - 1]));
        const int32_t y = engine::ToInt32(std::string_view(b[need - 1]));
        if (x > y) return 1;
        if (x < y) return -1;
    }
    return 0;
}

}  // namespace LuaFramework

// ---- what the scripts see ----

YARV_LUA_PUBLISH(LuaFramework_Util) {
    using engine::SceneObject;
    using engine::Transform;
    using LuaFramework::Util;
    using Type = ShaderVariantCollector::Type;
    // Overloaded functions need a cast to name the form being bound. EncryptBuff is published in
    // its string form and IsDebugMode without its parameter, so scripts cannot choose the
    // developer switch.
    engine::LuaClass<Util>("LuaFramework.Util")
        .StaticProperty("DataPath", &Util::DataPath)
        .Static("CallMethod",
                [](const std::string& module, const std::string& func,
                   std::vector<engine::LuaValue> args) -> std::optional<std::vector<engine::LuaValue>> {
                    // An empty optional is passed on as it is; otherwise the results are moved
                    // into the vector type that the binding returns.
                    auto results = Util::CallMethod(module, func, args);
                    if (!results) return std::nullopt;
                    return std::move(*results).ToVector();
                })
        .Static("Int", &Util::Int)
        .Static("Long", &Util::Long)
        .Static("Float", &Util::Float)
        .Static("Random", static_cast<int32_t (*)(int32_t, int32_t)>(&Util::Random))
        .Static("Random", static_cast<float (*)(float, float)>(&Util::Random))
        .Static("Uid", &Util::Uid)
        .Static("GetFileExtName", &Util::GetFileExtName)
        .Static("CheckEnvironment", &Util::CheckEnvironment)
        .Static("CheckRuntimeFile", &Util::CheckRuntimeFile)
        .Static("GetTime", &Util::GetTime)
        .Static("GetLocalTimestamp", &Util::GetLocalTimestamp)
        .Static("ConvertSecondToFormatString", &Util::ConvertSecondToFormatString)
        .Static("md5", &Util::md5)
        .Static("EncryptBuff", static_cast<std::string (*)(std::string_view, int32_t)>(&Util::EncryptBuff))
        .Static("GetRelativePath", &Util::GetRelativePath)
        .Static("AppContentPath", &Util::AppContentPath)
        .Static("GetFileText", &Util::GetFileText)
        .Static("CreateFile", &Util::CreateFile)
        .Static("CheckAndDeleteAllFilesInDir", &Util::CheckAndDeleteAllFilesInDir)
        .Static("IsAbsoluteHttpPath", &Util::IsAbsoluteHttpPath)
        .Static("IsDebugMode", static_cast<bool (*)()>(&Util::IsDebugMode))
        .StaticProperty("NetAvailable", &Util::NetAvailable)
        .StaticProperty("IsWifi", &Util::IsWifi)
        .StaticProperty("IsMobileNetwork", &Util::IsMobileNetwork)
        .StaticProperty("EnableLuaTraceback", &Util::EnableLuaTraceback, &Util::SetEnableLuaTraceback)
        .Static("ClearMemory", &Util::ClearMemory)
        .Static("Child", static_cast<SceneObject* (*)(SceneObject*, std::string_view)>(&Util::Child))
        .Static("Child", static_cast<SceneObject* (*)(Transform*, std::string_view)>(&Util::Child))
        .Static("Peer", static_cast<SceneObject* (*)(SceneObject*, std::string_view)>(&Util::Peer))
        .Static("Peer", static_cast<SceneObject* (*)(Transform*, std::string_view)>(&Util::Peer))
        .Static("FindInChildren", &Util::FindInChildren)
        .Static("FindObjectInChildren", &Util::FindObjectInChildren)
        .Static("DeleteChildren", &Util::DeleteChildren)
        .Static("ClearChild", &Util::ClearChild)
        .Static("GetOrCreateObjByPath", &Util::GetOrCreateObjByPath)
        .Static("GetOrAddComponent",
                static_cast<engine::Component* (*)(SceneObject*, const Type*)>(&Util::GetOrAddComponent))
        .Static("GetOrAddComponent",
                static_cast<engine::Component* (*)(const std::string&, const Type*)>(&Util::GetOrAddComponent))
        .Static("GetSceneObjectNodePath", &Util::GetSceneObjectNodePath)
        .Static("SetLayer", &Util::SetLayer)
        .Static("SetAllSubNodeComponentsState", &Util::SetAllSubNodeComponentsState)
        .Static("TouchObjectbyName", &Util::TouchObjectbyName)
        .Static("VersionCompare", &Util::VersionCompare);
}
