#pragma once
// Render assets a level-of-detail template carries: per model-node path, the skinned mesh and materials to
// show there. Every instance of the actor gets them swapped in through its material collector, so the
// collector keeps owning the arrays it hands out.

#include <memory>
#include <string>
#include <vector>

#include "actor/core/MaterialCollector.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"

namespace engine {
class Transform;
}

namespace YarvGame::Actor {

class ActorCtrl;

class ActorRenderAssets : public engine::Component {
public:
    struct Mapping {
        std::string NodePath;
        engine::Handle<engine::Mesh> Mesh;
        MaterialArray Materials;
    };
    std::vector<Mapping> Assets;

    void Replace(engine::Transform* rootNode, ActorCtrl* actor) const;
    void Detach(engine::Transform* rootNode, ActorCtrl* actor) const;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ActorRenderAssets>(*this); }
};

// Which animator override controllers a template uses in battle and in town. Nothing reads it yet: the
// lookup answers none for every name.
class ActorResConnectConfig : public engine::Object {
public:
    struct Item {
        std::string PrefabName;
        engine::Handle<engine::AnimatorOverrideController> BattleAnimator;
        engine::Handle<engine::AnimatorOverrideController> CultureAnimator;
    };
    std::vector<Item> Configs;

    static const Item* FindConfig(const std::string& prefabName) { return nullptr; }
};

}  // namespace YarvGame::Actor
