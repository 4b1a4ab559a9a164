#pragma once
// Components that fit interface rectangles to the screen, to their content or to each other.

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

// Keeps a secondary canvas's scaler matching the screen's tighter side: height on wide screens, width on
// tall ones.
class UpdateMatchWidthOrHeight : public engine::Component {
public:
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<UpdateMatchWidthOrHeight>(*this);
    }
};

// Holds its rectangle at a fixed aspect, from its width or from its height.
class RectFixedScale : public engine::Component {
public:
    glm::vec2 StandSize{0.0f};
    bool BaseOnWidth = true;

    void OnEnable() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<RectFixedScale>(*this); }

private:
    engine::Handle<engine::RectTransform> _rect;
};

// Divides its rectangle into col x row grid cells.
class AutoLayoutGridView : public engine::Component {
public:
    int col = 0;
    int row = 0;

    void Start() override;
    void Refresh();
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AutoLayoutGridView>(*this); }

private:
    engine::Handle<engine::RectTransform> rt;
    engine::Handle<engine::GridLayoutGroup> grid;
};

enum class AllScreenAlignment : int32_t { NONE = 0, LEFT = 1, RIGHT = 2, LEFT_AND_RIGHT = 3, ALIGN_BG = 4 };

// Authored with the panels for full-screen adaptation; carries its alignment only.
class AutoAdjustAllScreen : public engine::Component {
public:
    AllScreenAlignment Align = AllScreenAlignment::NONE;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AutoAdjustAllScreen>(*this); }
};

// Sizes its rectangle to its preferred size, kept between fractions of the parent's size; optionally turns
// the result into anchors so that it stretches with the parent.
class ContentRatioFitter : public engine::Component,
                           public engine::ILayoutSelfController,
                           public engine::IRectSizeReceiver {
public:
    struct Limit {
        float Min = 0.0f;
        float Max = 1.0f;
    };
    bool _useAnchors = false;
    Limit _horLimit;
    Limit _verLimit;
    bool _horFit = false;
    bool _verFit = false;

    // The child's bounding rectangle in the parent's local space; the zero rectangle without a child.
    static engine::Rect CalculateRelativeRect(const engine::RectTransform* parent, const engine::RectTransform* child);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    // The parent changed: look it up again.
    void OnTransformParentChanged();
    const engine::DrivenRectTransformTracker& tracker() const { return m_Tracker; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ContentRatioFitter>(*this); }

private:
    engine::RectTransform* rect();
    engine::RectTransform* parent();
    void Fit(int axis);
    void SetDirty();

    engine::DrivenRectTransformTracker m_Tracker;
    engine::Handle<engine::RectTransform> _rect;
    engine::Handle<engine::RectTransform> _parent;
    bool parentLooked_ = false;
};

}  // namespace YarvGame::UI
