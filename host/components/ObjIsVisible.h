#pragma once
// Tells a script function when the object's renderers become visible to a camera (true) or
// invisible to all cameras (false).

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "engine/script/LuaState.h"

namespace YarvGame::Components {

class ObjIsVisible : public engine::Component, public engine::IVisibilityReceiver {
public:
    bool m_bIsShow = true;
    engine::Handle<engine::SceneObject> obj;
    engine::LuaFunction IsShowObjLua;

    // Always what it was at creation (true): none of the operations changes it. Setting calls the
    // script function with the new value.
    bool IsShow() const { return m_bIsShow; }
    void SetIsShow(bool value);

    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    void OnDestroy() override;

    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }

private:
    void Tell(bool visible);
};

}  // namespace YarvGame::Components
