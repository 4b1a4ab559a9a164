#pragma once
// The gesture package: the registered recognizers, kept in z-index order, get the frame's touches once a
// frame. It lives on a component of its own, kept across scene loads; disabling that component stops
// the dispatch.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "scene/input/GestureRecognizer.h"

namespace YarvGame::Input {

class GesturePackage : public engine::Component {
public:
    // The package's component, created on first use.
    static GesturePackage& Instance();
    // The component when it exists, else nullptr.
    static GesturePackage* Find();

    // Appends; a non-zero z-index re-sorts from the highest down, equal ones keeping their order.
    void AddGestureRecognizer(std::shared_ptr<AbstractGestureRecognizer> recognizer);
    // Logs an error for a recognizer it does not hold.
    void RemoveGestureRecognizer(const std::shared_ptr<AbstractGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<AbstractGestureRecognizer>>& recognizers() const { return recognizers_; }

    // The resolution per-event translations are given in; none: screen pixels.
    static inline std::optional<glm::vec2> designResolution;
    // Screen pixels to the design resolution, per axis.
    static glm::vec2 ScaleToDesign(glm::vec2 pixels);

    // Pixels per centimetre of the screen: dpi / 2.54, 62.99 when the screen reports no density.
    static float PixelsPerCentimetre();

    // The frame's dispatch; a second call in the same frame does nothing.
    void Dispatch();
    void Update() override { Dispatch(); }
    void OnDestroy() override;

    // Drops the package and its recognizers (tests).
    static void ResetForTests();

private:
    std::vector<std::shared_ptr<AbstractGestureRecognizer>> recognizers_;
    std::vector<std::shared_ptr<AbstractGestureRecognizer>> order_;
    std::vector<engine::Touch> touches_;
    int64_t lastFrame_ = -1;
};

}  // namespace YarvGame::Input
