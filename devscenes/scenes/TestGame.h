#pragma once
// Test scene starters: a scene that holds only the frame and this component enters the adventure or the
// battle directly, without the start-up controller's steps.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace YarvGame::DevScenes {

enum class TestScene : int32_t { Adventure = 0, Battle = 1 };

class TestGame : public engine::Component {
public:
    TestScene Scene = TestScene::Adventure;

    void Start() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TestGame>(*this); }

private:
    engine::Routine EnterWhenReady();
};

}  // namespace YarvGame::DevScenes
