#pragma once
// A canvas group (one alpha for a whole subtree) and the rectangular 2D mask, whose clipping rectangle
// is its own rect transform. Nothing is drawn; the values are what the game reads and writes.

#include <memory>

#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasGroup>(*this); }
};

class RectMask2D : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectMask2D>(*this); }
};

}  // namespace engine
