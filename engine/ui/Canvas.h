#pragma once
// Canvases, the scaler that sizes a root canvas from the screen, the event system and the graphic
// raycaster.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Camera.h"

namespace engine {

class Graphic;

// Vertex channels beyond position, colour and the first texture coordinates that a canvas hands to
// shaders; a flag set.
enum class AdditionalCanvasShaderChannels : int32_t {
    None = 0,
    TexCoord1 = 1,
    TexCoord2 = 2,
    TexCoord3 = 4,
    Normal = 8,
    Tangent = 16,
};

class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<Camera> worldCamera;
    float planeDistance = 100.0f;
    bool overrideSorting = false;
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";
    // The sorting layer by its registry id (engine/layers/SortingLayer.h); an unknown name reads as
    // "Default", and setting an id the registry lacks names "Default".
    int sortingLayerID() const;
    void SetSortingLayerID(int id);
    AdditionalCanvasShaderChannels additionalShaderChannels = AdditionalCanvasShaderChannels::None;
    bool PassesShaderChannel(AdditionalCanvasShaderChannels channel) const {
        return (int32_t(additionalShaderChannels) & int32_t(channel)) != 0;
    }
    // Canvas units to screen pixels; set by the canvas scaler of a root canvas.
    float scaleFactor = 1.0f;

    // No canvas above it.
    bool isRootCanvas() const;
    // The top-most canvas of its chain (itself for a root).
    Canvas* rootCanvas() const;
    // The order it is drawn and hit in: its own sorting order when it is a root or overrides sorting,
    // else that of the canvas it sits in.
    int renderOrder() const;
    // Places a screen-space root canvas on the screen: its rectangle covers the screen in canvas units,
    // and with a camera it stands at the plane distance in front of it, scaled to fill its view.
    void PlaceOnScreen();

    void Awake() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Canvas>(*this); }
    void RemapReferences(const ObjectRemap& remap) override { worldCamera = remap(worldCamera); }
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{800.0f, 600.0f};
    // 0 matches the width, 1 the height; between, the log2 ratios are blended.
    float matchWidthOrHeight = 0.0f;
    float referencePixelsPerUnit = 100.0f;

    // The scale factor the rule gives for a screen size.
    float ScaleFactorFor(glm::vec2 screen) const;
    // Sizes the canvas on its object from the current screen; nothing moves when nothing changed.
    void Handle();

    void Update() override { Handle(); }
    void OnEnable() override { Handle(); }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasScaler>(*this); }
};

class GraphicRaycaster : public Component {
public:
    // The raycast-target graphics of its canvas under a screen point, the top-most (last drawn) first.
    std::vector<Graphic*> Raycast(glm::vec2 screenPoint) const;
    // The same into a list the caller keeps (cleared first).
    void Raycast(glm::vec2 screenPoint, std::vector<Graphic*>& hits) const;
    // The enabled raycasters, in the order they were enabled.
    static const std::vector<Handle<GraphicRaycaster>>& enabledRaycasters();

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GraphicRaycaster>(*this); }

private:
    mutable std::vector<Graphic*> graphics_;
};

// One hit of a raycast over all raycasters: the object hit and the raycaster that found it.
struct RaycastResult {
    Handle<SceneObject> gameObject;
    Handle<GraphicRaycaster> module;
    // The screen point the ray was cast from.
    glm::vec2 screenPosition{0.0f};
};

class EventSystem : public Component {
public:
    // Pixels a pointer travels before a press becomes a drag.
    int pixelDragThreshold = 10;

    // The last enabled event system; nullptr when none is enabled.
    static EventSystem* current();

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(SceneObject* object) { selected_ = Handle<SceneObject>(object); }

    // The hits of every enabled raycaster at a screen point, nearest first: raycasters whose canvas has a
    // higher render order first, then each raycaster's own order. `results` is cleared first.
    void RaycastAll(glm::vec2 screenPoint, std::vector<RaycastResult>& results) const;
    // Whether a pointer lies over an object of the event system: a finger by its id (its position in
    // this frame's touches), or the mouse for a negative id.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<EventSystem>(*this); }

private:
    Handle<SceneObject> selected_;
    mutable std::vector<RaycastResult> scratch_;
    mutable std::vector<Graphic*> hits_;
};

}  // namespace engine
