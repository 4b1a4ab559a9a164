#pragma once
// A canvas group (one alpha for a whole subtree) and the rectangular 2D mask, whose clipping rectangle
// is its own rect transform. Nothing is drawn; the values are what the game reads and writes.

#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/Screen.h"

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
    // Its rectangle in the local space of the canvas it sits in (its own world rectangle without one).
    Rect canvasRect() const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectMask2D>(*this); }
};

}  // namespace engine
