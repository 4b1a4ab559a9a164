/*
 * Switches the graphics under an object to a shared overlay material and gives a bubble's canvas
 * its sorting layer and order. BubbleOverlay wakes with its bubble and applies both through
 * ApplyOverlay, again on each refresh. With AutoOrder it also registers with BubbleOrderModule
 * while enabled, and the module later calls SetOrder, which moves the canvas and tells any
 * listener.
 */
#include "ui_widgets/bubbles/BubbleOverlay.h"

#include "assets/resource/LocalResources.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "ui/root/SortingLayerController.h"

namespace YarvGame::UI {

// A failed load leaves the handle empty, so the next call tries again.
engine::Material* AddGUIOverlayShader::MatOverlay() {
    if (!m_MatOverlay)
        m_MatOverlay = engine::Handle<engine::Material>(LocalResources::Load<engine::Material>(kMaterialPath));
    return m_MatOverlay.Get();
}

void AddGUIOverlayShader::Awake() {
    if (!MatOverlay()) engine::Log::Error("!!!AddGUIOverlayShader Error: Shader(UI/Overlay) not find!!!");
}

// Only a marker on the graphic's own object counts; one on a parent does not cover its children.
bool AddGUIOverlayShader::Ignored(const engine::Component& graphic) {
    const auto* marker = graphic.sceneObject()->GetComponent<IgnoreBubbleOverlay>();
    return marker && marker->IgnoreOverley;
}

void AddGUIOverlayShader::SetOverlay() {
    engine::Material* overlay = MatOverlay();
    auto apply = [&](auto* graphic) {
        const engine::Material* own = graphic->material.Get();
        // A substring match, so any material with DefaultGray in its name is kept. A graphic
        // without a material of its own is never exempt.
        if (NoChangeGray && own && own->name().find("DefaultGray") != std::string::npos) return;
        if (Ignored(*graphic)) return;
        graphic->material = engine::Handle<engine::Material>(overlay);
    };
    engine::SceneObject* go = sceneObject();
    for (auto* text : go->GetComponentsInChildren<engine::Text>(true)) apply(text);
    for (auto* image : go->GetComponentsInChildren<engine::UiImage>(true)) apply(image);
    for (auto* raw : go->GetComponentsInChildren<engine::RawImage>(true)) apply(raw);
    // Rich text is switched by a flag instead of a material, so NoChangeGray plays no part here.
    for (auto* label : go->GetComponentsInChildren<engine::RichText>(true))
        if (!Ignored(*label)) label->overlay = true;
}

// Registering reads SortLayer, which needs this handle, so it has to be set before OnEnable
// registers the element.
void BubbleOverlay::Awake() { canvas = engine::Handle<engine::Canvas>(sceneObject()->GetComponent<engine::Canvas>()); }

void BubbleOverlay::OnEnable() {
    if (AutoOrder) BubbleOrderModule::Instance()->Register(this);
}

// AutoOrder is read again here: it must keep its value while the component is enabled, or
// registering and unregistering no longer pair up.
void BubbleOverlay::OnDisable() {
    if (AutoOrder) BubbleOrderModule::Instance()->UnRegister(this);
}

void BubbleOverlay::BubbleAwake(BubbleInfo*) {
    // Looked up again because BubbleManager::Prepare may have added the canvas after Awake ran.
    canvas = engine::Handle<engine::Canvas>(sceneObject()->GetComponent<engine::Canvas>());
    ApplyOverlay();
}

void BubbleOverlay::ApplyOverlay() {
    engine::SceneObject* go = sceneObject();
    if (auto* shader = go->GetComponent<AddGUIOverlayShader>())
        shader->SetOverlay();
    else
        go->AddComponent<AddGUIOverlayShader>();  // applies itself when it starts
    // Without the override only the materials change, and the canvas keeps its authored sorting.
    if (!IsOverrideLayer) return;
    auto* c = go->GetComponent<engine::Canvas>();
    if (!c) c = go->AddComponent<engine::Canvas>();
    canvas = engine::Handle<engine::Canvas>(c);
    c->overrideSorting = true;
    c->sortingLayerName = SortingLayerName;
    c->sortingOrder = SortingOrder;
    if (!go->GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
}

// With AddExtraOrder 10, order 2 puts the canvas at 12. _order is stored before the callback, so a
// listener that reads Order already sees the new value. A changed AddExtraOrder shows only at the
// next call.
void BubbleOverlay::SetOrder(int order) {
    const int value = order + AddExtraOrder;
    engine::Canvas* c = canvas.Get();
    if (value == _order || !c) return;
    _order = value;
    c->sortingOrder = value;
    if (AutoReorder) SortChildLayer();
    if (OnOrderChanged) OnOrderChanged();
}

// The result is also the group key, so elements without a canvas would all share group -1.
int BubbleOverlay::SortLayer() const {
    if (const engine::Canvas* c = canvas.Get()) return c->sortingLayerID();
    engine::Log::Warning("[ISortElement] 未找到canvas " + sceneObject()->name());
    return -1;
}

void BubbleOverlay::SortChildLayer() {
    // The search includes this object itself, whose own controller is skipped so that it cannot
    // touch the canvas order just set.
    for (auto* controller : sceneObject()->GetComponentsInChildren<SortingLayerController>(true))
        if (controller->sceneObject() != sceneObject()) controller->SetLayerSelf();
}

}  // namespace YarvGame::UI

// Writing Order from Lua goes through SetOrder, so with AddExtraOrder 10 a script that assigns 3
// reads back 13. Position and SortLayer have no setter.
YARV_LUA_PUBLISH(YarvGame_UI_BubbleOverlay) {
    using namespace YarvGame::UI;
    engine::LuaClass<BubbleOverlay>("BubbleOverlay")
        .Base<BubbleComponentBase>()
        .Field("IsOverrideLayer", &BubbleOverlay::IsOverrideLayer)
        .Field("SortingLayerName", &BubbleOverlay::SortingLayerName)
        .Field("SortingOrder", &BubbleOverlay::SortingOrder)
        .Field("AutoOrder", &BubbleOverlay::AutoOrder)
        .Field("OnOrderChanged", &BubbleOverlay::OnOrderChanged)
        .Field("AddExtraOrder", &BubbleOverlay::AddExtraOrder)
        .Property("Position", [](const BubbleOverlay& b) { return b.Position(); })
        .Property(
            "Order", [](const BubbleOverlay& b) { return b.Order(); }, [](BubbleOverlay& b, int v) { b.SetOrder(v); })
        .Property("SortLayer", [](const BubbleOverlay& b) { return b.SortLayer(); })
        .Method("SortChildLayer", &BubbleOverlay::SortChildLayer)
        .Method("BubbleRefresh", [](BubbleOverlay& b, BubbleInfo* info) { b.BubbleRefresh(info); });
    // Reading MatOverlay from Lua can trigger the load, as it calls the same getter.
    engine::LuaClass<AddGUIOverlayShader>("AddGUIOverlayShader")
        .Base<engine::Component>()
        .Method("SetOverlay", &AddGUIOverlayShader::SetOverlay)
        .StaticProperty("MatOverlay", &AddGUIOverlayShader::MatOverlay)
        .Field("NoChangeGray", &AddGUIOverlayShader::NoChangeGray);
}
