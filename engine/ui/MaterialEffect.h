#pragma once
// The UI effect package's material-effect base. An effect component beside a graphic swaps the graphic's
// material for a copy that its effect shader draws with, and tells the shader its own values through one
// row of a parameter texture that all instances of its class share, so that elements with the same base
// material still share one material copy. Vertices carry the row (see Packer.h for how values are packed).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/image/ReadableTexture.h"
#include "engine/ui/Mesh.h"

namespace engine {

class Graphic;
class Material;

// A 128-bit key; the all-zero key is the invalid one.
struct Hash128 {
    uint32_t u0 = 0, u1 = 0, u2 = 0, u3 = 0;
    bool isValid() const { return (u0 | u1 | u2 | u3) != 0; }
    friend bool operator==(const Hash128&, const Hash128&) = default;
    friend auto operator<=>(const Hash128&, const Hash128&) = default;
};

// What takes a row of a parameter texture. Row 0 means none.
class IParameterTexture {
public:
    virtual ~IParameterTexture() = default;
    int32_t parameterIndex = 0;
};

// Per-instance values of one effect class, a byte a channel: a row per instance, four channels to an RGBA
// texel, rows 1 to the instance limit.
class ParameterTexture {
public:
    static constexpr int32_t DefaultInstanceLimit = 128;

    ParameterTexture(int32_t channels, int32_t instanceLimit = DefaultInstanceLimit,
                     std::string propertyName = "_ParamTex");
    ~ParameterTexture();
    ParameterTexture(const ParameterTexture&) = delete;
    ParameterTexture& operator=(const ParameterTexture&) = delete;

    // Takes the lowest free row; none (row 0) when every row is taken. A target that has a row keeps it.
    void Register(IParameterTexture& target);
    // Gives the target's row back.
    void Unregister(IParameterTexture& target);
    // The value clamped to [0, 1], times 255, truncated. Dropped for a target without a row or a channel
    // outside the class's. Inline: effects write a few values each per frame, hundreds of them a frame.
    void SetData(const IParameterTexture& target, int32_t channelId, float value) {
        uint8_t* b = Byte(target.parameterIndex, channelId);
        if (!b) return;
        const auto quantised = uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f);
        if (*b == quantised) return;
        *b = quantised;
        dirty_ = true;
    }
    uint8_t GetData(const IParameterTexture& target, int32_t channelId) const;
    // The row's centre as a texture coordinate, (row - 0.5) / limit: negative for a target without a row.
    float GetNormalizedIndex(const IParameterTexture& target) const;
    // Binds the texture to the material under the property name.
    void RegisterMaterial(Material* material) const;

    // Uploads the texture when a value changed since the last upload; the frame does it for every
    // parameter texture before the canvases render.
    void Upload();

    int32_t channels() const { return channels_; }
    int32_t instanceLimit() const { return instanceLimit_; }
    const std::string& propertyName() const { return propertyName_; }
    ReadableTexture& texture() { return *texture_; }

private:
    uint8_t* Byte(int32_t row, int32_t channelId) {
        return const_cast<uint8_t*>(static_cast<const ParameterTexture*>(this)->Byte(row, channelId));
    }
    const uint8_t* Byte(int32_t row, int32_t channelId) const {
        if (row <= 0 || row > instanceLimit_ || channelId < 0 || channelId >= channels_) return nullptr;
        // Row r is the texel row r - 1 counted from the bottom, as the shader's coordinate (r - 0.5) / limit
        // reads it; the stored pixels run top to bottom.
        const size_t texel = size_t(instanceLimit_ - row) * size_t(texture_->width()) + size_t(channelId / 4);
        return &texture_->pixels()[texel * 4 + size_t(channelId % 4)];
    }

    int32_t channels_;
    int32_t instanceLimit_;
    std::string propertyName_;
    std::unique_ptr<ReadableTexture> texture_;
    std::vector<bool> rowTaken_;
    bool dirty_ = false;
};

// Material copies by key, shared by every component: one copy per key, made on its first registration
// and freed with its last.
class MaterialCache {
public:
    // The copy for the key, made from `baseMaterial` (and handed to `onModify`) when new; null for an
    // invalid key or no base material.
    static Material* Register(Material* baseMaterial, const Hash128& key,
                              const std::function<void(Material*)>& onModify);
    static void Unregister(const Hash128& key);
    static size_t Count();
};

// The component an effect derives from. It sits beside a graphic and changes the graphic's material and
// vertices through the hooks below.
class BaseMaterialEffect : public Component, public IParameterTexture, public IMeshModifier, public IMaterialModifier {
public:
    BaseMaterialEffect() = default;
    // A copy takes no row and no material key of the original.
    BaseMaterialEffect(const BaseMaterialEffect& other);

    // The graphic on the same object, or null.
    Graphic* graphic() const;

    void OnEnable() override;
    void OnDisable() override;

    // Animations write values straight into the fields; they then tell the component here.
    void OnDidApplyAnimationProperties();

    // The class's parameter texture; none for an effect without one.
    virtual ParameterTexture* paramTex() { return nullptr; }
    // The key of the copy this component wants for `material`; invalid: the base material is drawn.
    virtual Hash128 GetMaterialHash(Material* material) { return {}; }
    // Called once on each new copy for a key.
    virtual void ModifyMaterial(Material* newMaterial, Graphic* graphic);
    // Called whenever the graphic's vertices are rebuilt.
    virtual void ModifyMesh(VertexHelper& vh, Graphic* graphic) {}
    // Writes every value of this instance to its row.
    virtual void SetEffectParamsDirty() {}

    // Rebuilds the graphic's vertices now (the material is asked for whenever it is drawn).
    void SetVerticesDirty();

    Material* GetModifiedMaterial(Material* baseMaterial) override;
    void ModifyMesh(VertexHelper& vh) final { ModifyMesh(vh, graphic()); }

    // The normalised row for vertices.
    float normalizedIndex();

private:
    void ReleaseMaterial();

    Hash128 effectMaterialHash_;
};

}  // namespace engine
