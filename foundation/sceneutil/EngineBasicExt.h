#pragma once
// Engine questions native code asks: the main thread, run-time objects while playing, searches below
// an object.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace YarvGame::SceneUtil {

class EngineBasicExt {
public:
    static bool IsMainThread();
    // On the main thread, for an object made at run time (negative instance id), while playing.
    static bool IsMainPlaying(const engine::Object* uObj);
    // The components of the type registered under `typeName` in the type lookup by name, on `go`
    // and below it. Empty for an unknown name or a null object.
    static std::vector<engine::Component*> GetComponentsInChildren(const engine::SceneObject* go,
                                                                   std::string_view typeName,
                                                                   bool includeInactive = false);
    // Depth first below root, children from the last to the first, each compared by name before its
    // own subtree; root itself is not compared.
    static engine::Transform* FindTransInChild(const engine::Transform* root, std::string_view nodeName);
    static engine::SceneObject* FindGoInChild(const engine::Transform* root, std::string_view nodeName);
};

}  // namespace YarvGame::SceneUtil
