#pragma once
// The picture on the magic cube's front faces, and whether the billboard faces show.

#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"

namespace YarvGame::Gacha {

class GachaMaterialController : public engine::Component {
public:
    // Loads the sprite through the bundle loader and shows its texture; nothing changes when none arrives.
    void ChangeSprite(const std::string& spriteName);
    void SetTexture(engine::Texture* texture);
    void IsShowBillboardFace(bool show);

    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<GachaMaterialController>(*this);
    }
};

}  // namespace YarvGame::Gacha
