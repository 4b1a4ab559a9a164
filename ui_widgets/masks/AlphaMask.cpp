/*
 * Masks interface graphics, rich-text labels and particle renderers with a texture laid over a
 * rectangle. UIAlphaMaskItem collects what lies below it and hands it to the nearest UIAlphaMask
 * above, which gives graphics and labels a copy of their material with the mask keyword on, while
 * a renderer's own materials are switched directly. The mask recomputes its area when its world
 * corners change and writes it to the copies and listed renderers. Disabling either component puts
 * the source materials back, but the copies live until the mask is destroyed. ParticleSystemMask
 * computes the same kind of area once, at its start.
 */
#include "ui_widgets/masks/AlphaMask.h"

#include "ui_widgets/masks/MaskRange.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"

namespace YarvGame::UI {

namespace {
// Compares the objects behind the handles. The item must not be null, because an empty handle also
// gives null and would count as a match.
template <class T>
bool Contains(const std::vector<engine::Handle<T>>& list, const T* item) {
    return std::any_of(list.begin(), list.end(), [&](const auto& h) { return h.Get() == item; });
}
}  // namespace

void UIAlphaMask::Awake() { _rectTrans = engine::RectTransform::Of(transform()); }

void UIAlphaMask::Start() { _CalcMaskRange(true); }

void UIAlphaMask::LateUpdate() { _CalcMaskRange(false); }

void UIAlphaMask::_CalcMaskRange(bool force) {
    // GenMaterial and AddRender can lead here before Awake has stored the rectangle, so it is
    // fetched on demand.
    if (!_rectTrans) _rectTrans = engine::RectTransform::Of(transform());
    if (!_rectTrans) return;
    glm::vec3 corners[4];
    _rectTrans->GetWorldCorners(corners);
    // The comparison is exact: a corner going from x 10 to 10.5 triggers a new pass, and a
    // rectangle at rest costs only four comparisons. Other inputs are not compared, so a new
    // MaskTex or border limit alone does not get past this test and needs a forced pass.
    if (!force && std::equal(corners, corners + 4, lastCorners_)) return;
    std::copy(corners, corners + 4, lastCorners_);

    // The area starts from the present values, and the result replaces them before any material is
    // written, since _SetMaterialParam reads the fields.
    MaskArea area{_maskRange, _maskTexScaleX, _maskTexScaleY};
    ComputeMaskArea(*this, *_rectTrans, MaskTex.Get(), "UIAlphaMask", area);
    _maskRange = area.range;
    _maskTexScaleX = area.scaleX;
    _maskTexScaleY = area.scaleY;

    // Graphics and labels are reached through their copies, renderers through their own materials,
    // so both loops are needed for everything under the mask to follow it.
    for (auto& [source, copy] : _materials) _SetMaterialParam(copy);
    for (auto& r : _childrenRenders)
        if (engine::Renderer* renderer = r.Get())
            for (auto& m : renderer->materials()) _SetMaterialParam(m.Get());
}

void UIAlphaMask::_SetMaterialParam(engine::Material* mat) const {
    if (!mat) return;
    mat->SetTexture(TexProperty, MaskTex);
    mat->SetVector(RangeProperty, _maskRange);
    mat->SetVector(UVLimitProperty, MaskUVBorderLimit);
    mat->SetFloat(ScaleXProperty, _maskTexScaleX);
    mat->SetFloat(ScaleYProperty, _maskTexScaleY);
}

// Keeps one copy per source material: three images sharing one material get the same copy, and so
// still share a material afterwards. Passing a copy returns that copy, so masking something twice
// neither stacks copies nor loses the source. The mask owns the copies; callers must not destroy
// them.
engine::Material* UIAlphaMask::_GenMaterial(engine::Material* curMat) {
    if (!curMat) return nullptr;
    for (auto& [source, copy] : _materials)
        if (source.Get() == curMat || copy == curMat) return copy;
    engine::Material* copy = engine::Material::Instantiate(*curMat);
    copy->EnableKeyword(Keyword);
    _materials.emplace_back(engine::Handle<engine::Material>(curMat), copy);
    _SetMaterialParam(copy);
    // An all-zero range is taken as not computed yet. The copy is already in _materials here, so
    // the forced pass writes the fresh range to it too.
    if (_maskRange == glm::vec4(0.0f)) _CalcMaskRange(true);
    return copy;
}

// Lists the graphic once, so that OnDisable can give its source material back, and returns the
// copy. Assigning the copy to the graphic is left to the caller.
engine::Material* UIAlphaMask::GenMaterial(engine::Material* curMat, engine::Graphic* graphic) {
    if (graphic && !Contains(_childrenGrahpics, graphic)) {
        if (_childrenGrahpics.capacity() == 0) _childrenGrahpics.reserve(16);
        _childrenGrahpics.emplace_back(graphic);
    }
    return _GenMaterial(curMat);
}

engine::Material* UIAlphaMask::GenMaterial(engine::Material* curMat, engine::RichText* label) {
    if (label && !Contains(_childrenLabels, label)) _childrenLabels.emplace_back(label);
    return _GenMaterial(curMat);
}

// Climbs from the component's own transform to the root, so a component on the mask's own object
// counts as covered.
bool UIAlphaMask::Covers(const engine::Component* graphic) const {
    for (engine::Transform* t = graphic->transform(); t; t = t->parent())
        if (t == transform()) return true;
    return false;
}

void UIAlphaMask::SetGraphicMaterial(engine::Graphic* graphic, engine::Material* mat) {
    if (!graphic || !Covers(graphic)) return;
    // A null material means the default one. ResetGraphMat does the reverse and turns the default
    // back into an empty handle.
    engine::Material* source = mat ? mat : engine::Graphic::defaultGraphicMaterial();
    graphic->material = engine::Handle<engine::Material>(_GenMaterial(source));
}

void UIAlphaMask::SetGraphicMaterial(engine::RichText* label, engine::Material* mat) {
    if (!label || !Covers(label)) return;
    // Labels have no default to fall back on here, so null is reported and the label keeps its
    // material.
    if (!mat) {
        engine::Log::Error("【UIAlphaMask】" + label->sceneObject()->name() + " rich-text material must not be null");
        return;
    }
    label->fontSharedMaterial = engine::Handle<engine::Material>(_GenMaterial(mat));
}

// Finds what a copy was made from. It gives null for a material that is not one of this mask's
// copies, which makes the ResetGraphMat methods leave alone a material someone else has assigned
// since.
engine::Material* UIAlphaMask::SourceOf(const engine::Material* current) const {
    if (!current) return nullptr;
    for (const auto& [source, copy] : _materials)
        if (copy == current) return source.Get();
    return nullptr;
}

void UIAlphaMask::ResetGraphMat(engine::Graphic* graphic) {
    if (!graphic) return;
    engine::Material* back = SourceOf(graphic->material.Get());
    if (!back) return;
    graphic->material = back == engine::Graphic::defaultGraphicMaterial() ? engine::Handle<engine::Material>()
                                                                          : engine::Handle<engine::Material>(back);
}

void UIAlphaMask::ResetGraphMat(engine::RichText* label) {
    if (!label) return;
    if (engine::Material* back = SourceOf(label->fontSharedMaterial.Get()))
        label->fontSharedMaterial = engine::Handle<engine::Material>(back);
}

// Unlike graphics, renderers get no copies: the keyword and parameters go straight onto the
// materials the renderer returns. A renderer already listed is skipped.
void UIAlphaMask::AddRender(engine::Renderer* renderer) {
    if (!renderer || Contains(_childrenRenders, renderer)) return;
    _childrenRenders.emplace_back(renderer);
    // Must come before the loop, which writes the range into the materials.
    if (_maskRange == glm::vec4(0.0f)) _CalcMaskRange(true);
    for (auto& m : renderer->materials()) {
        if (!m.Get()) continue;
        m->EnableKeyword(Keyword);
        _SetMaterialParam(m.Get());
    }
}

// Takes the renderer off the list, so later area changes no longer reach it, and turns the keyword
// off. The texture and range stay on the materials.
void UIAlphaMask::RemoveRender(engine::Renderer* renderer) {
    auto it = std::find_if(_childrenRenders.begin(), _childrenRenders.end(),
                           [&](const auto& h) { return h.Get() == renderer; });
    if (it == _childrenRenders.end()) return;
    _childrenRenders.erase(it);
    for (auto& m : renderer->materials())
        if (m.Get()) m->DisableKeyword(Keyword);
}

// Hands back the source materials and empties the lists, but keeps _materials: the same source
// masked again later gets its existing copy.
void UIAlphaMask::OnDisable() {
    for (auto& g : _childrenGrahpics) ResetGraphMat(g.Get());
    _childrenGrahpics.clear();
    for (auto& l : _childrenLabels) ResetGraphMat(l.Get());
    _childrenLabels.clear();
    for (auto& r : _childrenRenders)
        if (engine::Renderer* renderer = r.Get())
            for (auto& m : renderer->materials())
                if (m.Get()) m->DisableKeyword(Keyword);
    _childrenRenders.clear();
}

// The copies were created by _GenMaterial and are released here; the source materials belong to
// others and are not touched.
void UIAlphaMask::OnDestroy() {
    for (auto& [source, copy] : _materials) engine::Material::DestroyCopy(copy);
    _materials.clear();
}

// Computes the area once and stores it in the fields. No material is written here, and without a
// rectangle the fields keep their earlier values.
void ParticleSystemMask::Start() {
    _rectTrans = engine::RectTransform::Of(transform());
    if (!_rectTrans) {
        engine::Log::Error(sceneObject()->name() + " particle mask rect null");
        return;
    }
    MaskArea area{_maskRange, _maskTexScaleX, _maskTexScaleY};
    ComputeMaskArea(*this, *_rectTrans, MaskTex.Get(), "ParticleSystemMask", area);
    _maskRange = area.range;
    _maskTexScaleX = area.scaleX;
    _maskTexScaleY = area.scaleY;
}

void UIAlphaMaskItem::OnEnable() {
    // Drops a refresh still waiting from an earlier enable, so that at most one is pending.
    StopRoutine(pending_);
    if (!subMeshListener_) {
        // The sub-mesh event is shared by all rich text and may outlive this item, so the listener
        // holds a handle and checks it instead of capturing the bare pointer.
        engine::Handle<UIAlphaMaskItem> self(this);
        subMeshListener_ = engine::RichText::SubMeshChanged().AddListener([self](engine::RichTextSubMesh* sub) {
            if (UIAlphaMaskItem* item = self.Get()) item->OnSubMeshChanged(sub);
        });
    }
    if (DelayEnableRefresh)
        pending_ = StartRoutine(RefreshLater(engine::Handle<UIAlphaMaskItem>(this)));
    else
        _Refresh();
}

// Takes the handle by value, so the routine's frame owns it across the wait, and looks the item up
// again afterwards because it may be gone by then.
engine::Routine UIAlphaMaskItem::RefreshLater(engine::Handle<UIAlphaMaskItem> self) {
    co_await engine::WaitSeconds(0.05f);
    if (UIAlphaMaskItem* item = self.Get()) item->_Refresh();
}

void UIAlphaMaskItem::OnDisable() {
    // Stopped first, otherwise a delayed refresh could mask everything again after the item was
    // disabled.
    StopRoutine(pending_);
    _Clear();
    if (subMeshListener_) engine::RichText::SubMeshChanged().RemoveListener(subMeshListener_);
    subMeshListener_ = 0;
    subMeshDic.clear();
}

void UIAlphaMaskItem::OnSubMeshChanged(engine::RichTextSubMesh* subMesh) {
    UIAlphaMask* mask = _alphaMask.Get();
    if (!mask || !subMesh) return;
    auto it = subMeshDic.find(subMesh->GetInstanceID());
    // The event also fires for labels elsewhere, so only sub-meshes recorded by _Refresh go on.
    // Comparing the object as well as the number rejects an entry whose handle no longer leads to
    // this sub-mesh.
    if (it == subMeshDic.end() || it->second.Get() != subMesh) return;
    subMesh->material = engine::Handle<engine::Material>(mask->GenMaterial(subMesh->sharedMaterial.Get(), subMesh));
}

// Gives everything back through the mask that took it, so it has to run while _alphaMask still
// names that mask. With the mask gone, only the lists are emptied.
void UIAlphaMaskItem::_Clear() {
    if (UIAlphaMask* mask = _alphaMask.Get()) {
        for (auto& g : _childrenGrahpics) mask->ResetGraphMat(g.Get());
        for (auto& l : _childrenLabels) mask->ResetGraphMat(l.Get());
        for (auto& r : _childrenParticles) mask->RemoveRender(r.Get());
    }
    _childrenGrahpics.clear();
    _childrenLabels.clear();
    _childrenParticles.clear();
}

void UIAlphaMaskItem::_Refresh() {
    // Comes before the parent lookup: if the item was moved under another mask, the old one must
    // first restore its materials, or the new one would copy a masked material as its source.
    _Clear();
    if (_childrenGrahpics.capacity() == 0) _childrenGrahpics.reserve(16);
    if (_childrenParticles.capacity() == 0) _childrenParticles.reserve(16);
    // Graphics and labels in one pass, so that they are taken in the order they come in the tree.
    std::vector<engine::Component*> components;
    sceneObject()->GetComponentsInChildren(components, true);
    std::vector<engine::ParticleSystem*> particles;
    sceneObject()->GetComponentsInChildren(particles, true);
    UIAlphaMask* mask = sceneObject()->GetComponentInParent<UIAlphaMask>();
    _alphaMask = engine::Handle<UIAlphaMask>(mask);
    // Outside any mask the item stays cleared, with its components on their source materials.
    if (!mask) return;
    for (engine::Component* c : components) {
        // The order of the tests matters, since a component takes the first branch that fits.
        // RichText3D is kept out of the label branch and falls through to the later tests.
        if (auto* label = dynamic_cast<engine::RichText*>(c); label && !dynamic_cast<engine::RichText3D*>(c)) {
            engine::Material* font = label->fontSharedMaterial.Get();
            if (!font) {
                engine::Log::Warning("UIAlphaMaskItem txt:" + label->sceneObject()->name() +
                                     " fontSharedMaterial is null");
                return;
            }
            _childrenLabels.emplace_back(label);
            label->fontSharedMaterial = engine::Handle<engine::Material>(mask->GenMaterial(font, label));
        } else if (auto* sub = dynamic_cast<engine::RichTextSubMesh*>(c)) {
            // Sub-meshes are only recorded here; OnSubMeshChanged masks them when their label
            // reports a change.
            subMeshDic[sub->GetInstanceID()] = engine::Handle<engine::RichTextSubMesh>(sub);
        } else if (auto* g = dynamic_cast<engine::Graphic*>(c)) {
            _childrenGrahpics.emplace_back(g);
            g->material = engine::Handle<engine::Material>(mask->GenMaterial(g->materialForRendering(), g));
        }
    }
    // The renderer is looked up on the particle system's own object, and systems without one are
    // skipped.
    for (engine::ParticleSystem* p : particles) {
        auto* renderer = p->sceneObject()->GetComponent<engine::ParticleSystemRenderer>();
        if (!renderer) continue;
        _childrenParticles.emplace_back(renderer);
        mask->AddRender(renderer);
    }
}

// Makes the three components and their fields known by name, so that a template can create and
// fill them. The names are the lookup keys and must match the templates.
void RegisterMaskComponents() {
    using engine::fields::Add;
    using engine::fields::Member;
    using engine::fields::OfComponent;
    using engine::fields::Ref;
    auto& r = engine::ComponentRegistry::Default();
    auto& particles = Add<ParticleSystemMask>(r, "ParticleSystemMask").fields;
    particles["MaskUVBorderLimit"] = Member(&ParticleSystemMask::MaskUVBorderLimit);
    particles["MaskTex"] = OfComponent<ParticleSystemMask>(Ref(&ParticleSystemMask::MaskTex));
    auto& mask = Add<UIAlphaMask>(r, "UIAlphaMask").fields;
    mask["MaskTex"] = OfComponent<UIAlphaMask>(Ref(&UIAlphaMask::MaskTex));
    mask["MaskUVBorderLimit"] = Member(&UIAlphaMask::MaskUVBorderLimit);
    mask["DelayEnableRefresh"] = Member(&UIAlphaMask::DelayEnableRefresh);
    Add<UIAlphaMaskItem>(r, "UIAlphaMaskItem").fields["DelayEnableRefresh"] =
        Member(&UIAlphaMaskItem::DelayEnableRefresh);
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_UIAlphaMask) {
    using YarvGame::UI::UIAlphaMask;
    // The casts pick one overload each, because the address of an overloaded method is ambiguous
    // without them. Both overloads are published under the same name.
    engine::LuaClass<UIAlphaMask>("UIAlphaMask")
        .Base<engine::Component>()
        .Field("MaskTex", &UIAlphaMask::MaskTex)
        .Field("MaskUVBorderLimit", &UIAlphaMask::MaskUVBorderLimit)
        .Field("DelayEnableRefresh", &UIAlphaMask::DelayEnableRefresh)
        .Method("SetGraphicMaterial", static_cast<void (UIAlphaMask::*)(engine::Graphic*, engine::Material*)>(
                                          &UIAlphaMask::SetGraphicMaterial))
        .Method("SetGraphicMaterial", static_cast<void (UIAlphaMask::*)(engine::RichText*, engine::Material*)>(
                                          &UIAlphaMask::SetGraphicMaterial))
        .Method("GenMaterial", static_cast<engine::Material* (UIAlphaMask::*)(engine::Material*, engine::Graphic*)>(
                                   &UIAlphaMask::GenMaterial))
        .Method("GenMaterial", static_cast<engine::Material* (UIAlphaMask::*)(engine::Material*, engine::RichText*)>(
                                   &UIAlphaMask::GenMaterial))
        .Method("AddRender", &UIAlphaMask::AddRender)
        .Method("RemoveRender", &UIAlphaMask::RemoveRender)
        .Method("RefreshMask", &UIAlphaMask::RefreshMask)
        .Method("ResetGraphMat", static_cast<void (UIAlphaMask::*)(engine::Graphic*)>(&UIAlphaMask::ResetGraphMat))
        .Method("ResetGraphMat", static_cast<void (UIAlphaMask::*)(engine::RichText*)>(&UIAlphaMask::ResetGraphMat))
        .StaticProperty("NoIntersectionRange", [] { return UIAlphaMask::NoIntersectionRange; });
}

YARV_LUA_PUBLISH(YarvGame_UI_ParticleSystemMask) {
    using YarvGame::UI::ParticleSystemMask;
    engine::LuaClass<ParticleSystemMask>("ParticleSystemMask")
        .Base<engine::Component>()
        .Field("MaskTex", &ParticleSystemMask::MaskTex)
        .Field("MaskUVBorderLimit", &ParticleSystemMask::MaskUVBorderLimit)
        .Method("RefreshMask", &ParticleSystemMask::RefreshMask)
        .StaticProperty("NoIntersectionRange", [] { return ParticleSystemMask::NoIntersectionRange; });
}

YARV_LUA_PUBLISH(YarvGame_UI_UIAlphaMaskItem) {
    using YarvGame::UI::UIAlphaMaskItem;
    engine::LuaClass<UIAlphaMaskItem>("UIAlphaMaskItem")
        .Base<engine::Component>()
        .Method("Refresh", &UIAlphaMaskItem::Refresh)
        .Field("DelayEnableRefresh", &UIAlphaMaskItem::DelayEnableRefresh);
}
