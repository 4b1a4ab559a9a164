/*
 * Holds the longer bodies of the small scene components and helpers: an edit-time transform
 * lookup, a texture search by name, layer changes down a hierarchy and a fixed world facing.
 */
#include "foundation/sceneutil/SceneComponents.h"

#include <stdexcept>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "foundation/sceneutil/MathExt.h"

namespace YarvGame::SceneUtil {

void GizmosCircle::Start() {
    if (engine::Player::isPlaying()) return;
    m_Transform = transform();
    if (!m_Transform) throw engine::InvalidOperationException("Transform is NULL.");
}

engine::Object* VolumetricFogTextureData::GetTexture(const std::string& textureName) const {
    if (textureName.empty()) return nullptr;
    for (const TextureRes& res : textureResList)
        if (res.name == textureName) return res.texture.Get();
    return nullptr;
}

namespace {

void SetLayer(engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    engine::Transform* t = object.transform();
    for (size_t i = 0; i < t->childCount(); ++i) {
        engine::SceneObject* child = t->GetChild(i)->sceneObject();
        // An inactive child ends the descent, so everything below it keeps its layer too.
        if (child->activeInHierarchy()) SetLayer(*child, layer);
    }
}

}  // namespace

void Miscr::SetChildrensLayer(engine::SceneObject* gameObject, const std::string& layer) {
    if (!gameObject || layer.empty()) return;
    int index = engine::LayerMask::NameToLayer(layer);
    if (index < 0) {
        engine::Log::ErrorF("Miscr.SetChildrensLayer: no layer named '{}'", layer);
        return;
    }
    SetLayer(*gameObject, index);
}

// Looking from the origin to initialAngle makes that vector the forward direction. Start saves
// only the forward, so roll comes from LookAt's default up of (0,1,0), not from the object's
// starting rotation.
void RotateConstraints::LateUpdate() { transform()->SetRotation(MathExt::LookAt(initialAngle, glm::vec3(0.0f))); }

}  // namespace YarvGame::SceneUtil
