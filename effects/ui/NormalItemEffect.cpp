#include "effects/ui/NormalItemEffect.h"

#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Effects {

void NormalItemEffect::Setup(int32_t effect, engine::LuaFunction func) {
    _effect = effect;
    _luaFunc = std::move(func);
}

void NormalItemEffect::Notify() {
    if (!_luaFunc.IsValid()) {
        _luaFunc.Reset();
        return;
    }
    // Forgotten before the call, so a script that disables the object again from inside is not told twice.
    engine::LuaFunction func = std::move(_luaFunc);
    _luaFunc.Reset();
    func.CallLogged({_effect, engine::LuaObject(sceneObject())});
    func.Reset();
}

}  // namespace YarvGame::Effects

YARV_LUA_PUBLISH(YarvGame_Effects_NormalItemEffect) {
    using YarvGame::Effects::NormalItemEffect;
    engine::LuaClass<NormalItemEffect>("NormalItemEffect")
        .Base<engine::Component>()
        .Method("Setup", &NormalItemEffect::Setup);
}
