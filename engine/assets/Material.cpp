/*
 * Holds the shader side, where properties are declared with a default value, and the material
 * side, which keeps its own values on top of those defaults. Setters write into an entry of the
 * material, while getters go through Read, which tries the material's own values and then the
 * shader's defaults. Copies made by Instantiate are owned by one shared store until DestroyCopy or
 * a world reset frees them. Two shared plain textures sit at the end.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// Copies made at run time; the world's reset frees what is left, as a new world holds none.
std::vector<std::unique_ptr<Material>>& Copies() {
    // The reset hook is registered inside the initialiser, so it happens once, on first use. The
    // hook calls Copies() again, which must not happen until this static is built.
    static std::vector<std::unique_ptr<Material>> copies = [] {
        World::RegisterReset("engine.materialCopies", [] { Copies().clear(); });
        return std::vector<std::unique_ptr<Material>>{};
    }();
    return copies;
}

}  // namespace

Shader& Shader::Declare(std::string name, MaterialValue value) {
    // Declaring a name again replaces its default, type included, and keeps its place in the list.
    // Materials that already hold their own value for it are untouched, since AddEntry copied the
    // old default.
    for (Property& p : properties_) {
        if (p.name == name) {
            p.defaultValue = std::move(value);
            return *this;
        }
    }
    properties_.push_back({std::move(name), std::move(value)});
    return *this;
}

Shader& Shader::AddFloat(std::string name, float value) {
    MaterialValue v;
    v.type = ShaderPropertyType::Float;
    v.floatValue = value;
    return Declare(std::move(name), v);
}

Shader& Shader::AddInt(std::string name, int32_t value) {
    MaterialValue v;
    v.type = ShaderPropertyType::Int;
    v.intValue = value;
    return Declare(std::move(name), v);
}

Shader& Shader::AddColor(std::string name, const glm::vec4& value) {
    return DeclareFour(std::move(name), ShaderPropertyType::Color, value);
}

Shader& Shader::AddVector(std::string name, const glm::vec4& value) {
    return DeclareFour(std::move(name), ShaderPropertyType::Vector, value);
}

Shader& Shader::AddMatrix(std::string name, const glm::mat4& value) {
    MaterialValue v;
    v.type = ShaderPropertyType::Matrix;
    v.matrix = value;
    return Declare(std::move(name), v);
}

Shader& Shader::AddTexture(std::string name, Handle<Texture> value) {
    MaterialValue v;
    v.type = ShaderPropertyType::Texture;
    v.texture = value;
    return Declare(std::move(name), v);
}

// Colours and vectors share one storage field and differ only in the type tag, which is why
// Material::GetVector can forward to GetColor.
Shader& Shader::DeclareFour(std::string name, ShaderPropertyType type, const glm::vec4& value) {
    MaterialValue v;
    v.type = type;
    v.vector = value;
    return Declare(std::move(name), v);
}

// The pointer reaches into properties_, so do not hold it across a later Declare, which may add to
// that list.
const Shader::Property* Shader::FindProperty(std::string_view name) const {
    for (const Property& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

// The copy shares the source's shader but has its own value list, so setting a value on one leaves
// the other alone. A source named "Glow" gives "Glow (Instance)". The caller gets a pointer it
// does not own: it dies with DestroyCopy or the world's reset.
Material* Material::Instantiate(const Material& source) {
    auto copy = std::make_unique<Material>(source.name() + " (Instance)", source.bytes());
    // Made at run time: a run-time id, as every other copy has.
    Object::Unregister(*copy);
    Object::Register(*copy, ObjectOrigin::RunTime);
    copy->shader = source.shader;
    copy->renderQueueOverride = source.renderQueueOverride;
    copy->values_ = source.values_;
    copy->keywords_ = source.keywords_;
    copy->disabledPasses_ = source.disabledPasses_;
    copy->tags_ = source.tags_;
    // Taken before the move, which leaves copy empty.
    Material* made = copy.get();
    Copies().push_back(std::move(copy));
    return made;
}

// Returns false for null and for a material that Instantiate did not make, and frees nothing then.
bool Material::DestroyCopy(Material* material) {
    if (!material) return false;
    auto& copies = Copies();
    // The test comes before the decrement, so the unsigned index runs from the newest copy down to
    // 0 without wrapping, and an empty store skips the loop.
    for (size_t i = copies.size(); i-- > 0;) {
        if (copies[i].get() != material) continue;
        // Swap-remove: the store's order means nothing, and a by-position erase would move every later copy.
        std::swap(copies[i], copies.back());
        copies.pop_back();
        return true;
    }
    return false;
}

size_t Material::CopyCount() { return Copies().size(); }

// Asks the shader alone: a value the material holds does not count if the current shader does not
// declare it.
bool Material::HasProperty(std::string_view name) const {
    const Shader* s = shader.Get();
    return s && s->FindProperty(name);
}

// Does not look for an existing entry, so the caller must have done so: Read stops at the first
// match and a second entry would never be seen. The pointer holds only until the next entry is
// added.
MaterialValue* Material::AddEntry(std::string_view name) {
    const Shader* s = shader.Get();
    const Shader::Property* declared = s ? s->FindProperty(name) : nullptr;
    if (!declared) return nullptr;
    values_.push_back({declared->name, declared->defaultValue});
    return &values_.back().value;
}

// The material's own value wins even when its present shader does not declare the name.
const MaterialValue* Material::Read(std::string_view name) const {
    for (const Entry& e : values_)
        if (e.name == name) return &e.value;
    const Shader* s = shader.Get();
    const Shader::Property* declared = s ? s->FindProperty(name) : nullptr;
    return declared ? &declared->defaultValue : nullptr;
}

void Material::SetFloat(std::string_view name, float value) {
    if (MaterialValue* v = Write(name)) {
        v->floatValue = value;
        v->intValue = static_cast<int32_t>(value);
    }
}

// The float form is exact only up to 16777216; 16777217 reads back through GetFloat as 16777216.
void Material::SetInt(std::string_view name, int32_t value) {
    if (MaterialValue* v = Write(name)) {
        v->intValue = value;
        v->floatValue = static_cast<float>(value);
    }
}

void Material::SetColor(std::string_view name, const glm::vec4& value) {
    if (MaterialValue* v = Write(name)) v->vector = value;
}

void Material::SetVector(std::string_view name, const glm::vec4& value) {
    if (MaterialValue* v = Write(name)) v->vector = value;
}

void Material::SetMatrix(std::string_view name, const glm::mat4& value) {
    if (MaterialValue* v = Write(name)) v->matrix = value;
}

float Material::GetFloat(std::string_view name) const {
    const MaterialValue* v = Read(name);
    return v ? v->floatValue : 0.0f;
}

int32_t Material::GetInt(std::string_view name) const {
    const MaterialValue* v = Read(name);
    return v ? v->intValue : 0;
}

glm::vec4 Material::GetColor(std::string_view name) const {
    const MaterialValue* v = Read(name);
    return v ? v->vector : glm::vec4(0.0f);
}

glm::vec4 Material::GetVector(std::string_view name) const { return GetColor(name); }

// Falls back to the identity, not to zeros as the colour getter does, so an unknown name leaves
// points where they are.
glm::mat4 Material::GetMatrix(std::string_view name) const {
    const MaterialValue* v = Read(name);
    return v ? v->matrix : glm::mat4(1.0f);
}

Texture* Material::GetTexture(std::string_view name) const {
    const MaterialValue* v = Read(name);
    return v ? v->texture.Get() : nullptr;
}

// Erases the first match only, so a list must hold a name at most once for it to be gone
// afterwards.
void Material::Remove(std::vector<std::string>& names, std::string_view name) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) names.erase(it);
}

void Material::SetOverrideTag(std::string_view tag, std::string_view value) {
    for (auto& [name, v] : tags_) {
        if (name == tag) {
            v = value;
            return;
        }
    }
    tags_.emplace_back(tag, value);
}

// The material's override comes first, then the shader's tag, then the default. An override set to
// an empty text still wins over the shader.
std::string Material::GetTag(std::string_view tag, std::string_view defaultValue) const {
    for (const auto& [name, v] : tags_)
        if (name == tag) return v;
    if (const Shader* s = shader.Get())
        for (const auto& [name, v] : s->tags)
            if (name == tag) return v;
    return std::string(defaultValue);
}

Texture2D* WhiteTexture() {
    // Never freed: textures may point at it from objects that outlive every reset.
    static Texture2D* white = new Texture2D("white", {});
    return white;
}

Texture2D* BlackTexture() {
    static Texture2D* black = new Texture2D("black", {});
    return black;
}

}  // namespace engine
