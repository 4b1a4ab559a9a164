#pragma once
// Scene objects marked with a tag string and an optional id, indexed by a process-wide registry so that
// code finds a tag's objects (or one of them by id) without searching scenes; and the light and mesh
// level switches that show only the objects tagged for the current level.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::Runtime::Common {

class TagConfiguration;

class ConfigTag : public engine::Component {
public:
    std::string configTag = "default";
    int32_t id = 0;        // 0 asks the registry for one
    int32_t uniqueId = 0;  // the id the registry gave when `id` is 0
    bool isRegister = false;

    void Awake() override { RegisterConfigTag(); }
    void OnDestroy() override { UnRegisterConfigTag(); }

    // Counts as registered only when the registry took it, so that removing a refused tag cannot take
    // away the entry of the tag that holds its id.
    void RegisterConfigTag();
    void UnRegisterConfigTag();
    void SetShow(bool isShow);

    static TagConfiguration* ActiveConfiguration();
    static void SetActiveConfiguration(TagConfiguration* configuration);
    static void LoadConfiguration(TagConfiguration* configuration);
    static const std::vector<std::string>& GetTags();
    static void ResetStatics();

    std::unique_ptr<engine::Component> Clone() const override;
};

class TagConfiguration {
public:
    std::vector<std::string> m_Tags;
    const std::vector<std::string>& Tags() const { return m_Tags; }
    void SetTags(std::vector<std::string> tags) { m_Tags = std::move(tags); }
    // After the asset was edited: the active configuration is read again.
    void SetDirty();
};

class ConfigTagMgr : public engine::Component {
public:
    using IdMap = tsl::ordered_map<int32_t, engine::Handle<ConfigTag>>;

    // Runs the deferred level switches for level tags registered since the last frame.
    void Update() override;

    static int32_t GetCustomId();
    static bool IsConfigIdValid(std::string_view tagType, int32_t id);
    // True when the registry took the tag.
    static bool AddIdConfig(std::string_view tagType, int32_t id, ConfigTag* config);
    static void RemoveIdConfig(std::string_view tagType, int32_t id, int32_t uniqueId);
    // None (with a log line) for an empty or unknown tag.
    static const IdMap* GetConfigIdListByTag(std::string_view tagType);
    static std::vector<engine::SceneObject*> GetObjectsByTag(std::string_view tag, bool includeInactive = false);
    template <class T>
    static std::vector<T*> GetComponentsByTag(std::string_view tag, bool includeInactive = false) {
        std::vector<T*> out;
        const IdMap* map = Find(tag);
        if (!map) return out;
        for (const auto& [id, config] : *map)
            if (config && config->sceneObject())
                config->sceneObject()->template GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    // The component registered under that type name on the object of the tag's id, or none.
    static engine::Component* GetTagComponent(std::string_view tagType, int32_t id, std::string_view componentName);
    static void Clear();
    static void AddSceneConfigTagToDict(const std::string& sceneName, const std::vector<engine::SceneObject*>& rootObjs,
                                        bool isActive);
    static void RegisterOrUnRegisterConfigTag(const std::string& sceneName, bool isActive);
    static void RemoveSceneConfigTagToDict(const std::string& sceneName);

    static inline int32_t usedCount = 1000000;
    static inline bool isLightDirty = false;
    static inline bool isMeshDirty = false;
    static std::map<std::string, IdMap, std::less<>>& allIdCollections();
    static std::map<std::string, std::vector<engine::Handle<ConfigTag>>, std::less<>>& sceneConfigTags();
    // Everything back to its first value, the id counter included (tests).
    static void ResetStatics();

    // The tag's map, or none, without a log line.
    static const IdMap* Find(std::string_view tag);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ConfigTagMgr>(*this); }
};

// The level switches: level L shows the objects of the level tags 1 .. L and hides the others.
class LevelSettingMgr {
public:
    struct Texts {
        const char* unknownLevel;  // {0}: the level
        const char* switched;      // {0}: True or False, {1}: the level's tag
    };
    LevelSettingMgr(std::vector<std::string> tags, Texts texts) : tags_(std::move(tags)), texts_(texts) {}

    const std::string& GetTag(int32_t level) const;
    void SetShowLevel(int32_t level, bool isOpen);
    void SetShowLevel() const;
    void SetShow(int32_t level) const;
    bool IsSettingTag(std::string_view tag) const;

    bool isOpen = false;
    int32_t curLevel = 1;

private:
    std::vector<std::string> tags_;
    Texts texts_;
};

class LightSettingMgr {
public:
    static const std::string& GetLightTag(int32_t level) { return Get().GetTag(level); }
    static void SetShowLightLevel(int32_t level, bool isOpen) { Get().SetShowLevel(level, isOpen); }
    static void SetShowLightLevel() { Get().SetShowLevel(); }
    static void SetShowLight(int32_t level) { Get().SetShow(level); }
    static bool IsLightSettingTag(std::string_view tag) { return Get().IsSettingTag(tag); }
    static bool isOpenLightSetting() { return Get().isOpen; }
    static int32_t curLightLevel() { return Get().curLevel; }
    static void ResetStatics();

private:
    static LevelSettingMgr& Get();
};

class MeshSettingMgr {
public:
    static const std::string& GetMeshTag(int32_t level) { return Get().GetTag(level); }
    static void SetShowMeshLevel(int32_t level, bool isOpen) { Get().SetShowLevel(level, isOpen); }
    static void SetShowMeshLevel() { Get().SetShowLevel(); }
    static void SetShowMesh(int32_t level) { Get().SetShow(level); }
    static bool IsMeshSettingTag(std::string_view tag) { return Get().IsSettingTag(tag); }
    static bool isOpenMeshSetting() { return Get().isOpen; }
    static int32_t curMeshLevel() { return Get().curLevel; }
    static void ResetStatics();

private:
    static LevelSettingMgr& Get();
};

// ConfigTag (its tag and id) and ConfigTagMgr for saved scene trees.
void RegisterTagComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

// Every static of the tags and level switches back to its first value (tests).
void ResetTagStatics();

}  // namespace YarvGame::Runtime::Common
