/*
 * Keeps an index from tag string to id to tag component and drives the visibility of light and
 * mesh objects from it. A tag enters when it wakes or its scene is activated, and leaves when it
 * is destroyed or its scene is deactivated; the isRegister flag makes repeated calls harmless.
 * Taking a tag of a light or mesh level only raises a dirty flag, and the manager's Update later
 * runs the visibility pass over the index. A tag's string and id must not change while it is
 * registered, because removal looks the entry up by them again.
 */
#include "render/tags/ConfigTag.h"

#include <typeinfo>

#include "engine/assets/FieldSetters.h"
#include "engine/common/Format.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Runtime::Common {

namespace {

struct TagStatics {
    std::vector<std::string> tags;
    TagConfiguration* active = nullptr;
};

// Built on first use, so code running during static initialisation of other units can already call
// it.
TagStatics& Tags() {
    static TagStatics statics;
    return statics;
}

}  // namespace

void ConfigTag::RegisterConfigTag() {
    if (isRegister) return;
    // The registry's answer becomes the flag, so a refused tag stays unregistered and a later call
    // tries again. With id 0 the call also writes uniqueId.
    isRegister = ConfigTagMgr::AddIdConfig(configTag, id, this);
}

void ConfigTag::UnRegisterConfigTag() {
    if (!isRegister) return;
    isRegister = false;
    // Both ids go along because the registry picks the key: id when it is not 0, else uniqueId.
    ConfigTagMgr::RemoveIdConfig(configTag, id, uniqueId);
}

void ConfigTag::SetShow(bool isShow) {
    if (sceneObject()) sceneObject()->SetActive(isShow);
}

// A copy is a new tag: the registry decides about it when it wakes.
std::unique_ptr<engine::Component> ConfigTag::Clone() const {
    // isRegister and uniqueId are left at their defaults. A copy with id 0 therefore draws its own
    // number on waking, while a copy with a fixed id is refused as long as the original holds that
    // id.
    auto copy = std::make_unique<ConfigTag>();
    copy->configTag = configTag;
    copy->id = id;
    return copy;
}

TagConfiguration* ConfigTag::ActiveConfiguration() { return Tags().active; }

void ConfigTag::SetActiveConfiguration(TagConfiguration* configuration) {
    // Set ahead of the load, so a configuration that is still empty becomes the active one even
    // though the load refuses it; once it has tags, its SetDirty brings them in.
    Tags().active = configuration;
    LoadConfiguration(configuration);
}

void ConfigTag::LoadConfiguration(TagConfiguration* configuration) {
    if (!configuration || configuration->Tags().empty()) {
        engine::Log::Error("[SimpleTag]configuration is not valid");
        return;
    }
    // The list is copied, so later edits to the configuration show up in GetTags only after
    // another load. A refused configuration leaves the previous list in place.
    Tags().tags = configuration->Tags();
    Tags().active = configuration;
}

const std::vector<std::string>& ConfigTag::GetTags() { return Tags().tags; }
void ConfigTag::ResetStatics() { Tags() = TagStatics{}; }

void TagConfiguration::SetDirty() {
    // Edits to a configuration that is not active are ignored here; its tags are read when it is
    // made active.
    if (ConfigTag::ActiveConfiguration() == this) ConfigTag::LoadConfiguration(this);
}

// The transparent comparator lets find take a string_view without building a std::string.
std::map<std::string, ConfigTagMgr::IdMap, std::less<>>& ConfigTagMgr::allIdCollections() {
    static std::map<std::string, IdMap, std::less<>> collections;
    return collections;
}

std::map<std::string, std::vector<engine::Handle<ConfigTag>>, std::less<>>& ConfigTagMgr::sceneConfigTags() {
    static std::map<std::string, std::vector<engine::Handle<ConfigTag>>, std::less<>> scenes;
    return scenes;
}

void ConfigTagMgr::Update() {
    // However many level tags were registered since the last run, one pass per family handles
    // them.
    if (isLightDirty) {
        LightSettingMgr::SetShowLightLevel();
        isLightDirty = false;
    }
    if (isMeshDirty) {
        MeshSettingMgr::SetShowMeshLevel();
        isMeshDirty = false;
    }
}

// Counts up before returning, so from the start value 1000000 the first generated id is 1000001.
// Fixed ids up to 1000000 can never meet a generated one.
int32_t ConfigTagMgr::GetCustomId() { return ++usedCount; }

bool ConfigTagMgr::IsConfigIdValid(std::string_view tagType, int32_t id) {
    if (tagType.empty()) {
        engine::Log::Error("The config type can not be an empty string");
        return false;
    }
    if (id < 0) {
        engine::Log::Error("The config Id can not less zero");
        return false;
    }
    return true;
}

// Files the tag under its string and id, drawing an id when 0 is passed. Because 0 is always
// replaced, no entry has the key 0. A live tag already holding the id wins and the newcomer is
// refused: with id 7 taken, a second 7 under the same tag string returns false, while 7 under
// another string is accepted.
bool ConfigTagMgr::AddIdConfig(std::string_view tagType, int32_t id, ConfigTag* config) {
    if (!config || !IsConfigIdValid(tagType, id)) return false;
    auto& collections = allIdCollections();
    auto it = collections.find(tagType);
    if (it == collections.end()) {
        IdMap map;
        map.reserve(4);
        if (id == 0) {
            id = GetCustomId();
            // Stored on the component because the map key is otherwise unknown to it, and
            // RemoveIdConfig needs that key later.
            config->uniqueId = id;
        }
        map.emplace(id, config);
        collections.emplace(std::string(tagType), std::move(map));
    } else {
        IdMap& map = it->second;
        if (id == 0) {
            config->uniqueId = GetCustomId();
            id = config->uniqueId;
        }
        auto held = map.find(id);
        // A tag destroyed before it ever woke never unregistered itself; its dead entry does not hold the id.
        if (held != map.end() && held->second) {
            engine::Log::Error(engine::Format("Already exit the config ID: {0} in the config tag {1}", id, tagType));
            return false;
        }
        // emplace does not replace an existing key, so the dead entry has to go first or the new
        // tag would be dropped.
        if (held != map.end()) map.erase(held);
        map.emplace(id, config);
    }
    // Reached only for a tag that was taken, so a refused one causes no level pass.
    if (LightSettingMgr::IsLightSettingTag(config->configTag)) isLightDirty = true;
    if (MeshSettingMgr::IsMeshSettingTag(config->configTag)) isMeshDirty = true;
    return true;
}

void ConfigTagMgr::RemoveIdConfig(std::string_view tagType, int32_t id, int32_t uniqueId) {
    if (!IsConfigIdValid(tagType, id)) return;
    auto it = allIdCollections().find(tagType);
    if (it == allIdCollections().end()) {
        engine::Log::Error(engine::Format("Failed to remove the id: {0}, the tag: {1} is not exists", id, tagType));
        return;
    }
    // Mirrors the key choice of AddIdConfig: id 0 with uniqueId 1000001 erases 1000001. An absent
    // key is ignored, and the map stays under its tag string even when it becomes empty.
    it->second.erase(id != 0 ? id : uniqueId);
}

// The pointer leads into the static index: it stays good while other tag strings are added, but
// not past Clear. Registering or removing tags of the same string changes the map under a running
// loop.
const ConfigTagMgr::IdMap* ConfigTagMgr::Find(std::string_view tag) {
    auto it = allIdCollections().find(tag);
    return it == allIdCollections().end() ? nullptr : &it->second;
}

const ConfigTagMgr::IdMap* ConfigTagMgr::GetConfigIdListByTag(std::string_view tagType) {
    if (tagType.empty()) {
        engine::Log::Error("The parameter is not valid , Failed to get ids");
        return nullptr;
    }
    const IdMap* map = Find(tagType);
    if (!map)
        engine::Log::Warning("Failed to get ids. Can not find the tagType=" + std::string(tagType) +
                             " in the idCollections");
    return map;
}

std::vector<engine::SceneObject*> ConfigTagMgr::GetObjectsByTag(std::string_view tag, bool) {
    std::vector<engine::SceneObject*> out;
    // Entries come out in the order they were registered; dead handles and tags without a scene
    // object are skipped.
    if (const IdMap* map = Find(tag))
        for (const auto& [id, config] : *map)
            if (config && config->sceneObject()) out.push_back(config->sceneObject());
    return out;
}

engine::Component* ConfigTagMgr::GetTagComponent(std::string_view tagType, int32_t id, std::string_view componentName) {
    const IdMap* map = Find(tagType);
    if (!map) return nullptr;
    // A tag registered with id 0 is found here by its uniqueId, not by 0.
    auto it = map->find(id);
    if (it == map->end() || !it->second || !it->second->sceneObject()) return nullptr;
    const engine::ComponentRegistry::Type* type = engine::ComponentRegistry::Default().Find(componentName);
    if (!type || !type->factory) return nullptr;
    // The registry knows types by their factories: a probe made by it names the dynamic type to look for.
    const std::unique_ptr<engine::Component> probe = type->factory();
    if (!probe) return nullptr;
    const engine::Component& probed = *probe;
    // typeid through a reference to a polymorphic class gives the dynamic type. The comparison
    // below is exact, so a component of a derived class does not match.
    const std::type_info& wanted = typeid(probed);
    const engine::SceneObject* object = it->second->sceneObject();
    // No count is needed: a null from GetComponentAt marks the end of the list.
    for (size_t i = 0;; ++i) {
        engine::Component* c = object->GetComponentAt(i);
        if (!c) return nullptr;
        if (typeid(*c) == wanted) return c;
    }
}

void ConfigTagMgr::Clear() {
    allIdCollections().clear();
    sceneConfigTags().clear();
}

void ConfigTagMgr::AddSceneConfigTagToDict(const std::string& sceneName,
                                           const std::vector<engine::SceneObject*>& rootObjs, bool isActive) {
    if (sceneName.empty()) {
        engine::Log::Error("sceneName is null or Empty");
        return;
    }
    // An empty root list ends the call in both directions, so deactivating also needs at least one
    // root.
    if (rootObjs.empty()) return;
    auto& scenes = sceneConfigTags();
    // The hierarchy is searched only on the first activation of a scene name; later calls reuse
    // the stored handles until RemoveSceneConfigTagToDict drops them. Tags added to the scene in
    // between are not in that list.
    if (isActive && !scenes.contains(sceneName)) {
        std::vector<engine::Handle<ConfigTag>> tags;
        for (engine::SceneObject* root : rootObjs) {
            if (!root) continue;
            // Inactive objects are included, so tags that have not woken yet can be registered as
            // well.
            for (ConfigTag* tag : root->GetComponentsInChildren<ConfigTag>(true)) tags.emplace_back(tag);
        }
        scenes.emplace(sceneName, std::move(tags));
    }
    RegisterOrUnRegisterConfigTag(sceneName, isActive);
}

void ConfigTagMgr::RegisterOrUnRegisterConfigTag(const std::string& sceneName, bool isActive) {
    auto it = sceneConfigTags().find(sceneName);
    if (it == sceneConfigTags().end()) return;
    // Copied: registering may log, and a log sink may call back into the registry.
    const std::vector<engine::Handle<ConfigTag>> tags = it->second;
    for (const auto& tag : tags) {
        // The list is not updated when a tag is destroyed, so dead handles are expected.
        if (!tag) continue;
        if (isActive)
            tag->RegisterConfigTag();
        else
            tag->UnRegisterConfigTag();
    }
}

void ConfigTagMgr::RemoveSceneConfigTagToDict(const std::string& sceneName) {
    if (!sceneConfigTags().contains(sceneName)) return;
    // Must come before the erase, since the tags to unregister are found through the scene's
    // entry.
    RegisterOrUnRegisterConfigTag(sceneName, false);
    sceneConfigTags().erase(sceneName);
}

void ConfigTagMgr::ResetStatics() {
    Clear();
    // The same start value as in the class declaration, so generated ids repeat from 1000001.
    usedCount = 1000000;
    isLightDirty = false;
    isMeshDirty = false;
}

const std::string& LevelSettingMgr::GetTag(int32_t level) const {
    // Levels count from 1: for the light tags, level 2 gives index 1, LightMiddle. Any level
    // outside the range is logged and answered with the first tag, which requires a non-empty
    // list.
    if (level >= 1 && level <= static_cast<int32_t>(tags_.size())) return tags_[level - 1];
    engine::Log::Error(engine::Format(texts_.unknownLevel, level));
    return tags_.front();
}

void LevelSettingMgr::SetShowLevel(int32_t level, bool open) {
    isOpen = open;
    // Stored as given, without clamping. While open, a level above the last shows every level and
    // 0 hides them all; GetTag below logs such a level.
    curLevel = level;
    engine::Log::Info(engine::Format(texts_.switched, open, GetTag(level)));
    SetShowLevel();
}

// A closed switch passes the highest level, which shows every tagged object instead of hiding
// them.
void LevelSettingMgr::SetShowLevel() const { SetShow(isOpen ? curLevel : static_cast<int32_t>(tags_.size())); }

// Levels are cumulative: with three tags, level 2 shows the objects of the first and second and
// hides those of the third. A tag string with no map yet is skipped.
void LevelSettingMgr::SetShow(int32_t level) const {
    for (int32_t l = 1; l <= static_cast<int32_t>(tags_.size()); ++l) {
        const ConfigTagMgr::IdMap* map = ConfigTagMgr::Find(tags_[l - 1]);
        if (!map) continue;
        // Handles copied first: showing an object wakes its components, which may register more tags.
        std::vector<engine::Handle<ConfigTag>> tags;
        for (const auto& [id, tag] : *map) tags.push_back(tag);
        for (const auto& tag : tags)
            if (tag) tag->SetShow(level >= l);
    }
}

bool LevelSettingMgr::IsSettingTag(std::string_view tag) const {
    for (const auto& t : tags_)
        if (t == tag) return true;
    return false;
}

LevelSettingMgr& LightSettingMgr::Get() {
    // The order of the tags defines the levels, from 1 for LightLow to 3 for LightHigh.
    static LevelSettingMgr mgr({"LightLow", "LightMiddle", "LightHigh"},
                               {"灯光数量级别{0}是不存在的,", "[场景灯光数量设置]是否开启：{0}，显示灯光级别={1}"});
    return mgr;
}
void LightSettingMgr::ResetStatics() {
    // Only the switch state is reset; tags and texts are fixed at construction. Objects keep their
    // present visibility until the next pass.
    Get().isOpen = false;
    Get().curLevel = 1;
}

LevelSettingMgr& MeshSettingMgr::Get() {
    static LevelSettingMgr mgr({"MeshLow", "MeshMiddle", "MeshHigh"},
                               {"模型数量级别{0}是不存在的,", "[场景模型设置]是否开启：{0}，显示模型级别={1}"});
    return mgr;
}
void MeshSettingMgr::ResetStatics() {
    Get().isOpen = false;
    Get().curLevel = 1;
}

YARV_LUA_PUBLISH(ConfigTag) {
    engine::LuaClass<ConfigTag>("YarvGame.Runtime.Common.ConfigTag")
        .Field("configTag", &ConfigTag::configTag)
        .Field("id", &ConfigTag::id)
        .Field("uniqueId", &ConfigTag::uniqueId)
        .Field("isRegister", &ConfigTag::isRegister)
        .Method("RegisterConfigTag", &ConfigTag::RegisterConfigTag)
        .Method("UnRegisterConfigTag", &ConfigTag::UnRegisterConfigTag)
        .Method("SetShow", &ConfigTag::SetShow)
        .Static("GetTags", &ConfigTag::GetTags);
    using M = ConfigTagMgr;
    engine::LuaClass<M>("YarvGame.Runtime.Common.ConfigTagMgr")
        .Static("AddIdConfig",
                [](const std::string& tag, int32_t id, ConfigTag* config) { M::AddIdConfig(tag, id, config); })
        .Static("RemoveIdConfig",
                [](const std::string& tag, int32_t id, int32_t uniqueId) { M::RemoveIdConfig(tag, id, uniqueId); })
        .Static("GetObjectsByTag",
                [](const std::string& tag, bool includeInactive) { return M::GetObjectsByTag(tag, includeInactive); })
        .Static("GetConfigIdListByTag",
                [](const std::string& tag) -> std::optional<std::map<int32_t, ConfigTag*>> {
                    const M::IdMap* map = M::GetConfigIdListByTag(tag);
                    if (!map) return std::nullopt;
                    // Scripts get a snapshot sorted by id, not the live map in registration order,
                    // so registering tags while looping over it does no harm. An unknown tag gives
                    // no value instead of an empty table.
                    std::map<int32_t, ConfigTag*> out;
                    for (const auto& [id, config] : *map) out.emplace(id, config.Get());
                    return out;
                })
        .Static("GetTagComponent",
                [](const std::string& tag, int32_t id, const std::string& componentName) {
                    return M::GetTagComponent(tag, id, componentName);
                })
        .Static("Clear", &M::Clear)
        .Static("AddSceneConfigTagToDict", &M::AddSceneConfigTagToDict)
        .Static("RemoveSceneConfigTagToDict", &M::RemoveSceneConfigTagToDict);
    // The lambda around SetShowLightLevel also selects the overload with two parameters, as its
    // plain address would be ambiguous.
    engine::LuaClass<LightSettingMgr>("YarvGame.Runtime.Common.LightSettingMgr")
        .Static("GetLightTag", [](int32_t level) { return LightSettingMgr::GetLightTag(level); })
        .Static("SetShowLightLevel",
                [](int32_t level, bool isOpen) { LightSettingMgr::SetShowLightLevel(level, isOpen); })
        .Static("IsLightSettingTag", [](const std::string& tag) { return LightSettingMgr::IsLightSettingTag(tag); });
}

void RegisterTagComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    auto& tag = Add<ConfigTag>(r, "ConfigTag");
    // Only the tag string and id are loaded from saved trees; uniqueId and isRegister are run-time
    // state that the registry sets anew.
    tag.fields["configTag"] = OfComponent<ConfigTag>(Value(&ConfigTag::configTag));
    tag.fields["id"] = OfComponent<ConfigTag>(Value(&ConfigTag::id));
    Add<ConfigTagMgr>(r, "ConfigTagMgr");
}

void ResetTagStatics() {
    ConfigTag::ResetStatics();
    ConfigTagMgr::ResetStatics();
    LightSettingMgr::ResetStatics();
    MeshSettingMgr::ResetStatics();
}

}  // namespace YarvGame::Runtime::Common
