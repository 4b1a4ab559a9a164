#include "host/components/ObjIsVisible.h"

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "host/components/ScriptCall.h"

namespace YarvGame::Components {

void ObjIsVisible::Tell(bool visible) {
    if (!IsShowObjLua.IsValid()) {
        // The function must be set before the object can become visible; without it nothing is told.
        engine::Log::Warning("[ObjIsVisible] IsShowObjLua is not set on " + sceneObject()->name());
        return;
    }
    CallScript(IsShowObjLua, engine::LuaTable(), visible);
}

void ObjIsVisible::SetIsShow(bool value) { Tell(value); }
void ObjIsVisible::OnBecameVisible() { Tell(true); }
void ObjIsVisible::OnBecameInvisible() { Tell(false); }

void ObjIsVisible::OnDestroy() {
    obj = nullptr;
    IsShowObjLua.Reset();
}

// ---- what the scripts see ----

YARV_LUA_PUBLISH(ObjIsVisible) {
    engine::LuaClass<ObjIsVisible>("ObjIsVisible")
        .Field("m_bIsShow", &ObjIsVisible::m_bIsShow)
        .Field("obj", &ObjIsVisible::obj)
        .Field("IsShowObjLua", &ObjIsVisible::IsShowObjLua)
        .Property("IsShow", &ObjIsVisible::IsShow, &ObjIsVisible::SetIsShow);
}

}  // namespace YarvGame::Components
