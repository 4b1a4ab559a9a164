#pragma once
// Bubbles draw over the 3D scene and over each other in a stable order: the overlay switches every
// graphic under an object to the shared overlay material, and the bubble overlay gives the bubble's
// canvas its own sorting and takes part in the depth ordering of overlapping bubbles.

#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "ui_widgets/bubbles/BubbleOrderModule.h"
#include "ui_widgets/bubbles/Bubbles.h"

namespace YarvGame::UI {

// On a single graphic: keep its own material when an overlay is applied.
class IgnoreBubbleOverlay : public engine::Component {
public:
    bool IgnoreOverley = true;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<IgnoreBubbleOverlay>(*this); }
};

class AddGUIOverlayShader : public engine::Component {
public:
    static constexpr const char* kMaterialPath = "Material/MatOverlay";

    // Leave graphics whose material is a grey one as they are.
    bool NoChangeGray = false;

    // The shared overlay material, loaded on first use; nullptr when the resources lack it.
    static engine::Material* MatOverlay();
    // Drops the loaded material (tests, resource resets).
    static void ForgetMaterial() { m_MatOverlay = nullptr; }
    // Puts every plain text, image and raw image under the object on the overlay material, inactive
    // ones included, and switches rich-text labels to overlay drawing; graphics marked to be ignored
    // (and grey ones with NoChangeGray) keep theirs.
    void SetOverlay();

    void Awake() override;
    void Start() override { SetOverlay(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AddGUIOverlayShader>(*this); }

private:
    static bool Ignored(const engine::Component& graphic);
    static inline engine::Handle<engine::Material> m_MatOverlay;
};

class BubbleOverlay : public BubbleComponentBase, public ISortElement {
public:
    bool IsOverrideLayer = false;
    std::string SortingLayerName;
    int SortingOrder = 0;
    bool AutoOrder = false;
    // Re-apply the layers of the panels under the bubble whenever its order changes.
    bool AutoReorder = false;
    std::function<void()> OnOrderChanged;
    int AddExtraOrder = 0;

    glm::vec3 Position() const override { return transform()->position(); }
    int Order() const override { return _order; }
    // The module's order plus AddExtraOrder; an unchanged value, or no canvas, changes nothing.
    void SetOrder(int order) override;
    // The id of its canvas's sorting layer; -1 (and a warning) without a canvas.
    int SortLayer() const override;
    engine::Object* SortLife() override { return this; }
    void SortChildLayer();

    void BubbleAwake(BubbleInfo* info) override;
    void BubbleRefresh(BubbleInfo* info) override { ApplyOverlay(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<BubbleOverlay>(*this);
        copy->canvas = nullptr;
        copy->_order = INT_MIN;
        return copy;
    }

private:
    void ApplyOverlay();

    engine::Handle<engine::Canvas> canvas;
    // The smallest int: the first order assigned always differs and is applied.
    int _order = INT_MIN;
};

}  // namespace YarvGame::UI
