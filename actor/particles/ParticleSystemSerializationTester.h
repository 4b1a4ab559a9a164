#pragma once
// A developer scene for checking baked effects: steps through a list of effect templates, shows one at a
// time at the origin and plays it through its particle player, with two particle templates of the scene's
// own in place of the ones the game loads. Not part of the game flow; the scene's step buttons are bound to
// ShowPreviousParticle, ShowNextParticle and ReplayParticle in the scene itself.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/pool/PoolModule.h"
#include "actor/particles/ParticleSystemPool.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::Effects {

class ParticleSystemTestCaseData : public engine::Asset {
public:
    explicit ParticleSystemTestCaseData(std::string name = "ParticleSystemTestCaseData") : Asset(std::move(name), {}) {}
    std::vector<engine::Handle<engine::SceneObject>> ParticlePrefabs;
};

class ParticleSystemSerializationTester : public engine::Component {
public:
    ParticleSystemSerializationTester() = default;
    ParticleSystemSerializationTester(const ParticleSystemSerializationTester& other) = default;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;
    static void RegisterComponent(engine::ComponentRegistry& registry);

    void OnEnable() override;

    void Init();
    void ShowParticleAt(int32_t index);
    void ShowNextParticle();
    void ShowPreviousParticle();
    void ReplayParticle();
    void OnGotoButtonClicked();
    engine::SceneObject* GetParticleTemplatePrefab(const std::string& name) const;

    engine::Handle<ParticleSystemTestCaseData> testCaseList;
    engine::Handle<engine::SceneObject> poolRoot;
    engine::Handle<engine::SceneObject> template01;
    engine::Handle<engine::SceneObject> template02;
    engine::Handle<engine::Text> textTitle;
    engine::Handle<engine::Text> textNum;
    engine::Handle<engine::Button> buttonNext;
    engine::Handle<engine::Button> buttonPrev;
    engine::Handle<engine::Button> buttonGoto;
    engine::Handle<engine::RichInputField> inputFieldIndex;
    int32_t currentIndex = 0;
    int32_t minIndex = 0;
    int32_t maxIndex = 0;

    static inline ParticleSystemPool::PoolDict poolDict;
    static inline std::map<std::string, PSTemplateType> templateDict;
    static inline engine::Handle<engine::SceneObject> s_PoolRoot;
    static inline engine::Handle<engine::SceneObject> s_Template01;
    static inline engine::Handle<engine::SceneObject> s_Template02;
    static inline engine::Handle<PoolModule> poolModule;

    // The effect being shown.
    engine::Handle<engine::Transform> currentParticlePrefab;
};

}  // namespace YarvGame::Effects
