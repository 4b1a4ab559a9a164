#pragma once
// Layout: grid layout groups that place their children in cells, layout elements that give a child its
// preferred size or take it out of layouts, self-controllers laid out by a rebuild, the tracker of the
// rectangle values a controller drives, and the forced canvas update.
//
// Rebuilds: MarkLayoutForRebuild queues the rectangle; ForceUpdateCanvases lays out every queued
// rectangle's groups and self-controllers, the horizontal axis before the vertical one.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// A controller that sizes its own rectangle (a content fitter), not its children.
class ILayoutSelfController : public ILayoutController {};

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    // Below 0: not set.
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LayoutElement>(*this); }
};

struct LayoutUtility {
    // The preferred size of a rectangle on an axis: its layout element's, or at least its minimum, else
    // its current size.
    static float GetPreferredSize(const RectTransform* rect, int axis);
};

class GridLayoutGroup : public Component, public ILayoutController {
public:
    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f};
    // Left, right, top, bottom.
    glm::ivec4 padding{0};
    // Columns before a new row; 0 or less: as many as fit the rectangle's width.
    int constraintCount = 0;

    // Cells run left to right, rows top down, from the rectangle's top-left corner; children that are
    // inactive or ignore layouts are skipped.
    void SetLayoutHorizontal() override { Arrange(); }
    void SetLayoutVertical() override { Arrange(); }
    void Arrange();

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GridLayoutGroup>(*this); }
};

// Which values of a rectangle a controller drives; cleared when the controller lets go.
class DrivenRectTransformTracker {
public:
    enum Properties : uint32_t {
        None = 0,
        AnchoredPositionX = 1 << 0,
        AnchoredPositionY = 1 << 1,
        AnchorMinX = 1 << 2,
        AnchorMinY = 1 << 3,
        AnchorMaxX = 1 << 4,
        AnchorMaxY = 1 << 5,
        SizeDeltaX = 1 << 6,
        SizeDeltaY = 1 << 7,
    };
    void Add(const Object* driver, RectTransform* rect, uint32_t properties);
    void Clear() { entries_.clear(); }
    // The values driven on this rectangle by anyone this tracker knows.
    uint32_t DrivenOn(const RectTransform* rect) const;

private:
    struct Entry {
        Handle<RectTransform> rect;
        uint32_t properties;
    };
    std::vector<Entry> entries_;
};

class LayoutRebuilder {
public:
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Lays out every queued rectangle now.
    static void Rebuild();
    static size_t pending();
    static void Reset();
};

struct CanvasUpdate {
    // The forced update of all canvases: runs the pending layout rebuilds.
    static void ForceUpdateCanvases() { LayoutRebuilder::Rebuild(); }
};

}  // namespace engine
