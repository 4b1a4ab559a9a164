/*
 * Three ways to change what an object's materials show. The changer gathers values from data
 * components in its children, takes the starting values from the renderer's property block or the
 * graphic's material when enabled, and then writes its operations back: into the block each frame
 * for a renderer, through the GetModifiedMaterial hook for a graphic. The setter fetches the first
 * material's block, changes one value and puts the block back. The holder swaps the first shared
 * material for one of its list.
 */
#include "render/materials/MaterialProperties.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/common/Color.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Rendering {

namespace {

using Op = MaterialPropertyChanger::MatOperate;

// Source is a property block or a material, both of which offer the same getters. Only the field
// that valueType selects is filled; the other two keep what they held.
template <typename Source>
void ReadValue(Op& op, const Source& source) {
    switch (op.valueType) {
        case ValueType::INT: op.intValue = source.GetInt(op.propertyName); break;
        case ValueType::FLOAT: op.floatValue = source.GetFloat(op.propertyName); break;
        case ValueType::COLOR: op.colorValue = source.GetColor(op.propertyName); break;
    }
}

template <typename Target>
void WriteValue(const Op& op, Target& target) {
    switch (op.valueType) {
        case ValueType::INT: target.SetInt(op.propertyName, op.intValue); break;
        case ValueType::FLOAT: target.SetFloat(op.propertyName, op.floatValue); break;
        case ValueType::COLOR: target.SetColor(op.propertyName, op.colorValue); break;
    }
}

// The name and the data handle are left to the caller, because CollectData uses this both for
// operations that already have a name and for new ones.
void CopyValues(const MaterialPropertyChangerData& from, Op& to) {
    to.valueType = from.valueType;
    to.floatValue = from.floatValue;
    to.intValue = from.intValue;
    to.colorValue = from.colorValue;
}

}  // namespace

// The handle stays empty until a changer has collected this component, and dynamic_cast of null
// gives null, so an animation that writes earlier marks nothing.
void MaterialPropertyChangerData::OnDidApplyAnimationProperties() {
    if (auto* changer = dynamic_cast<MaterialPropertyChanger*>(materialPropertyChanger.Get()))
        changer->needUpdate = true;
}

// Merges the data components below this object into matOperates by property name. It can run
// repeatedly: a known name is updated in place and only a new name adds an entry. Entries are not
// removed here, so an operation set up by hand stays without a data component. With "_A" in the
// list and data for "_A" and "_B", the list ends as "_A", "_B", and a second run leaves two
// entries.
void MaterialPropertyChanger::CollectData() {
    for (auto* data : sceneObject()->GetComponentsInChildren<MaterialPropertyChangerData>()) {
        data->materialPropertyChanger = this;
        // A data component without a name still gets its back reference but makes no operation,
        // since one unnamed operation would make OnEnable mark the whole changer invalid.
        if (data->propertyName.empty()) continue;
        bool matched = false;
        // The loop goes on after a match, so operations that share a name all take the value. If
        // two data components share a name, the one visited later wins.
        for (auto& op : matOperates) {
            if (op.propertyName != data->propertyName) continue;
            CopyValues(*data, op);
            op.data = data;
            matched = true;
        }
        if (matched) continue;
        Op op;
        op.propertyName = data->propertyName;
        CopyValues(*data, op);
        op.data = data;
        matOperates.push_back(std::move(op));
    }
}

// Starts from what the object shows now: the collected values are replaced by those read from the
// block or material. A renderer is preferred over a graphic. With no operations, an unnamed one,
// or nothing to read from, invalid is set, and Update and GetModifiedMaterial then leave
// everything alone until the next enable.
void MaterialPropertyChanger::OnEnable() {
    invalid = false;
    renderer = sceneObject()->GetComponent<engine::Renderer>();
    graphic = sceneObject()->GetComponent<engine::Graphic>();
    CollectData();
    bool unnamed = false;
    for (const auto& op : matOperates) unnamed = unnamed || op.propertyName.empty();
    if (matOperates.empty() || unnamed) {
        invalid = true;
        return;
    }
    if (auto* r = renderer.Get()) {
        // This block is kept: Update writes into the same one each frame instead of fetching it
        // again.
        mpb = engine::MaterialPropertyBlock{};
        r->GetPropertyBlock(mpb);
        for (auto& op : matOperates) ReadValue(op, mpb);
    } else if (auto* g = graphic.Get()) {
        // The flag must cover just this call, because materialForRendering comes back into
        // GetModifiedMaterial on this same component.
        reading_ = true;
        const engine::Material* material = g->materialForRendering();
        reading_ = false;
        if (!material) {
            invalid = true;
            return;
        }
        for (auto& op : matOperates) ReadValue(op, *material);
    } else {
        invalid = true;
        return;
    }
    // The values read go back to the data components too. Without this the next CollectData would
    // copy their older values over the ones just read.
    for (auto& op : matOperates) {
        if (auto* data = op.data.Get()) {
            data->floatValue = op.floatValue;
            data->intValue = op.intValue;
            data->colorValue = op.colorValue;
        }
    }
}

// A renderer gets all values each frame, whether or not anything was marked. A graphic is only
// told that its material is dirty, and only when needUpdate is set; the values are written later,
// in GetModifiedMaterial.
void MaterialPropertyChanger::Update() {
    if (invalid) return;
    if (auto* r = renderer.Get()) {
        for (const auto& op : matOperates) WriteValue(op, mpb);
        r->SetPropertyBlock(mpb);
    }
    if (!needUpdate) return;
    if (auto* g = graphic.Get()) g->SetMaterialDirty();
    needUpdate = false;
}

engine::Material* MaterialPropertyChanger::GetModifiedMaterial(engine::Material* baseMaterial) {
    if (invalid || reading_ || !baseMaterial) return baseMaterial;
    // Collecting again here picks up what the animation wrote to the data components since the
    // last call.
    CollectData();
    for (const auto& op : matOperates) WriteValue(op, *baseMaterial);
    return baseMaterial;
}

// Runs when the animation drives the changer's own fields. It dirties the graphic at once, while a
// data component only sets needUpdate and waits for Update.
void MaterialPropertyChanger::OnDidApplyAnimationProperties() {
    if (auto* g = graphic.Get()) g->SetMaterialDirty();
}

// The renderer is looked up on each call, so one added or replaced later is found. Index 0 limits
// both the fetch and the later set to the first material.
bool MaterialPropertySetter::FetchBlock() {
    if (invalid) return false;
    renderer = sceneObject()->GetComponent<engine::Renderer>();
    if (!renderer) return false;
    mpb = engine::MaterialPropertyBlock{};
    renderer->GetPropertyBlock(mpb, 0);
    return true;
}

// The block is fetched, changed and set as a whole, so values put there earlier under other names
// stay.
void MaterialPropertySetter::SetPropertyValue(const std::string& name, int32_t value) {
    if (!FetchBlock()) return;
    mpb.SetInt(name, value);
    renderer->SetPropertyBlock(mpb, 0);
}

void MaterialPropertySetter::SetPropertyValue(const std::string& name, float value) {
    if (!FetchBlock()) return;
    mpb.SetFloat(name, value);
    renderer->SetPropertyBlock(mpb, 0);
}

// Fetched like the other two, so a colour set first is not lost and one set later keeps their values.
void MaterialPropertySetter::SetPropertyValue(const std::string& name, const glm::vec4& value) {
    if (!FetchBlock()) return;
    mpb.SetColor(name, value);
    renderer->SetPropertyBlock(mpb, 0);
}

void MaterialHolder::SetRenderMat(int32_t idx) {
    auto* render = Render.Get();
    // The list bounds the index: with three materials, 0 to 2 are accepted, while -1 and 3 change
    // nothing.
    if (idx < 0 || !render || static_cast<size_t>(idx) >= Mats.size()) return;
    // A renderer without materials gains its first one; otherwise only slot 0 is replaced and
    // further slots keep theirs.
    if (render->sharedMaterials.empty())
        render->sharedMaterials.push_back(Mats[static_cast<size_t>(idx)]);
    else
        render->sharedMaterials[0] = Mats[static_cast<size_t>(idx)];
}

void RegisterMaterialComponents(engine::ComponentRegistry& registry) {
    using namespace engine::fields;
    auto& data = Add<MaterialPropertyChangerData>(registry, "MaterialPropertyChangerData").fields;
    data["propertyName"] = Member(&MaterialPropertyChangerData::propertyName);
    data["valueType"] = Enum(&MaterialPropertyChangerData::valueType);
    data["floatValue"] = Float(&MaterialPropertyChangerData::floatValue);
    data["intValue"] = Int(&MaterialPropertyChangerData::intValue);
    data["colorValue"] = Member(&MaterialPropertyChangerData::colorValue);
    auto& changer = Add<MaterialPropertyChanger>(registry, "MaterialPropertyChanger").fields;
    // The data handle of an operation is not among the saved members, since CollectData fills it
    // at run time.
    changer["matOperates"] = OfComponent<MaterialPropertyChanger>(
        ListOf(&MaterialPropertyChanger::matOperates, Members<Op>{{"propertyName", Value(&Op::propertyName)},
                                                                  {"valueType", Value(&Op::valueType)},
                                                                  {"floatValue", Value(&Op::floatValue)},
                                                                  {"intValue", Value(&Op::intValue)},
                                                                  {"colorValue", Value(&Op::colorValue)}}));
    Add<MaterialPropertySetter>(registry, "MaterialPropertySetter");
    auto& holder = Add<MaterialHolder>(registry, "MaterialHolder").fields;
    holder["Render"] = OfComponent<MaterialHolder>(NodeComponent(&MaterialHolder::Render));
    holder["Mats"] = OfComponent<MaterialHolder>(RefList(&MaterialHolder::Mats));
}

YARV_LUA_PUBLISH(MaterialPropertySetter) {
    using S = MaterialPropertySetter;
    // Scripts get the float and colour overloads under one name; the colour is converted to a vec4
    // first. The int32_t overload is not published.
    engine::LuaClass<S>("MaterialPropertySetter")
        .Method("SetPropertyValue", static_cast<void (S::*)(const std::string&, float)>(&S::SetPropertyValue))
        .Method("SetPropertyValue",
                [](S& s, const std::string& name, engine::Color color) { s.SetPropertyValue(name, glm::vec4(color)); });
    engine::LuaClass<MaterialHolder>("MaterialHolder").Method("SetRenderMat", &MaterialHolder::SetRenderMat);
}

}  // namespace YarvGame::Rendering
