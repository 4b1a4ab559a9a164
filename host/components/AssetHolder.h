#pragma once
// An ordered asset list set by the designers, with at most one object instantiated from it.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::Components {

class AssetHolder : public engine::Component {
public:
    // Any asset kind; entries may be empty.
    std::vector<engine::Handle<engine::Object>> Asset;

    // nullptr when `index` is past the end or the entry is not an object template; otherwise the one
    // instantiated object (made from this entry under `parent`, local placement kept, on the first
    // call), whatever the index of later calls.
    engine::SceneObject* GetSceneObject(engine::Transform* parent, int index);
    engine::SceneObject* GetSceneObject(int index);
    // The entry at idx; throws engine::ArgumentOutOfRangeException outside the list.
    engine::Object* GetAsset(int idx) const;
    template <class T>
    T* GetAsset(int idx) const {
        return dynamic_cast<T*>(GetAsset(idx));
    }
    // The first non-empty entry with that name, or nullptr.
    engine::Object* GetAssetByName(const std::string& name) const;
    // Stretches the instantiated object over its parent's rectangle. Logs "[AssetHolder] ..." and
    // changes nothing without an instantiated object or when it has no rectangle transform or parent.
    void FillRectParent();

    engine::SceneObject* instance() const { return _goInst.Get(); }

    // The rectangle layout the UI layer provides: stretch `child` over `parent` (anchors (0, 0)-(1, 1),
    // anchored position (0, 0), size of the parent's rectangle under those anchors). Returns false when
    // the child has no rectangle transform. Until the UI layer fills it, no object has one.
    static inline engine::Slot<bool(engine::Transform* child, engine::Transform* parent)> stretchOverParent{
        "AssetHolder.stretchOverParent", "yarv_ui_root"};

    std::unique_ptr<engine::Component> Clone() const override;

private:
    engine::Handle<engine::SceneObject> _goInst;
};

}  // namespace YarvGame::Components
