#pragma once
// Tells the scripts, once per set-up, that an item's effect object went away (disabled or destroyed).

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/script/LuaState.h"

namespace YarvGame::Effects {

class NormalItemEffect : public engine::Component {
public:
    int32_t _effect = 0;
    // Released after its one call.
    engine::LuaFunction _luaFunc;

    // Replaces an earlier set-up.
    void Setup(int32_t effect, engine::LuaFunction func);

    void OnDisable() override { Notify(); }
    void OnDestroy() override { Notify(); }

    // A copy is not set up: the scripts set up the objects they know.
    NormalItemEffect() = default;
    NormalItemEffect(const NormalItemEffect& other) : engine::Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<NormalItemEffect>(*this); }

private:
    void Notify();
};

}  // namespace YarvGame::Effects
