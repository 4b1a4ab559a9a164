#pragma once
// The component that drives a state's beats from the frame loop: UpdateBeat from Update,
// LateUpdateBeat from LateUpdate, FixedUpdateBeat from every fixed step.

#include "engine/core/Component.h"
#include "engine/script/LuaBeats.h"

namespace engine {

class LuaLooper : public Component {
public:
    // Starts driving the beats of `state` (installed with LuaBeats::Install); nullptr stops.
    void SetState(const LuaState* state);
    bool HasState() const { return beats_.IsBound(); }

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    std::unique_ptr<Component> Clone() const override { return nullptr; }

private:
    LuaBeats beats_;
};

}  // namespace engine
