/*
 * Declares layout components that keep engine handles rather than raw pointers to what they
 * measure, and resolve them at each use because a target may be gone. The components share a
 * pattern: public fields are settings that Clone copies, while private members are working state
 * that a copy rebuilds. AnimationCurveHelper differs in that its working state is public too.
 * UILayoutTool holds only static functions, called directly with the rectangles to change.
 */
#pragma once
// Rectangles sized from what they hold or from their surroundings: the summed size of images and texts,
// a text's preferred size with padding and limits, limits watched with switches and reports, relative
// anchors and parent filling, and a column bent sideways along a curve by its distance from the middle.

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/maths/Curve.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace YarvGame::UI {

class PreferredAutoSize : public engine::Component {
public:
    bool FindImage = false;
    bool FindText = false;
    // Stands in for the measured value on an axis whose Apply flag is off; Offset is added on
    // either kind of axis.
    glm::vec2 DefaultSize{100.0f, 100.0f};
    glm::vec2 Offset{0.0f};
    bool ApplyWidth = false;
    bool ApplyHeight = false;
    // Measures on every frame, for content that keeps changing; otherwise a change needs
    // UpdateSize or ForceUpdate.
    bool NeedUpdate = false;
    bool DelayUpdate = true;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void UpdateSize();
    void ForceUpdate();
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void Collect();

    engine::Handle<engine::RectTransform> _rectTrans;
    std::vector<engine::Handle<engine::UiImage>> _imgs;
    std::vector<engine::Handle<engine::Text>> _txts;
    bool delayed_ = false;
};

class SizeDepency : public engine::Component {
public:
    engine::Handle<engine::Text> depency;
    // An axis with 0 is not resized to the text at all, so a tight fit needs a small non-zero
    // value.
    glm::vec2 padding{0.0f};
    // For both limits, 0 on an axis means no limit there.
    glm::vec2 size_min{0.0f};
    glm::vec2 size_max{0.0f};
    bool ignoreBestFit = false;

    void Awake() override { _transform = engine::RectTransform::Of(sceneObject()); }
    void Start() override;
    // Also runs before Start; that first match resizes but does not listen yet.
    void OnEnable() override { Match(); }
    void OnDestroy() override { StopListening(); }
    void Match();
    void CheckSize();
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { depency = remap(depency); }

private:
    void StopListening();
    void Listen();

    engine::Handle<engine::RectTransform> _transform;
    // 0 means not registered.
    int32_t listener_ = 0;
    bool started_ = false;
};

class SizeActivator : public engine::Component {
public:
    using Report = std::function<void(bool)>;
    // -1 switches a limit off, and any other value is compared, 0 included.
    glm::vec2 min{-1.0f, -1.0f};
    glm::vec2 max{-1.0f, -1.0f};
    Report XMaxReached, XMinReached, YMaxReached, YMinReached;
    // Enabled while the matching limit is reached and disabled while it is not, so its enabled
    // state should not be managed elsewhere.
    engine::Handle<engine::Component> XMaxActivate, XMinActivate, YMaxActivate, YMinActivate;
    bool includeScale = false;
    // Switches and reports still work, but the rectangle is not clamped.
    bool onlyDetected = false;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void Check();
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    engine::Handle<engine::RectTransform> _rectTransform;
    engine::Rect lastRect;
    glm::vec2 lastMin{-1.0f, -1.0f};
    glm::vec2 lastMax{-1.0f, -1.0f};
    bool isValid = true;
    // Forces a first check even if the rectangle equals the default values above.
    bool checked_ = false;
};

class UILayoutTool {
public:
    // The bounding rectangle of the child's world corners in the parent's local space.
    static engine::Rect CalculateRelativeRect(const engine::Transform* parent, const engine::RectTransform* child);
    static void SetRelativeRatioLayout(engine::RectTransform* widget);
    static void SetAxisRatioFitting(int axis, engine::RectTransform* widget, engine::RectTransform* parent);
    static void FullFillRectParent(engine::RectTransform* rect);

private:
    // Scratch space shared by all calls, so calls must not overlap, for instance from two threads.
    static inline glm::vec3 tmpCorners[4];
};

class AnimationCurveHelper : public engine::Component {
public:
    engine::AnimationCurve positionCurve;
    std::vector<engine::Handle<engine::Transform>> GoList;
    // Runs parallel to GoList: the same index means the same item.
    std::vector<glm::vec3> originalGoPos;
    float midPosY = 0.0f;
    bool isIpad = false;
    bool isInit = false;
    bool DebugMode = false;

    // How many item heights the column starts above the middle.
    static int32_t RowsAbove(int32_t count, bool tablet);
    void SetAnimationCurveData(engine::SceneObject* middle);
    void OpenDebugMode(bool on) { DebugMode = on; }
    void Update() override;
    // After disabling, SetAnimationCurveData has to run again before the items follow the curve.
    void OnDisable() override { isInit = false; }
    std::unique_ptr<engine::Component> Clone() const override;
};

}  // namespace YarvGame::UI
