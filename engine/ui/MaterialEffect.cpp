/*
 * Lets effect components share material copies while keeping their own values in a common texture.
 * Enabling takes a row and writes the values into it, and a render system uploads the textures
 * whose bytes changed. When the graphic asks for its material, the effect's key selects a
 * reference-counted copy from the cache, and disabling gives back both row and copy. The list of
 * live textures and the cache are process-wide, and a world reset empties the cache.
 */
#include "engine/ui/MaterialEffect.h"

#include <algorithm>
#include <map>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

constexpr const char* kUploadSystem = "engine.ui.effect-parameters";

// Holds plain pointers without owning them; the constructor adds each texture and the destructor
// takes it out, so the upload loop never meets a destroyed one.
std::vector<ParameterTexture*>& LiveTextures() {
    static std::vector<ParameterTexture*> textures;
    return textures;
}

// Uploads before the canvases draw; added again after a world reset clears the render systems.
void EnsureUploadSystem() {
    if (Player::HasRenderSystem(kUploadSystem)) return;
    Player::AddRenderSystem(kUploadSystem, [] {
        for (ParameterTexture* t : LiveTextures()) t->Upload();
    });
}

struct CachedMaterial {
    Material* material = nullptr;
    int32_t refs = 0;
};

// The map is allocated once and never deleted, so it stays usable while other statics are being
// destroyed. Its reset callback is registered with the first use.
std::map<Hash128, CachedMaterial>& Cache() {
    static std::map<Hash128, CachedMaterial>* cache = [] {
        auto* c = new std::map<Hash128, CachedMaterial>();
        // A reset frees every material copy; the entries would point at freed memory.
        World::RegisterReset("engine.ui.MaterialCache", [c] { c->clear(); });
        return c;
    }();
    return *cache;
}

}  // namespace

// Four channels share a texel, rounded up: 5 channels need (5 + 3) / 4 = 2 texels per row. Both
// sizes are raised to at least 1 before the texture is built from the members, which relies on
// their declaration order.
ParameterTexture::ParameterTexture(int32_t channels, int32_t instanceLimit, std::string propertyName)
    : channels_(std::max(1, channels)),
      instanceLimit_(std::max(1, instanceLimit)),
      propertyName_(std::move(propertyName)),
      texture_(std::make_unique<ReadableTexture>("ParamTex", (channels_ + 3) / 4, instanceLimit_, TextureFormat::RGBA32,
                                                 false)),
      rowTaken_(size_t(instanceLimit_), false) {
    // Neighbouring rows belong to different instances, so filtering between them would mix their
    // values.
    texture_->pointFiltered = true;
    texture_->clamped = true;
    LiveTextures().push_back(this);
}

ParameterTexture::~ParameterTexture() {
    auto& live = LiveTextures();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void ParameterTexture::Register(IParameterTexture& target) {
    EnsureUploadSystem();
    if (target.parameterIndex > 0) return;
    // When all rows are taken the loop ends with the index still 0, and SetData then ignores that
    // target.
    for (int32_t i = 0; i < instanceLimit_; ++i) {
        if (rowTaken_[size_t(i)]) continue;
        rowTaken_[size_t(i)] = true;
        target.parameterIndex = i + 1;
        return;
    }
}

void ParameterTexture::Unregister(IParameterTexture& target) {
    // The row is only marked free; its bytes stay until the next holder writes its own values.
    if (target.parameterIndex > 0 && target.parameterIndex <= instanceLimit_)
        rowTaken_[size_t(target.parameterIndex - 1)] = false;
    target.parameterIndex = 0;
}

uint8_t ParameterTexture::GetData(const IParameterTexture& target, int32_t channelId) const {
    const uint8_t* b = Byte(target.parameterIndex, channelId);
    return b ? *b : 0;
}

float ParameterTexture::GetNormalizedIndex(const IParameterTexture& target) const {
    // The half step aims at the middle of the row: row 1 of 128 gives 0.5 / 128, about 0.0039.
    return (float(target.parameterIndex) - 0.5f) / float(instanceLimit_);
}

void ParameterTexture::RegisterMaterial(Material* material) const {
    if (material) material->SetTexture(propertyName_, Handle<Texture>(texture_.get()));
}

void ParameterTexture::Upload() {
    // However many values changed since the last upload, they cost one Apply, and an unchanged
    // texture costs none.
    if (!dirty_) return;
    dirty_ = false;
    texture_->Apply();
}

Material* MaterialCache::Register(Material* baseMaterial, const Hash128& key,
                                  const std::function<void(Material*)>& onModify) {
    if (!key.isValid() || !baseMaterial) return nullptr;
    auto& cache = Cache();
    auto it = cache.find(key);
    // A hit only adds a reference: onModify isn't run again and baseMaterial isn't looked at, so
    // the key must cover everything that makes two copies differ.
    if (it != cache.end() && it->second.material) {
        ++it->second.refs;
        return it->second.material;
    }
    Material* copy = Material::Instantiate(*baseMaterial);
    cache[key] = {copy, 1};
    if (onModify) onModify(copy);
    return copy;
}

void MaterialCache::Unregister(const Hash128& key) {
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it == cache.end()) return;
    // Needs one call per successful Register; the copy is destroyed when the count reaches zero,
    // and users of it must have let go by then.
    if (--it->second.refs > 0) return;
    Material::DestroyCopy(it->second.material);
    cache.erase(it);
}

size_t MaterialCache::Count() { return Cache().size(); }

// The interface bases are default-constructed on purpose, leaving row 0 and an empty key. Copying
// the row would let two components write to it and either one free it for a third.
BaseMaterialEffect::BaseMaterialEffect(const BaseMaterialEffect& other)
    : Component(other), IParameterTexture(), IMeshModifier(), IMaterialModifier() {}

Graphic* BaseMaterialEffect::graphic() const {
    SceneObject* owner = sceneObject();
    return owner ? owner->GetComponent<Graphic>() : nullptr;
}

void BaseMaterialEffect::OnEnable() {
    // The row has to come first, because values written without one are dropped.
    if (ParameterTexture* t = paramTex()) t->Register(*this);
    SetEffectParamsDirty();
    // The vertices carry the row just taken.
    SetVerticesDirty();
}

void BaseMaterialEffect::OnDisable() {
    if (ParameterTexture* t = paramTex()) t->Unregister(*this);
    ReleaseMaterial();
    SetVerticesDirty();
}

void BaseMaterialEffect::OnDidApplyAnimationProperties() {
    // An inactive effect has no row to write to; OnEnable writes the current fields later.
    if (isActiveAndEnabled()) SetEffectParamsDirty();
}

void BaseMaterialEffect::ModifyMaterial(Material* newMaterial, Graphic*) {
    if (ParameterTexture* t = paramTex()) t->RegisterMaterial(newMaterial);
}

void BaseMaterialEffect::SetVerticesDirty() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

float BaseMaterialEffect::normalizedIndex() {
    ParameterTexture* t = paramTex();
    // The fallback uses the same formula with the default limit, so vertices get a comparable
    // coordinate without a texture.
    return t ? t->GetNormalizedIndex(*this)
             : (float(parameterIndex) - 0.5f) / float(ParameterTexture::DefaultInstanceLimit);
}

Material* BaseMaterialEffect::GetModifiedMaterial(Material* baseMaterial) {
    const Hash128 key = GetMaterialHash(baseMaterial);
    if (!key.isValid()) {
        ReleaseMaterial();
        return baseMaterial;
    }
    // An unchanged key returns the held copy without another reference, so repeated requests don't
    // raise the count.
    if (key == effectMaterialHash_) {
        if (auto it = Cache().find(key); it != Cache().end() && it->second.material) return it->second.material;
        // A reset dropped the copy under this key: nothing is left to give back.
        effectMaterialHash_ = {};
    }
    Graphic* g = graphic();
    Material* copy = MaterialCache::Register(baseMaterial, key, [this, g](Material* m) { ModifyMaterial(m, g); });
    // Gives back the previous key, which is why the new one is stored only after this call.
    ReleaseMaterial();
    effectMaterialHash_ = key;
    return copy ? copy : baseMaterial;
}

void BaseMaterialEffect::ReleaseMaterial() {
    // Clearing the key afterwards makes a second call do nothing, so a reference isn't given back
    // twice.
    if (!effectMaterialHash_.isValid()) return;
    MaterialCache::Unregister(effectMaterialHash_);
    effectMaterialHash_ = {};
}

}  // namespace engine
