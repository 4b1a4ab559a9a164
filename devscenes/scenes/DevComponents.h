#pragma once
// The small pieces of the test scenes: the game-time label, the skill scene's settings holders, and the
// records of the pet-skill description export.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ImmediateGui.h"

namespace engine {
class ComponentRegistry;
}

namespace YarvGame::DevScenes {

// The game time, two decimals, at the top left of the screen.
class Clock : public engine::Component, public engine::IGuiDrawer {
public:
    static constexpr engine::Rect kRect{10.0f, 10.0f, 300.0f, 50.0f};
    static constexpr int32_t kFontSize = 30;

    Clock() = default;
    Clock(const Clock& other) : engine::Component(other), engine::IGuiDrawer(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Clock>(*this); }
    void OnEnable() override { engine::Gui::AddDrawer(this); }
    void OnDisable() override { engine::Gui::RemoveDrawer(this); }
    void OnGUI() override;
};

// What the skill test scene is set up with; its scripts read the values.
class TestSkill : public engine::Component {
public:
    engine::Handle<engine::SceneObject> ShowGroup1;
    engine::Handle<engine::SceneObject> ShowGroup2;
    engine::Handle<engine::SceneObject> SelfRole;
    std::vector<engine::Handle<engine::SceneObject>> SelfPets;
    std::vector<engine::Handle<engine::SceneObject>> SelfSummons;
    engine::Handle<engine::SceneObject> OtherRole;
    std::vector<engine::Handle<engine::SceneObject>> OtherPets;
    std::vector<engine::Handle<engine::SceneObject>> OtherSummons;
    int32_t formationIndex = 0;
    int32_t cameraGroupIndex = 0;
    engine::Handle<engine::SceneObject> cameraPos;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TestSkill>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;
};

class SimulateControll : public engine::Component {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SimulateControll>(*this); }
};

struct SkillFeature {
    int32_t id = 0;
    std::string name;
    std::string desc;
};

struct PetSkill {
    int32_t id = 0;
    std::string name;
    std::string desc;
    std::string featureDesc;
    std::vector<SkillFeature> features;
    std::string GetFeatures() const { return featureDesc; }
};

struct PetSkillData {
    int32_t id = 0;
    std::vector<PetSkill> skills;
};

struct AllPetSkill {
    std::vector<PetSkillData> allSkills;
};

// Every test-scene component, by the name its scenes give it, with its simple fields.
void RegisterDevSceneComponents(engine::ComponentRegistry& registry);
void RegisterDevSceneComponents();

}  // namespace YarvGame::DevScenes
