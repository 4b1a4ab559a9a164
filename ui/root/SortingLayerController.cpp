/*
 * Finds the canvas a controller should follow by walking up its parents, then writes that layer
 * and an offset order to a canvas on the object or to the effect renderers below it. OnEnable,
 * Update and the panel listener all go through AutoSetLayer, which applies the sorting once and
 * then rests until hasAutoSetting is cleared, for instance by disabling or a panel move.
 * SetLayerSelf bypasses that gate. A RemoveCanvas call that comes too early is remembered and
 * carried out after the next successful pass. The two renderer helpers stand apart from this flow.
 */
#include "ui/root/SortingLayerController.h"

#include "engine/assets/FieldSetters.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/layers/SortingLayer.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/script/LuaClass.h"
#include "ui/root/UIManager.h"

namespace YarvGame {

namespace {

engine::Transform* TopMost(engine::Transform* t) {
    while (t->parent()) t = t->parent();
    return t;
}

std::string PathFromTop(const engine::Transform* t) {
    std::string path = t->sceneObject()->name();
    for (const engine::Transform* p = t->parent(); p; p = p->parent()) path = p->sceneObject()->name() + "/" + path;
    return path;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IsInherit(SortingLayerController::LayerSettingType type) {
    return type == SortingLayerController::LayerSettingType::InheritNormal ||
           type == SortingLayerController::LayerSettingType::InheritEffect;
}

bool IsEffect(SortingLayerController::LayerSettingType type) {
    return type == SortingLayerController::LayerSettingType::Effect ||
           type == SortingLayerController::LayerSettingType::InheritEffect;
}

}  // namespace

SortingLayerController::SortingLayerController(const SortingLayerController& other)
    : engine::Component(other),
      layerSettingType(other.layerSettingType),
      autoSetting(other.autoSetting),
      orderOpValue(other.orderOpValue) {}

void SortingLayerController::Awake() {
    // The listener holds a handle, so that a panel event raised over a snapshot that still lists a
    // destroyed controller does nothing.
    engine::Handle<SortingLayerController> self(this);
    listener_ =
        LuaFramework::LuaBehaviour::SortingLayerListener([self](engine::SceneObject* panel, const std::string&, int) {
            if (SortingLayerController* c = self.Get()) c->OnPanelSortingLayerChanged(panel);
        });
    LuaFramework::LuaBehaviour::AddSortingLayerChangedListener(listener_);
}

void SortingLayerController::OnEnable() { AutoSetLayer(); }

void SortingLayerController::OnDestroy() {
    LuaFramework::LuaBehaviour::RemoveSortingLayerChangedListener(listener_);
    if (onSortingLayerDestroyed) onSortingLayerDestroyed(GetInstanceID());
}

// The walk starts at the parent, so a controller reacts to panels above it and not to its own
// object. An inactive controller just has its flag cleared, and OnEnable applies the new sorting
// later.
void SortingLayerController::OnPanelSortingLayerChanged(engine::SceneObject* panel) {
    if (!panel) return;
    bool below = false;
    for (engine::Transform* t = transform()->parent(); t && !below; t = t->parent()) below = t->sceneObject() == panel;
    if (!below) return;
    hasAutoSetting = false;
    if (sceneObject()->activeInHierarchy()) AutoSetLayer();
}

// Tells which canvases count as a panel for the types that do not inherit. One that carries its
// own controller is refused, since its sorting is itself derived. Outside the UI layer any other
// canvas passes. On the UI layer the name must end in "Panel" and the sorting must differ from the
// default: "BagPanel" on the default layer at order 0 is refused, at order 10 it passes.
bool SortingLayerController::CheckCanvasValid(const engine::Canvas& canvas) {
    const engine::SceneObject* object = canvas.sceneObject();
    if (object->GetComponent<SortingLayerController>()) return false;
    if (object->layer() != engine::LayerMask::NameToLayer("UI")) return true;
    if (!EndsWith(object->name(), "Panel")) return false;
    return !(canvas.sortingLayerID() == engine::SortingLayer::kDefaultId && canvas.sortingOrder == 0);
}

bool SortingLayerController::GetPanelLayer(LayerUtils& out) const {
    const bool inherit = IsInherit(layerSettingType);
    engine::Canvas* found = nullptr;
    engine::Transform* top = nullptr;
    // Inherit types take the nearest canvas above, whatever it is; the others climb to the first
    // valid one.
    for (engine::Transform* t = transform()->parent(); t && !found; t = t->parent()) {
        top = t;
        if (auto* canvas = t->sceneObject()->GetComponent<engine::Canvas>())
            if (inherit || CheckCanvasValid(*canvas)) found = canvas;
    }
    // With no match, top is the topmost ancestor, and its canvas is used without the validity
    // check.
    if (!found && top) found = top->sceneObject()->GetComponent<engine::Canvas>();
    if (!found) {
        engine::Log::Warning(PathFromTop(transform()) + "父节点未获取到Canvas组件！！！");
        return false;
    }
    out.layerName = found->sortingLayerName;
    out.layerId = found->sortingLayerID();
    out.layerOrder = found->sortingOrder;
    return true;
}

// Handles are stored rather than pointers, so effects destroyed after the gathering read as null
// when the sorting is applied.
void SortingLayerController::GatherEffects() {
    if (effectsGathered_) return;
    particles_.clear();
    trails_.clear();
    for (auto* ps : sceneObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) particles_.emplace_back(ps);
    for (auto* trail : sceneObject()->GetComponentsInChildren<engine::TrailRenderer>(true)) trails_.emplace_back(trail);
    effectsGathered_ = true;
}

const std::vector<engine::Handle<engine::ParticleSystem>>& SortingLayerController::Particles() {
    GatherEffects();
    return particles_;
}

const std::vector<engine::Handle<engine::TrailRenderer>>& SortingLayerController::Trails() {
    GatherEffects();
    return trails_;
}

bool SortingLayerController::SetLayer() {
    LayerUtils panel;
    if (!GetPanelLayer(panel)) return false;
    const int type = int(layerSettingType);
    // A number outside the four types changes nothing but still reports success, so AutoSetLayer
    // does not retry it each frame.
    if (type < 0 || type > 3) return true;
    // A panel at order 100 with orderOpValue 5 puts the content at 105; a negative offset puts it
    // behind the panel.
    const int order = panel.layerOrder + orderOpValue;
    if (!IsEffect(layerSettingType)) {
        auto* canvas = sceneObject()->GetComponent<engine::Canvas>();
        if (!canvas) canvas = sceneObject()->AddComponent<engine::Canvas>();
        // Without the override a nested canvas would sort with its parent and ignore the layer and
        // order set below.
        canvas->overrideSorting = true;
        if (canvas->sortingLayerID() != panel.layerId || canvas->sortingOrder != order) {
            canvas->SetSortingLayerID(panel.layerId);
            canvas->sortingOrder = order;
            if (!sceneObject()->GetComponent<engine::GraphicRaycaster>())
                sceneObject()->AddComponent<engine::GraphicRaycaster>();
        }
    } else {
        GatherEffects();
        auto apply = [&](engine::Renderer* r) {
            if (!r) return;
            r->SetSortingLayerID(panel.layerId);
            r->sortingOrder = order;
        };
        for (auto& ps : particles_)
            if (ps) apply(ps->sceneObject()->GetComponent<engine::ParticleSystemRenderer>());
        for (auto& trail : trails_) apply(trail.Get());
    }
    if (onCanvasLayerChanged) onCanvasLayerChanged(this);
    return true;
}

void SortingLayerController::SetLayerSelf() {
    effectsGathered_ = false;
    SetLayer();
}

// Update calls this each frame, so an object that is parented under a root later is picked up
// without an explicit call.
void SortingLayerController::AutoSetLayer() {
    if (!autoSetting || hasAutoSetting) return;
    if (!transform()->parent()) return;
    engine::SceneObject* top = TopMost(transform())->sceneObject();
    const int layer = top->layer();
    const bool onUiRoot = layer == engine::LayerMask::NameToLayer("UI") && top == UIManager::UICanvasObj();
    engine::Transform* bubbleRoot = GuiRoots::ThreeDGuiRoot ? GuiRoots::ThreeDGuiRoot() : nullptr;
    const bool onBubbleRoot =
        layer == engine::LayerMask::NameToLayer("3DUI") && bubbleRoot && top == bubbleRoot->sceneObject();
    // Objects in the world or parked in pools wait until they are placed under a root.
    if (!onUiRoot && !onBubbleRoot) return;
    // Without a panel canvas the flag stays clear and the next frame tries again.
    if (!SetLayer()) return;
    hasAutoSetting = true;
    // hasAutoSetting must already be true here, or RemoveCanvas would only queue itself again.
    if (hasCallRemoveCanvas) {
        hasCallRemoveCanvas = false;
        RemoveCanvas();
    }
}

// Strips the canvas and raycaster from a normal object. Before the automatic pass has run, that
// pass would still add a canvas afterwards, so the request is stored instead. hasAutoSetting stays
// true after the removal, which keeps Update from adding the canvas back.
void SortingLayerController::RemoveCanvas() {
    if (IsEffect(layerSettingType) || !autoSetting) return;
    if (!hasAutoSetting) {
        hasCallRemoveCanvas = true;
        return;
    }
    auto* canvas = sceneObject()->GetComponent<engine::Canvas>();
    if (!canvas) return;
    // The raycaster works on the canvas, so it goes first.
    if (auto* raycaster = sceneObject()->GetComponent<engine::GraphicRaycaster>()) engine::DestroyImmediate(raycaster);
    engine::DestroyImmediate(canvas);
    hasRemoveCanvas = true;
}

// Creates nothing itself: it reopens the automatic pass, and the next Update adds the canvas again
// through SetLayer.
void SortingLayerController::AddCanvas() {
    if (autoSetting && hasRemoveCanvas) hasAutoSetting = false;
}

void RenderLayerSetting::Awake() {
    for (auto* r : sceneObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
        if (!r->enabled()) continue;
        r->SetSortingLayerName(SortingLayer);
        r->sortingOrder = OrderInLayer;
    }
}

void UISetRendererLayerHelper::Start() {
    if (isAutoSetting) SetRenderer(sortLayer, order);
}

// The renderer is looked up on the first call and the outcome is kept, even when there was none.
// Without one the call does nothing.
void UISetRendererLayerHelper::SetRenderer(std::string_view layerName, int sortingOrder) {
    if (!looked_) {
        render_ = engine::Handle<engine::Renderer>(sceneObject()->GetComponent<engine::Renderer>());
        looked_ = true;
    }
    engine::Renderer* r = render_.Get();
    if (!r) return;
    r->SetSortingLayerName(layerName);
    r->sortingOrder = sortingOrder;
}

// The string keys are the names under which templates hold these fields, so renaming one here cuts
// off templates saved with it. Runtime flags such as hasAutoSetting are not listed.
void RegisterSortingLayerComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    auto& controller = Add<SortingLayerController>(r, "SortingLayerController").fields;
    controller["layerSettingType"] = engine::fields::Member(&SortingLayerController::layerSettingType);
    controller["autoSetting"] = engine::fields::Member(&SortingLayerController::autoSetting);
    controller["orderOpValue"] = engine::fields::Member(&SortingLayerController::orderOpValue);
    auto& setting = Add<RenderLayerSetting>(r, "RenderLayerSetting").fields;
    setting["SortingLayer"] = engine::fields::Member(&RenderLayerSetting::SortingLayer);
    setting["OrderInLayer"] = engine::fields::Member(&RenderLayerSetting::OrderInLayer);
    auto& helper = Add<UISetRendererLayerHelper>(r, "UISetRendererLayerHelper").fields;
    helper["sortLayer"] = engine::fields::Member(&UISetRendererLayerHelper::sortLayer);
    helper["order"] = engine::fields::Member(&UISetRendererLayerHelper::order);
    helper["isAutoSetting"] = engine::fields::Member(&UISetRendererLayerHelper::isAutoSetting);
}

}  // namespace YarvGame

namespace {
// An empty tag that gives the script class of the callback a C++ type to bind to.
struct OnCanvasLayerChangedType {};
}  // namespace

YARV_LUA_PUBLISH(YarvGame_SortingLayerController) {
    using YarvGame::SortingLayerController;
    // Scripts make the callback from a function: `SortingLayerController.OnCanvasLayerChanged.New(f)`.
    engine::LuaClass<OnCanvasLayerChangedType>("SortingLayerController.OnCanvasLayerChanged")
        .Static("New", [](SortingLayerController::OnCanvasLayerChanged fn) { return fn; });
    engine::LuaClass<SortingLayerController>("SortingLayerController")
        .Base<engine::Component>()
        .Method("SetLayerSelf", &SortingLayerController::SetLayerSelf)
        .Method("RemoveCanvas", &SortingLayerController::RemoveCanvas)
        .Method("AddCanvas", &SortingLayerController::AddCanvas)
        .Field("onCanvasLayerChanged", &SortingLayerController::onCanvasLayerChanged)
        .Field("hasAutoSetting", &SortingLayerController::hasAutoSetting);
}
