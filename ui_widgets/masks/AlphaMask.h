#pragma once
// A soft mask: a grey-scale texture stretched over a rectangle fades out whatever is registered with it.
// Graphics draw with a masked copy of their material (one copy per source material, owned by the mask),
// particle renderers with their own material instance switched to the mask's keyword.

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/root/UiServices.h"
#include "ui_widgets/masks/MaskRange.h"

namespace engine {
class ParticleSystem;
}

namespace YarvGame::UI {

class UIAlphaMask : public engine::Component, public IAlphaMask {
public:
    static constexpr const char* Keyword = "UI_ALPHA_MASK";
    static constexpr const char* TexProperty = "_UIAlphaMaskTex";
    static constexpr const char* RangeProperty = "_UIMaskRange";
    static constexpr const char* UVLimitProperty = "_UIMaskUVLimit";
    static constexpr const char* ScaleXProperty = "_UIMaskTexScaleX";
    static constexpr const char* ScaleYProperty = "_UIMaskTexScaleY";
    static inline const glm::vec4 NoIntersectionRange = kNoIntersectionRange;

    engine::Handle<engine::Texture> MaskTex;
    glm::vec4 MaskUVBorderLimit{0.0f, 1.0f, 0.0f, 1.0f};
    bool DelayEnableRefresh = true;

    UIAlphaMask() = default;
    // A copy shares no masked material with its source: the copies belong to one mask.
    UIAlphaMask(const UIAlphaMask& other)
        : engine::Component(other),
          MaskTex(other.MaskTex),
          MaskUVBorderLimit(other.MaskUVBorderLimit),
          DelayEnableRefresh(other.DelayEnableRefresh) {}
    UIAlphaMask& operator=(const UIAlphaMask&) = delete;

    void SetGraphicMaterial(engine::Graphic* graphic, engine::Material* mat) override;
    // A rich-text label draws with its font material: that one is masked (a label needs a material).
    void SetGraphicMaterial(engine::RichText* label, engine::Material* mat);
    engine::Material* GenMaterial(engine::Material* curMat, engine::Graphic* graphic);
    engine::Material* GenMaterial(engine::Material* curMat, engine::RichText* label);
    void AddRender(engine::Renderer* renderer);
    void RemoveRender(engine::Renderer* renderer);
    void RefreshMask() {}
    void ResetGraphMat(engine::Graphic* graphic);
    void ResetGraphMat(engine::RichText* label);

    const glm::vec4& maskRange() const { return _maskRange; }
    float maskTexScaleX() const { return _maskTexScaleX; }
    float maskTexScaleY() const { return _maskTexScaleY; }
    size_t copyCount() const { return _materials.size(); }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIAlphaMask>(*this); }

private:
    engine::Material* _GenMaterial(engine::Material* curMat);
    void _CalcMaskRange(bool force);
    void _SetMaterialParam(engine::Material* mat) const;
    bool Covers(const engine::Component* graphic) const;
    // The entry whose masked copy is `current`, or none.
    engine::Material* SourceOf(const engine::Material* current) const;

    engine::RectTransform* _rectTrans = nullptr;
    // Source material -> its masked copy.
    std::vector<std::pair<engine::Handle<engine::Material>, engine::Material*>> _materials;
    std::vector<engine::Handle<engine::Renderer>> _childrenRenders;
    std::vector<engine::Handle<engine::Graphic>> _childrenGrahpics;
    std::vector<engine::Handle<engine::RichText>> _childrenLabels;
    glm::vec4 _maskRange{0.0f};
    float _maskTexScaleX = 1.0f;
    float _maskTexScaleY = 1.0f;
    // The world corners the range was last computed from: a change stands for the transform having moved.
    glm::vec3 lastCorners_[4]{};
};

// The particle-side sibling of the soft mask: it works out the same range when it starts and changes no
// particle material.
class ParticleSystemMask : public engine::Component {
public:
    static inline const glm::vec4 NoIntersectionRange = kNoIntersectionRange;
    engine::Handle<engine::Texture> MaskTex;
    glm::vec4 MaskUVBorderLimit{0.0f, 1.0f, 0.0f, 1.0f};

    void RefreshMask() {}
    const glm::vec4& maskRange() const { return _maskRange; }

    void Start() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ParticleSystemMask>(*this); }

private:
    engine::RectTransform* _rectTrans = nullptr;
    glm::vec4 _maskRange{0.0f};
    float _maskTexScaleX = 1.0f;
    float _maskTexScaleY = 1.0f;
};

// On content under a mask (a list item made and recycled at run time): registers that content with the
// nearest mask while enabled.
class UIAlphaMaskItem : public engine::Component {
public:
    bool DelayEnableRefresh = true;

    void Refresh() { _Refresh(); }
    UIAlphaMask* mask() const { return _alphaMask.Get(); }

    void OnEnable() override;
    void OnDisable() override;
    // A copy shares no registration with its source.
    UIAlphaMaskItem() = default;
    UIAlphaMaskItem(const UIAlphaMaskItem& other)
        : engine::Component(other), DelayEnableRefresh(other.DelayEnableRefresh) {}
    UIAlphaMaskItem& operator=(const UIAlphaMaskItem&) = delete;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIAlphaMaskItem>(*this); }

private:
    void _Refresh();
    void _Clear();
    void OnSubMeshChanged(engine::RichTextSubMesh* subMesh);
    static engine::Routine RefreshLater(engine::Handle<UIAlphaMaskItem> self);

    std::vector<engine::Handle<engine::Graphic>> _childrenGrahpics;
    std::vector<engine::Handle<engine::RichText>> _childrenLabels;
    std::unordered_map<int32_t, engine::Handle<engine::RichTextSubMesh>> subMeshDic;
    uint32_t subMeshListener_ = 0;
    std::vector<engine::Handle<engine::Renderer>> _childrenParticles;
    engine::Handle<UIAlphaMask> _alphaMask;
    engine::RoutineHandle pending_;
};

// Registers the mask components by name, so that templates carry them.
void RegisterMaskComponents();

}  // namespace YarvGame::UI
