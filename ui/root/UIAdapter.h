#pragma once
// Screen adaptation of panels: UIAdapter confines its rectangle to the safe area, to a centred
// standard-ratio band or to the whole screen, and re-applies on canvas-size, orientation and
// edge-offset changes, telling the scripts each time. UIScreenAdapter places a popup next to a
// reference object so that it stays on the screen. Both work in canvas units.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame {

// Marks a field whose change is announced under a name; nothing at run time reads it.
struct FieldChangeAttribute {
    std::string NotifyName;
    bool IsPublic = true;
};

class UIAdapter : public engine::Component {
public:
    enum class Mode { SafeArea = 0, ScreenRatio = 1, FullScreen = 2, SafeAreaAdjust = 3 };

    UIAdapter() = default;
    UIAdapter(const UIAdapter& other);

    Mode _mode = Mode::SafeArea;
    float _leftOffset = 62.0f;
    float _rightOffset = 62.0f;

    Mode AdaptMode() const { return _mode; }
    glm::vec2 ReverseOffset() const { return _reverseOffset; }

    // The whole screen in canvas units.
    static engine::Rect ScreenRect();
    // The safe area in canvas units, vertical insets ignored.
    static engine::Rect SafeArea();
    static bool KeepTwoSideSafeArea();
    // Pixels to canvas units.
    static engine::Rect ScaleScreen(engine::Rect rect);

    void ApplyByMode();
    void Apply(engine::Rect area);
    // Every adapter re-applies, disabled ones too, in creation order; then every full-screen fitter.
    static void OnOrientationChanged();
    static const std::vector<UIAdapter*>& adapters() { return Adapters(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIAdapter>(*this); }

    // The edge-offset adjustment of SafeAreaAdjust.
    engine::Rect _ModifySafeArea(engine::Rect area) const;

private:
    static std::vector<UIAdapter*>& Adapters();
    void OnDimensionsChange();
    void OnAdapterOffsetChange();
    void Unsubscribe();

    glm::vec2 _reverseOffset{0.0f};
    engine::Handle<engine::RectTransform> _rectTrans;
    bool _isChanging = false;
    bool _applyOnEnable = true;
    // Listener ids belong to the event they were added to: the scaler adjustment and offset event
    // subscribed to are kept with them.
    engine::Handle<engine::Component> dimensionSource_;
    uint32_t dimensionListener_ = 0;
    engine::UiEvent<>* offsetSource_ = nullptr;
    uint32_t offsetListener_ = 0;
};

class UIScreenAdapter : public engine::Component {
public:
    enum class UIAnchorType {
        Bottom = 0,
        BottomLeft = 1,
        BottomRight = 2,
        Left = 3,
        Right = 4,
        Top = 5,
        TopLeft = 6,
        TopRight = 7
    };
    // Whether an overflow vector leaves a candidate acceptable.
    using VecAdapter = bool (*)(glm::vec2 overflow);
    struct AnchorData {
        UIAnchorType curType;
        std::vector<UIAnchorType> referArray;
        VecAdapter adapter;
    };

    // Places this rectangle next to `referObj`: right of it, else left, else above, else below.
    void AdaptScreen(engine::SceneObject* referObj);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIScreenAdapter>(*this); }

private:
    engine::Handle<engine::Transform> root;
    engine::Rect rect;
    std::vector<AnchorData> _sortList;
};

}  // namespace YarvGame
