/*
 * Swaps the meshes and materials of a level-of-detail template into a live model and takes them
 * out again. Both directions walk the same mapping list and find each renderer by its node path
 * below the given root. The mesh goes straight onto the renderer, while materials pass through the
 * actor's collector when there is one.
 */
#include "actor/factory/ActorRenderAssets.h"

#include "actor/core/ActorCtrl.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"

namespace YarvGame::Actor {

namespace {
// Yields null for a missing root, node or renderer alike, so callers need a single check.
engine::SkinnedMeshRenderer* SkinAt(engine::Transform* rootNode, const std::string& path) {
    engine::Transform* node = rootNode ? rootNode->Find(path) : nullptr;
    return node ? node->sceneObject()->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
}
}  // namespace

void ActorRenderAssets::Replace(engine::Transform* rootNode, ActorCtrl* actor) const {
    MaterialCollector* collector = actor ? actor->Collector() : nullptr;
    for (const Mapping& mapping : Assets) {
        if (mapping.NodePath.empty()) continue;
        engine::SkinnedMeshRenderer* skin = SkinAt(rootNode, mapping.NodePath);
        // A path that finds no skinned renderer costs only its own entry: it is logged and the
        // remaining mappings still apply.
        if (!skin) {
            engine::Log::ErrorF("[ActorRenderAssets] {}找不到子节点：{}",
                                rootNode ? rootNode->sceneObject()->name() : "", mapping.NodePath);
            continue;
        }
        skin->sharedMesh = mapping.Mesh;
        if (collector) collector->SetRendererMats(skin, mapping.Materials);
    }
}

// Undoes Replace, so it needs the same root and actor to reach the same renderers. A path that
// finds nothing is passed over without a log.
void ActorRenderAssets::Detach(engine::Transform* rootNode, ActorCtrl* actor) const {
    MaterialCollector* collector = actor ? actor->Collector() : nullptr;
    for (const Mapping& mapping : Assets) {
        if (mapping.NodePath.empty()) continue;
        engine::SkinnedMeshRenderer* skin = SkinAt(rootNode, mapping.NodePath);
        if (!skin) continue;
        skin->sharedMesh = {};
        if (collector) collector->RemoveRendererMats(skin);
    }
}

}  // namespace YarvGame::Actor
