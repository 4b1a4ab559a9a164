#pragma once
// The two sprites a button is greyed with, and the tap effect's switch.

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace YarvGame {

class UIButtonHelper : public engine::Component {
public:
    engine::Handle<engine::Sprite> normal;
    engine::Handle<engine::Sprite> gray;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIButtonHelper>(*this); }
};

class UIClickEffect {
public:
    // While false the tap effect is not shown; the effects folder reads it.
    static inline bool showEffect = true;
};

}  // namespace YarvGame
