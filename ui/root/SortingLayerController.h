#pragma once
// Keeps content inside a panel sorted relative to the panel: normal content gets an override-sorting
// canvas of its own at the panel's order plus an offset; effects have the sorting of every particle and
// trail renderer under them set instead. The controller applies itself once it sits under one of the
// interface roots (the UI canvas object, or the 3D GUI root of the bubbles), and again whenever the
// scripts move its panel in the stack. Two small components set fixed sortings on renderers.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/wiring/Slot.h"
#include "host/views/LuaBehaviour.h"

namespace YarvGame {

// The interface roots that lie above the interface root's folder.
struct GuiRoots {
    // The 3D GUI root under which every bubble lives; filled with the bubble manager's root.
    static inline engine::Slot<engine::Transform*()> ThreeDGuiRoot{"GuiRoots.ThreeDGuiRoot", "yarv_ui_widgets_install"};
};

class SortingLayerController : public engine::Component {
public:
    enum class LayerSettingType { Normal = 0, Effect = 1, InheritNormal = 2, InheritEffect = 3 };
    // The sorting of the panel canvas that was found.
    struct LayerUtils {
        std::string layerName;
        int layerOrder = 0;
        int layerId = 0;
    };
    using OnCanvasLayerChanged = std::function<void(SortingLayerController*)>;
    using OnSortingLayerDestroyed = std::function<void(int instanceId)>;

    SortingLayerController() = default;
    // Copies carry the authored settings, not the applied state, the caches or the subscription.
    SortingLayerController(const SortingLayerController& other);

    OnCanvasLayerChanged onCanvasLayerChanged;
    OnSortingLayerDestroyed onSortingLayerDestroyed;
    LayerSettingType layerSettingType = LayerSettingType::Normal;
    bool autoSetting = true;
    bool hasAutoSetting = false;
    int orderOpValue = 0;
    bool hasRemoveCanvas = false;
    bool hasCallRemoveCanvas = false;

    // Every particle system and trail renderer under the object, inactive ones included; gathered on
    // first use and kept until SetLayerSelf.
    const std::vector<engine::Handle<engine::ParticleSystem>>& Particles();
    const std::vector<engine::Handle<engine::TrailRenderer>>& Trails();

    // Applies the panel's sorting now; false when no panel canvas was found.
    bool SetLayer();
    // Picks up effects added under the object since, then applies.
    void SetLayerSelf();
    void RemoveCanvas();
    void AddCanvas();
    // The canvas whose sorting the controller follows; false (and a warning) when there is none.
    bool GetPanelLayer(LayerUtils& out) const;
    static bool CheckCanvasValid(const engine::Canvas& canvas);

    void Awake() override;
    void OnEnable() override;
    void Update() override { AutoSetLayer(); }
    void OnDisable() override { hasAutoSetting = false; }
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<SortingLayerController>(*this);
    }

private:
    void AutoSetLayer();
    void GatherEffects();
    void OnPanelSortingLayerChanged(engine::SceneObject* panel);

    std::vector<engine::Handle<engine::ParticleSystem>> particles_;
    std::vector<engine::Handle<engine::TrailRenderer>> trails_;
    bool effectsGathered_ = false;
    LuaFramework::LuaBehaviour::SortingLayerListener listener_;
};

// Gives every active mesh renderer on its object and below one sorting layer and order when created.
class RenderLayerSetting : public engine::Component {
public:
    // The authored default is misspelt; it resolves to "Default".
    std::string SortingLayer = "Defalut";
    int OrderInLayer = 0;

    void Awake() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<RenderLayerSetting>(*this); }
};

// Sets the sorting of the renderer on its object when it starts.
class UISetRendererLayerHelper : public engine::Component {
public:
    std::string sortLayer = "TopLayer";
    int order = 4;
    bool isAutoSetting = true;

    void SetRenderer(std::string_view layerName, int sortingOrder);

    void Start() override;
    void OnDestroy() override { render_ = nullptr; }
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<UISetRendererLayerHelper>(*this);
        copy->render_ = nullptr;
        return copy;
    }

private:
    engine::Handle<engine::Renderer> render_;
    bool looked_ = false;
};

void RegisterSortingLayerComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame
