#include "tracks/frame/FamilyFrame.h"

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "timeline/player/TMLDebug.h"

namespace YarvTimeline {

engine::SceneObject* FindNodeByPath(const YarvTimelineCtrl* ctrl, std::string_view trackClass,
                                    engine::SceneObject* root, const std::string& path) {
    if (!root) return nullptr;
    if (path.empty()) return root;
    if (engine::Transform* node = root->transform()->Find(path)) return node->sceneObject();
    // The whole actor then takes the effect, which shows the author the path is wrong.
    TMLDebug::LogError(ctrl, fmt::format("{}路径查找失败： 根节点{}  查找路径{}", trackClass, root->name(), path));
    return root;
}

}  // namespace YarvTimeline
