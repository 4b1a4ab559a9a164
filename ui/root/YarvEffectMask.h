#pragma once
// Clips what escapes an area's rectangle mask: particles are not interface graphics, and nested sorting
// canvases leave their parent's rectangle clip. The area's mask image writes a stencil value unique to its
// canvas, the particles under it draw only where that value is, and the graphics of nested sorting canvases
// get the area's rectangle again. Nested canvases are kept only while particles are present.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "host/views/LuaBehaviour.h"
#include "ui/root/SortingLayerController.h"

namespace YarvGame {

class YarvEffectMask : public engine::Component {
public:
    static constexpr const char* kMaskMaterialPath = "Material/UI_PSMask";
    static constexpr const char* kStencilProperty = "_Stencil";
    static constexpr const char* kStencilCompProperty = "_StencilComp";
    // Stencil comparisons in the engine's numbering.
    static constexpr float kCompareEqual = 3.0f;
    static constexpr float kCompareAlways = 8.0f;

    engine::Handle<engine::RectMask2D> rectMask2D;
    int32_t effectStencilOffset = 0;

    YarvEffectMask() = default;
    // A copy keeps the authored settings; its mask material and subscriptions are its own.
    YarvEffectMask(const YarvEffectMask& other)
        : engine::Component(other), rectMask2D(other.rectMask2D), effectStencilOffset(other.effectStencilOffset) {}
    YarvEffectMask& operator=(const YarvEffectMask&) = delete;

    // Sets "_Stencil" on the material to the canvas's value: twice its slot plus the offset (0 without a
    // canvas). Canvases get slots in the order they are first seen; the table starts over when a value would
    // leave the stencil's eight bits.
    static void SetMatStencilValueByCanvas(engine::Material* mat, const engine::Canvas* maskCanvas,
                                           int32_t stencilOffset);
    static int32_t StencilValueOf(const engine::Canvas* canvas, int32_t stencilOffset);
    // Every particle under the object draws unmasked again.
    static void ClearMatStencilValueByGo(engine::SceneObject* go);

    void Refresh() { DoClip(); }
    void SetImageClipByGO(engine::SceneObject* go);
    void SetParticleClipByGO(engine::SceneObject* go);

    engine::Canvas* maskCanvas() const { return maskCanvas_.Get(); }
    // The mask image's material, made once from the built-in one and kept for the component's life.
    engine::Material* maskMaterialCopy() const { return maskCopy_; }
    size_t controllerCount() const { return sortingLayerCtrls.size(); }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<YarvEffectMask>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { rectMask2D = remap(rectMask2D); }

private:
    void DoClip();
    void RectClip(SortingLayerController* ctrl);
    void ClipGraphic(engine::Graphic* graphic);
    void CheckParticles(engine::SceneObject* go);
    void Subscribe(SortingLayerController* ctrl);
    void Unsubscribe();
    void OnPanelSorting(engine::SceneObject* panel);

    bool hasSetMaskMat = false;
    engine::Handle<engine::Material> maskMat;
    engine::Material* maskCopy_ = nullptr;
    std::map<int32_t, engine::Handle<SortingLayerController>> sortingLayerCtrls;
    engine::Handle<engine::Canvas> maskCanvas_;
    LuaFramework::LuaBehaviour::SortingLayerListener panelListener_;
    uint32_t subMeshListener_ = 0;
    uint32_t shadowListener_ = 0;
    // Scratch lists, kept so that a pass allocates nothing once warm (no step of a pass re-enters another).
    std::vector<engine::ParticleSystem*> particles_;
    std::vector<engine::Graphic*> graphics_;
    std::vector<SortingLayerController*> ctrls_;

    static inline int32_t cacheStencilCounter = 0;
    static std::unordered_map<int32_t, int32_t>& cacheCounters();
};

}  // namespace YarvGame
