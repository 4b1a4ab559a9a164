/*
 * Puts a picture on the cube's front faces and switches marked faces on or off. ChangeSprite only
 * starts a load; when the sprite is delivered, its texture goes through SetTexture, which finds
 * one named layer below this object and writes to the first material of each matching renderer.
 * Nothing is remembered between calls, so the children are searched by name each time.
 */
#include "actor/gacha/GachaMaterialController.h"

#include "assets/loader/AssetBundleLoader.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"

namespace YarvGame::Gacha {

namespace {
constexpr const char* kFrontLayer = "BOX_mofang_TEST_01";
constexpr const char* kFace = "FRONT";
}  // namespace

void GachaMaterialController::ChangeSprite(const std::string& spriteName) {
    auto* loader = AssetBundleModule::AssetBundleLoader::Get();
    if (!loader) {
        engine::Log::Error("GachaMaterialController: no bundle loader for sprite " + spriteName);
        return;
    }
    // The callback can outlive this component, so it holds a handle and looks the controller up
    // again instead of capturing the raw pointer.
    engine::Handle<GachaMaterialController> self(this);
    loader->LoadSprite(
        spriteName,
        [self](engine::Sprite* sprite) {
            GachaMaterialController* controller = self.Get();
            if (!controller || !sprite) return;
            controller->SetTexture(sprite->texture.Get());
        },
        true, false);
}

void GachaMaterialController::SetTexture(engine::Texture* texture) {
    engine::Transform* layer = nullptr;
    // Only direct children are compared, by whole name, and the first match ends the loop.
    for (size_t i = 0; i < transform()->childCount() && !layer; ++i)
        if (transform()->GetChild(i)->name() == kFrontLayer) layer = transform()->GetChild(i);
    if (!layer) return;
    for (engine::MeshRenderer* renderer : layer->sceneObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
        // The marker may stand anywhere in the name but is case-sensitive: "A_FRONT_1" passes,
        // "Front" does not.
        if (!renderer->enabled() || renderer->sceneObject()->name().find(kFace) == std::string::npos) continue;
        engine::Material* material = nullptr;
        if (engine::Player::isPlaying()) {
            const auto& own = renderer->materials();
            material = own.empty() ? nullptr : own.front().Get();
        } else if (!renderer->sharedMaterials.empty()) {
            material = renderer->sharedMaterials.front().Get();
        }
        if (material && material->HasProperty("_MainTex"))
            material->SetTexture("_MainTex", engine::Handle<engine::Texture>(texture));
    }
}

void GachaMaterialController::IsShowBillboardFace(bool show) {
    for (engine::Transform* t : sceneObject()->GetComponentsInChildren<engine::Transform>(true)) {
        // Skipped so that hiding the faces cannot switch off the controller's own object, whatever
        // its name.
        if (t == transform()) continue;
        if (t->sceneObject()->name().find(kFace) != std::string::npos) t->sceneObject()->SetActive(show);
    }
}

}  // namespace YarvGame::Gacha

#include "engine/script/LuaClass.h"

namespace YarvGame::Gacha {

YARV_LUA_PUBLISH(GachaMaterialController) {
    using G = GachaMaterialController;
    // SetTexture goes through a lambda because scripts pass a handle while the method takes a raw
    // pointer.
    engine::LuaClass<G>("GachaMaterialController")
        .Method("ChangeSprite", &G::ChangeSprite)
        .Method("SetTexture", [](G& g, engine::Handle<engine::Texture> t) { g.SetTexture(t.Get()); })
        .Method("IsShowBillboardFace", &G::IsShowBillboardFace);
}

}  // namespace YarvGame::Gacha
