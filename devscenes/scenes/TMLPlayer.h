#pragma once
// Plays a chain of timelines from a test scene, one after the other, on the owner and target actors placed
// in the scene: the key P starts the chain from its first timeline.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::DevScenes {

class TMLPlayer : public engine::Component {
public:
    engine::Handle<engine::SceneObject> ownerActor;
    engine::Handle<engine::SceneObject> targetActor;
    std::vector<engine::Handle<engine::SceneObject>> actors;
    // Objects carrying a timeline player each, in playing order.
    std::vector<engine::Handle<engine::SceneObject>> sequence;
    int32_t playingIndex = 0;

    void Awake() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TMLPlayer>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

    // False, with the first faulty entry logged, when an entry is missing or carries no timeline player;
    // an empty sequence is false without a word.
    bool Validate() const;
    void Play();
    bool valid() const { return valid_; }

private:
    void PlayAt(int32_t index);
    void OnTimelineStopped(int32_t play, int32_t index);

    bool valid_ = false;
    // Counts the plays of the chain: the stop handlers of an earlier play (a timeline keeps them until it has
    // played) must not move a later play on.
    int32_t play_ = 0;
};

}  // namespace YarvGame::DevScenes
