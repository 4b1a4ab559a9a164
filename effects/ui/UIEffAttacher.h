#pragma once
// Effect copies under the parent nodes of a panel, played and stopped on request from the scripts: one
// template over a set of parents (UIEffAttacher), or several such nodes on one component (UIMultiEffAttacher).
// A copy is played through its first particle system, or by reactivating it when its whole object is the
// effect.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/particles/ParticleSystem.h"

namespace YarvGame::Effects {

// What a template goes under and how its copies are placed and played.
struct EffectTemplateValues {
    engine::Handle<engine::SceneObject> _template;
    // With it, copies take EffectPos and EffectScale as their local placement.
    bool ChangeEffTransform = false;
    glm::vec3 EffectPos{0.0f};
    glm::vec3 EffectScale{1.0f};
    // Play by reactivating the copy instead of playing its particle system.
    bool SceneObjectCtrl = false;
    std::vector<engine::Handle<engine::SceneObject>> EffectParents;

    // A copy under `parent`, named exactly as the template.
    engine::SceneObject* MakeCopy(engine::SceneObject& parent) const;
};

class UIEffAttacher : public engine::Component, public EffectTemplateValues {
public:
    std::vector<engine::Handle<engine::SceneObject>> _sceneObjects;
    std::vector<engine::Handle<engine::ParticleSystem>> _particles;

    void Awake() override;
    void OnDestroy() override;

    void Play(uint32_t idx);
    void Stop(uint32_t idx);
    void PlayAll();
    void StopAll();
    // New copies for every parent there is; earlier copies stay where they are.
    void Refill();
    // PlayAll half a second from now.
    void FrcePlay();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIEffAttacher>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;
};

class UIMultiEffAttacher;

// One template over a list of parents, inside a UIMultiEffAttacher; scripts may make their own (shared, so
// that a node the scripts made and gave to an attacher stays one node).
class Node : public EffectTemplateValues, public std::enable_shared_from_this<Node> {
public:
    bool InitOnAwake = true;
    // Stop everything right after filling.
    bool _beginStop = false;
    std::vector<engine::Handle<engine::SceneObject>> _sceneObjects;
    std::vector<engine::Handle<engine::ParticleSystem>> _particles;
    bool _isInited = false;

    // The template's name; empty without a template.
    std::string Name() const;

    void Play(uint32_t idx);
    void Stop(uint32_t idx);
    void PlayAll();
    void StopAll();
    // Copies for the parents from the number already made on.
    void Refill();
    void Init();
    // Destroys the copies, last first.
    void Clear();
    // Init for a node that waits to be played first.
    void TryInit();
};

class UIMultiEffAttacher : public engine::Component {
public:
    std::vector<std::shared_ptr<Node>> Nodes;

    void Awake() override;
    void OnDestroy() override;

    void Play(bool isPlay, int32_t nodeIdx, uint32_t effIdx);
    void PlayAll(bool isPlay, int32_t nodeIdx);
    // The first node of that template name only.
    void PlayAllByName(bool isPlay, const std::string& effectName);
    void StopAllNodesEffect();

    UIMultiEffAttacher() = default;
    // A copy gets nodes of its own with the same settings and no copies made yet.
    UIMultiEffAttacher(const UIMultiEffAttacher& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIMultiEffAttacher>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    Node* NodeAt(int32_t nodeIdx) const;
};

}  // namespace YarvGame::Effects
