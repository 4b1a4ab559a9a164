/*
 * Passes every frame callback on to one LuaBeats value; a null state or the component's
 * destruction swaps in a default-constructed one, dropping the previous binding.
 */
#include "engine/script/looper/LuaLooper.h"

#include "engine/core/Player.h"
#include "engine/time/Time.h"

namespace engine {

void LuaLooper::SetState(const LuaState* state) { beats_ = state ? LuaBeats(*state) : LuaBeats(); }

void LuaLooper::Update() { beats_.Update(Time::deltaTime(), Time::unscaledDeltaTime()); }

void LuaLooper::LateUpdate() { beats_.LateUpdate(); }

void LuaLooper::FixedUpdate() { beats_.FixedUpdate(Player::fixedDeltaTime()); }

void LuaLooper::OnDestroy() { beats_ = LuaBeats(); }

}  // namespace engine
