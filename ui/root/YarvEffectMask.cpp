/*
 * Runs a clipping pass, DoClip, that gives the area's mask image and the particles below it the
 * same stencil value, then reapplies the rectangle to graphics under the subscribed sorting
 * controllers. OnEnable, a changed transform, panel sorting events and Refresh start the full
 * pass; controller callbacks, new text sub-meshes and reparented shadows clip just what changed.
 * Stencil values come from one static table keyed by canvas id, so all masks on a canvas share a
 * slot. Each pass ends in CheckParticles, which adds or removes the controllers' canvases. The
 * particle, graphic and controller lists are shared scratch, refilled by several methods.
 */
#include "ui/root/YarvEffectMask.h"

#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Text.h"

namespace YarvGame {

namespace {

// Controllers of these two types are left out of rectangle clipping by RectClip and
// SetImageClipByGO.
bool IsEffectType(SortingLayerController::LayerSettingType t) {
    return t == SortingLayerController::LayerSettingType::Effect ||
           t == SortingLayerController::LayerSettingType::InheritEffect;
}

// Looks at the first material only, so further materials on the same renderer keep their stencil
// settings. Null when there is no renderer or its list is empty.
engine::Material* ParticleMaterial(engine::ParticleSystem& ps) {
    auto* renderer = ps.sceneObject()->GetComponent<engine::ParticleSystemRenderer>();
    if (!renderer) return nullptr;
    const auto& own = renderer->materials();
    return own.empty() ? nullptr : own.front().Get();
}

}  // namespace

std::unordered_map<int32_t, int32_t>& YarvEffectMask::cacheCounters() {
    // Allocated once and never freed, so the reset callback's captured pointer stays valid. The
    // reset clears table and counter together; clearing one alone would let slots repeat or run on
    // from a stale count.
    static auto* table = [] {
        auto* t = new std::unordered_map<int32_t, int32_t>();
        engine::World::RegisterReset("YarvEffectMask", [t] {
            t->clear();
            cacheStencilCounter = 0;
        });
        return t;
    }();
    return *table;
}

int32_t YarvEffectMask::StencilValueOf(const engine::Canvas* canvas, int32_t stencilOffset) {
    if (!canvas) return 0;
    auto& table = cacheCounters();
    const int32_t id = canvas->GetInstanceID();
    // A known canvas keeps its slot, and the offset is added afresh on each call. Slot 3 with
    // offset 1 gives 2 * (3 + 1) = 8.
    if (auto it = table.find(id); it != table.end()) return 2 * (it->second + stencilOffset);
    int32_t slot = ++cacheStencilCounter;
    // With offset 0, slot 127 gives 254 and still fits; slot 128 would give 256, so the table is
    // emptied and this canvas takes slot 1, value 2. Canvases seen earlier get new slots the next
    // time they are looked up.
    if (2 * (slot + stencilOffset) >= 256) {
        cacheStencilCounter = 1;
        table.clear();
        slot = 1;
    }
    table[id] = slot;
    return 2 * (slot + stencilOffset);
}

void YarvEffectMask::SetMatStencilValueByCanvas(engine::Material* mat, const engine::Canvas* maskCanvas,
                                                int32_t stencilOffset) {
    const int32_t value = StencilValueOf(maskCanvas, stencilOffset);
    if (mat) mat->SetFloat(kStencilProperty, float(value));
}

void YarvEffectMask::ClearMatStencilValueByGo(engine::SceneObject* go) {
    if (!go) return;
    for (engine::ParticleSystem* ps : go->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        if (engine::Material* mat = ParticleMaterial(*ps)) {
            // Comparison and value are reset together; with "always" the particle no longer
            // depends on what a mask image wrote.
            mat->SetFloat(kStencilCompProperty, kCompareAlways);
            mat->SetFloat(kStencilProperty, 0.0f);
        }
    }
}

void YarvEffectMask::Awake() {
    // The callbacks hold a handle instead of a raw pointer, so a call arriving after this
    // component is gone finds null and does nothing.
    engine::Handle<YarvEffectMask> self(this);
    panelListener_ =
        LuaFramework::LuaBehaviour::SortingLayerListener([self](engine::SceneObject* panel, const std::string&, int) {
            if (YarvEffectMask* m = self.Get()) m->OnPanelSorting(panel);
        });
    LuaFramework::LuaBehaviour::AddSortingLayerChangedListener(panelListener_);
    // This listener and the panel one stay registered from Awake to OnDestroy, across disabling.
    // The event is static and reports every shadow, hence the test that it lies under this object.
    shadowListener_ = engine::DropShadow::ParentChanged().AddListener([self](engine::SceneObject* shadow) {
        YarvEffectMask* m = self.Get();
        if (!m || !shadow || !shadow->transform()->IsChildOf(m->transform())) return;
        m->ClipGraphic(shadow->GetComponent<engine::Graphic>());
    });
}

void YarvEffectMask::OnPanelSorting(engine::SceneObject* panel) {
    if (!enabled() || !sceneObject()->activeInHierarchy()) return;
    // A null panel counts as a change for everyone; otherwise only a panel that is this object or
    // one of its ancestors matters.
    if (panel && !transform()->IsChildOf(panel->transform())) return;
    DoClip();
}

void YarvEffectMask::OnEnable() {
    // Starts from an empty map, so controllers that left the hierarchy while this was disabled are
    // not kept. Subscribing comes before DoClip because the pass walks that map.
    Unsubscribe();
    sceneObject()->GetComponentsInChildren(ctrls_, true);
    for (SortingLayerController* c : ctrls_) Subscribe(c);
    DoClip();
    engine::Handle<YarvEffectMask> self(this);
    subMeshListener_ = engine::RichText::SubMeshChanged().AddListener([self](engine::RichTextSubMesh* sub) {
        YarvEffectMask* m = self.Get();
        if (m && sub && sub->transform()->IsChildOf(m->transform())) m->ClipGraphic(sub);
    });
}

void YarvEffectMask::OnDisable() {
    // Stops the triggers but undoes nothing: rectangles and stencil values already applied stay as
    // they are.
    Unsubscribe();
    if (subMeshListener_) engine::RichText::SubMeshChanged().RemoveListener(subMeshListener_);
    subMeshListener_ = 0;
}

void YarvEffectMask::OnDestroy() {
    LuaFramework::LuaBehaviour::RemoveSortingLayerChangedListener(panelListener_);
    engine::DropShadow::ParentChanged().RemoveListener(shadowListener_);
    // The copy is held by raw pointer and belongs to this component, so it has to be destroyed
    // explicitly.
    if (maskCopy_) engine::Material::DestroyCopy(maskCopy_);
    maskCopy_ = nullptr;
}

void YarvEffectMask::Update() {
    if (transform()->hasChanged()) DoClip();
}

void YarvEffectMask::Unsubscribe() {
    for (auto& [id, handle] : sortingLayerCtrls) {
        if (SortingLayerController* c = handle.Get()) {
            // Each callback is a single slot, not a listener list, so emptying it is the whole of
            // unsubscribing.
            c->onCanvasLayerChanged = nullptr;
            c->onSortingLayerDestroyed = nullptr;
        }
    }
    sortingLayerCtrls.clear();
}

void YarvEffectMask::Subscribe(SortingLayerController* c) {
    engine::Handle<YarvEffectMask> self(this);
    // Keyed by instance id, so subscribing the same controller twice replaces its entry instead of
    // adding another.
    sortingLayerCtrls[c->GetInstanceID()] = engine::Handle<SortingLayerController>(c);
    c->onCanvasLayerChanged = [self](SortingLayerController* changed) {
        if (YarvEffectMask* m = self.Get()) m->RectClip(changed);
    };
    c->onSortingLayerDestroyed = [self](int32_t id) {
        if (YarvEffectMask* m = self.Get()) m->sortingLayerCtrls.erase(id);
    };
}

void YarvEffectMask::DoClip() {
    engine::Transform* parent = transform()->parent();
    if (!parent) return;
    if (!rectMask2D.Get()) {
        auto* found = sceneObject()->GetComponent<engine::RectMask2D>();
        if (!found) found = sceneObject()->AddComponent<engine::RectMask2D>();
        rectMask2D = engine::Handle<engine::RectMask2D>(found);
    }
    // Cleared after the parent check: an object without a parent keeps the flag, and Update tries
    // again until it has one.
    transform()->SetHasChanged(false);
    hasSetMaskMat = false;
    // The search starts at the parent, so a canvas on this very object is not taken as the mask's
    // canvas.
    maskCanvas_ = engine::Handle<engine::Canvas>(parent->sceneObject()->GetComponentInParent<engine::Canvas>());

    if (rectMask2D.Get() && maskCanvas_.Get()) {
        if (!maskMat.Get())
            maskMat = engine::Handle<engine::Material>(LocalResources::Load<engine::Material>(kMaskMaterialPath));
        auto* image = sceneObject()->GetComponent<engine::UiImage>();
        if (!image) {
            image = sceneObject()->AddComponent<engine::UiImage>();
            // The image exists to write the stencil; it must not catch touches meant for the
            // content.
            image->raycastTarget = false;
        }
        // One copy for the component's life; each pass only sets its stencil value.
        if (!maskCopy_ && maskMat.Get()) maskCopy_ = engine::Material::Instantiate(*maskMat.Get());
        if (maskCopy_) {
            if (image->material.Get() != maskCopy_) image->material = engine::Handle<engine::Material>(maskCopy_);
            SetMatStencilValueByCanvas(maskCopy_, maskCanvas_.Get(), effectStencilOffset);
        }
        hasSetMaskMat = true;
    }
    for (auto& [id, handle] : sortingLayerCtrls)
        if (SortingLayerController* c = handle.Get()) RectClip(c);
    // Comes last because it needs maskCanvas_ from above to give the particles the image's value.
    SetParticleClipByGO(sceneObject());
}

void YarvEffectMask::ClipGraphic(engine::Graphic* graphic) {
    engine::RectMask2D* mask = rectMask2D.Get();
    if (!graphic || !mask || !graphic->maskable) return;
    // The rectangle is handed over as it is now, so it must be applied again when the mask moves;
    // Update does this through DoClip.
    if (engine::CanvasRenderer* r = graphic->canvasRenderer()) r->EnableRectClipping(mask->canvasRect());
}

void YarvEffectMask::RectClip(SortingLayerController* ctrl) {
    if (!ctrl || IsEffectType(ctrl->layerSettingType) || !rectMask2D.Get()) return;
    ctrl->sceneObject()->GetComponentsInChildren(graphics_, true);
    for (engine::Graphic* g : graphics_) ClipGraphic(g);
}

void YarvEffectMask::SetParticleClipByGO(engine::SceneObject* go) {
    if (!go) return;
    go->GetComponentsInChildren(particles_, true);
    // Without a rectangle mask the particles draw everywhere instead of being tested against a
    // stencil value.
    const float comp = rectMask2D.Get() ? kCompareEqual : kCompareAlways;
    for (engine::ParticleSystem* ps : particles_) {
        if (engine::Material* mat = ParticleMaterial(*ps)) {
            mat->SetFloat(kStencilCompProperty, comp);
            SetMatStencilValueByCanvas(mat, maskCanvas_.Get(), effectStencilOffset);
        }
    }
    CheckParticles(go);
}

void YarvEffectMask::CheckParticles(engine::SceneObject* go) {
    bool present = false;
    if (go) {
        // Inactive particles do not count here. The given object is asked first, as it may lie
        // outside this hierarchy; if it has none, this component's own children decide.
        go->GetComponentsInChildren(particles_, false);
        present = !particles_.empty();
    }
    if (!present) {
        sceneObject()->GetComponentsInChildren(particles_, false);
        present = !particles_.empty();
    }
    // Inactive controllers are included, so their canvases are already right when they are shown.
    sceneObject()->GetComponentsInChildren(ctrls_, true);
    for (SortingLayerController* c : ctrls_) {
        if (present)
            c->AddCanvas();
        else
            c->RemoveCanvas();
    }
}

void YarvEffectMask::SetImageClipByGO(engine::SceneObject* go) {
    if (!go) return;
    go->GetComponentsInChildren(ctrls_, true);
    for (SortingLayerController* c : ctrls_) {
        if (IsEffectType(c->layerSettingType)) continue;
        // Controllers without hasAutoSetting are not clipped now but are still subscribed, so
        // their next layer change clips them.
        if (c->hasAutoSetting) RectClip(c);
        Subscribe(c);
    }
    // Must follow the loop, since it refills ctrls_, the list being walked.
    CheckParticles(nullptr);
}

}  // namespace YarvGame

YARV_LUA_PUBLISH(YarvGame_YarvEffectMask) {
    using YarvGame::YarvEffectMask;
    engine::LuaClass<YarvEffectMask>("YarvEffectMask")
        .Base<engine::Component>()
        .Field("effectStencilOffset", &YarvEffectMask::effectStencilOffset)
        .Property(
            "rectMask2D", [](YarvEffectMask& m) { return m.rectMask2D.Get(); },
            [](YarvEffectMask& m, engine::RectMask2D* mask) {
                // Stores the mask without clipping anything; the new one is used from the next
                // pass, for example after Refresh.
                m.rectMask2D = engine::Handle<engine::RectMask2D>(mask);
            })
        .Property("maskMaterialCopy", [](YarvEffectMask& m) { return m.maskMaterialCopy(); })
        .Static("SetMatStencilValueByCanvas", &YarvEffectMask::SetMatStencilValueByCanvas)
        .Static("ClearMatStencilValueByGo", &YarvEffectMask::ClearMatStencilValueByGo)
        .Method("Refresh", &YarvEffectMask::Refresh)
        .Method("SetImageClipByGO", &YarvEffectMask::SetImageClipByGO)
        .Method("SetParticleClipByGO", &YarvEffectMask::SetParticleClipByGO);
}
