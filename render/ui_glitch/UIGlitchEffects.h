/*
 * Glitch looks for UI graphics: stripe noise, scan-line jitter, moving line blocks, and scanning
 * with mosaic and fade. Each effect inherits its adjustable values from small value bases, whose
 * setters limit numbers to their ranges and then call SetEffectParamsDirty. Values reach the
 * shader through a row of the parameter texture, and PackPositionAndRow puts that row's normalized
 * index into the vertices. A material goes through GetMaterialHash for its key and ModifyMaterial
 * for its changes, while ModifyMesh prepares the vertices. LineBlockGlitch adds a clock and an
 * effect scope for the two effects built on it.
 */
#pragma once
// The six glitch effects. Each class shares one parameter texture among its instances; see
// YarvUIEffectBase.h for the values several of them share.

#include <cstdint>

#include "render/ui_glitch/YarvUIEffectBase.h"
#include "engine/assets/ComponentRegistry.h"

namespace YarvGame::UI::Effect {

// The inherited noise needs MakeNoiseTexture first, since RefreshNoise returns without drawing
// while there is no texture. The size setters only store a side of 8 to 20; MakeNoiseTexture
// applies it, limiting it again to 1 to 20 because template values bypass the setters.
// RefreshNoise redraws when the frame count is a multiple of its period: with 3, on frames 0, 3
// and 6; with 0, not at all.
class UIGlitchDigitalStripe : public YarvUIEffectBase, public StripeNoiseValues {
public:
    // FindShader looks shaders up in Resource by name. When it finds none, AssignShader leaves the
    // material copy with the shader it already had, so a misspelt name raises no error there.
    static constexpr const char* kShaderName = "GlitchDigitalStripe";
    // Must differ from the numbers of the other effects, including the area ones, 208 and 240.
    // MaterialKey combines such a number with the material's instance id, so equal numbers on one
    // material would give equal keys.
    static constexpr uint32_t m_ShaderId = 80;

    float Intensity() const { return m_Intensity; }
    void SetIntensity(float v);
    int32_t Frequncy() const { return m_Frequncy; }
    void SetFrequncy(int32_t v);

    float m_Intensity = 0.0f;
    int32_t m_Frequncy = 3;
    NotCopied<engine::Handle<engine::Material>> m_Material;

    static engine::ParameterTexture& ParamTex();
    // A static function cannot be virtual, so this override lets code that holds only a
    // YarvUIEffectBase reach the texture of the actual class.
    engine::ParameterTexture* paramTex() override { return &ParamTex(); }
    void OnEnable() override;
    void Update() override;
    void SetEffectParamsDirty() override;
    // MaterialKey gives an empty key while the component is inactive or disabled, or when the
    // material or its shader is missing.
    engine::Hash128 GetMaterialHash(engine::Material* material) override;
    void ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) override;
    // PackPositionAndRow overwrites uv0: x takes both original coordinates, y the position within
    // the rectangle and the row. In a rectangle 200 wide, a vertex at x = 50 gets 50 / 200 + 0.5 =
    // 0.75; a zero width gives 0.5. It must run once per mesh, as a second run would pack values
    // already packed.
    void ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) override;
    // Goes through the copy constructor, so a newly added plain field is carried into the clone
    // without further work. Each concrete class needs its own override, or the clone would be of
    // the base type.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIGlitchDigitalStripe>(*this); }
};

class UIGlitchScanLineJitter : public YarvUIEffectBase, public ScanLineJitterValues {
public:
    static constexpr const char* kShaderName = "GlitchScanLineJitter";
    static constexpr uint32_t m_ShaderId = 88;

    IntervalType GetIntervalType() const { return m_JitterInterval; }
    void SetIntervalType(IntervalType t) { SetJitterInterval(t); }
    float Frequency() const { return m_JitterFrequency; }
    // SetJitterFrequency limits the value to 0 to 25, so 30 is stored as 25. With the Random
    // interval this is the upper end of the range CurrentFrequency() draws from anew at each call;
    // otherwise it is returned as it stands.
    void SetFrequency(float v) { SetJitterFrequency(v); }

    static engine::ParameterTexture& ParamTex();
    engine::ParameterTexture* paramTex() override { return &ParamTex(); }
    void Update() override;
    void SetEffectParamsDirty() override;
    engine::Hash128 GetMaterialHash(engine::Material* material) override;
    void ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) override;
    void ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<UIGlitchScanLineJitter>(*this);
    }
};

class UIGlitchDigitalStripeAndScanlineJitter : public YarvUIEffectBase,
                                               public ScanLineJitterValues,
                                               public StripeNoiseValues {
public:
    static constexpr const char* kShaderName = "GlitchDigitalStripeAndScanlineJitter";
    static constexpr uint32_t m_ShaderId = 96;

    float Intensity() const { return m_Intensity; }
    void SetIntensity(float v);
    int32_t FrequencyOfDigitalStripe() const { return m_FrequencyOfDigitalStripe; }
    void SetFrequencyOfDigitalStripe(int32_t v);
    IntervalType GetIntervalType() const { return m_JitterInterval; }
    void SetIntervalType(IntervalType t) { SetJitterInterval(t); }
    float FrequencyOfScanLineJitter() const { return m_JitterFrequency; }
    void SetFrequencyOfScanLineJitter(float v) { SetJitterFrequency(v); }

    float m_Intensity = 0.0f;
    int32_t m_FrequencyOfDigitalStripe = 3;
    NotCopied<engine::Handle<engine::Material>> m_Material;

    static engine::ParameterTexture& ParamTex();
    engine::ParameterTexture* paramTex() override { return &ParamTex(); }
    void OnEnable() override;
    void Update() override;
    // The setters of both value bases end in this one override, so a change to either the jitter
    // or the stripes runs it.
    void SetEffectParamsDirty() override;
    engine::Hash128 GetMaterialHash(engine::Material* material) override;
    void ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) override;
    void ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<UIGlitchDigitalStripeAndScanlineJitter>(*this);
    }
};

// What the two line-block effects share: the jitter, the moving line blocks and the post-pass request of
// the area scope.
class LineBlockGlitch : public YarvUIEffectBase, public ScanLineJitterValues {
public:
    IntervalType IntervalType_SLJ() const { return m_JitterInterval; }
    void SetIntervalType_SLJ(IntervalType t) { SetJitterInterval(t); }
    float Frequency_SLJ() const { return m_JitterFrequency; }
    void SetFrequency_SLJ(float v) { SetJitterFrequency(v); }
    // Shown at the next refresh only.
    float GrayIntensity() const { return m_GrayIntensity; }
    void SetGrayIntensity(float v) { m_GrayIntensity = v; }
    float HueIntensity() const { return m_HueIntensity; }
    void SetHueIntensity(float v);
    Direction BlockDirection() const { return m_BlockDirection; }
    void SetBlockDirection(Direction d);
    float Amount() const { return m_Amount; }
    void SetAmount(float v);
    float Speed() const { return m_Speed; }
    void SetSpeed(float v);
    float Offset() const { return m_Offset; }
    void SetOffset(float v);
    float Alpha() const { return m_Alpha; }
    void SetAlpha(float v);

    float m_GrayIntensity = 0.0f;
    float m_HueIntensity = 0.0f;
    Direction m_BlockDirection = Direction::Horizontal;
    float m_Amount = 0.5f;
    float m_Lines = 1.0f;  // LinesWidth or LinesHeight
    float m_Speed = 0.8f;
    float m_Offset = 1.0f;
    float m_Alpha = 1.0f;
    // These two have no setter here, unlike the jitter's own interval and frequency, so writing
    // them neither limits the value nor triggers a refresh.
    IntervalType m_IntervalType_LB = IntervalType::Random;
    float m_Frequency_LB = 1.0f;

    NotCopied<int32_t> m_FrameCount;
    NotCopied<float> m_RandomFrequency;
    // Copying deliberately ignores the source: a clone of an effect whose clock stands at 7.5
    // starts at 1, and assignment sets the target back to 1 as well. Moves use these same copy
    // operations. The default constructor has to be spelled out because declaring a copy
    // constructor removes the implicit one.
    struct StartTime {
        float value = 1.0f;
        StartTime() = default;
        StartTime(const StartTime&) {}
        StartTime& operator=(const StartTime&) {
            value = 1.0f;
            return *this;
        }
    } TimeX;
    NotCopied<bool> isRequired;
    NotCopied<engine::Handle<engine::Material>> m_Material;

    // The concrete classes keep their scope in differently named fields, and this gives the shared
    // code one way to read it.
    virtual EffectScope scope() const = 0;
    // Kept pure so that every concrete effect must supply its own; the inherited jitter setters
    // end in it too.
    void SetEffectParamsDirty() override = 0;

    void RequirePostRenderPass();
    void ReleasePostRenderPass();
    void OnDisable() override;
    engine::Hash128 GetMaterialHash(engine::Material* material) override;

protected:
    // Runs from the refresh and from every frame: each call advances the clock and the interval counter.
    void LineBlockStep(engine::Material* material);
    // "Effect" draws the element itself, "UIEffectPost" the screen area behind it.
    void SetPassStatus(engine::Material* material) const;
    // Channels 0 to 3 of the jitter.
    void WriteJitter();
    // Channels 7 to 11.
    void WriteBlockLook();
    // Both coordinate sets for the scope; false leaves the vertices as they are.
    void PackLineBlockVertices(engine::VertexHelper& vh, engine::Graphic* graphic);
    // The object does not sit on the layer named "UI".
    bool is3DUI() const;
    // Logs `warning` once for a new copy drawn under a canvas that hands no second coordinates to shaders.
    void CheckTexCoord1(engine::Graphic* graphic, std::string_view warning) const;
    virtual uint32_t keyNumber() const = 0;
};

class UIGlitchScanLineJitterAndLineBlock : public LineBlockGlitch {
public:
    static constexpr const char* kShaderName = "GlitchScanLineJitterAndLineBlock";
    static constexpr uint32_t m_ShaderId = 104;
    static constexpr uint32_t kAreaShaderId = 208;

    EffectScope EffectType() const { return m_EffectType; }
    void SetEffectType(EffectScope s);
    float LinesWidth() const { return m_Lines; }
    void SetLinesWidth(float v);

    EffectScope m_EffectType = EffectScope::Image;

    // The material as last fetched, fetched from the graphic when not yet known.
    engine::Material* TryGetMaterialForRendering();

    static engine::ParameterTexture& ParamTex();
    engine::ParameterTexture* paramTex() override { return &ParamTex(); }
    EffectScope scope() const override { return m_EffectType; }
    void OnEnable() override;
    void Update() override;
    void SetEffectParamsDirty() override;
    void ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) override;
    void ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<UIGlitchScanLineJitterAndLineBlock>(*this);
    }

protected:
    // The pass selection is set on the material, so elements of different scope must not share a
    // copy. For a base material with instance id 7, MaterialKey gives {7, 104, 0, 0} with the
    // Image number and {7, 208, 0, 0} with the Area one.
    uint32_t keyNumber() const override { return m_EffectType == EffectScope::Area ? kAreaShaderId : m_ShaderId; }
};

class UIGlitchUber : public LineBlockGlitch, public StripeNoiseValues, public ScanMosaicValues {
public:
    static constexpr const char* kShaderName = "GlitchUber";
    static constexpr uint32_t m_ShaderId = 120;
    static constexpr uint32_t kAreaShaderId = 240;

    // Both only store: shown at the next refresh.
    EffectScope GetEffectScope() const { return m_EffectScope; }
    // scope() and keyNumber() report the new value at once, before any refresh: after a change
    // from Image to Area, keyNumber() goes from 120 to 240.
    void SetEffectScope(EffectScope s) { m_EffectScope = s; }
    float TotalIntensity() const { return m_TotalIntensity; }
    void SetTotalIntensity(float v) { m_TotalIntensity = v; }
    float LinesHeight() const { return m_Lines; }
    void SetLinesHeight(float v);
    int32_t StripeFrequncy() const { return m_StripeFrequncy; }
    void SetStripeFrequncy(int32_t v);
    float StripeIntensity() const { return m_StripeIntensity; }
    void SetStripeIntensity(float v);

    EffectScope m_EffectScope = EffectScope::Image;
    float m_TotalIntensity = 1.0f;
    int32_t m_StripeFrequncy = 3;
    float m_StripeIntensity = 0.0f;

    static engine::ParameterTexture& ParamTex();
    engine::ParameterTexture* paramTex() override { return &ParamTex(); }
    EffectScope scope() const override { return m_EffectScope; }
    void OnEnable() override;
    void Update() override;
    // All value sets share one row, so their channels must not overlap. WriteJitter takes 0 to 3
    // and WriteBlockLook 7 to 11; WriteScanMosaic takes six from the given first channel and
    // WriteFadeOutGeometry five.
    void SetEffectParamsDirty() override;
    void ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) override;
    void ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIGlitchUber>(*this); }

protected:
    uint32_t keyNumber() const override { return m_EffectScope == EffectScope::Area ? kAreaShaderId : m_ShaderId; }

private:
    void UpdatePostRequest();
};

// Overrides neither OnEnable nor Update, having no noise texture or line-block clock of its own to
// keep going.
class UIScanAndMosaic : public YarvUIEffectBase, public ScanMosaicValues {
public:
    static constexpr const char* kShaderName = "ScanAndMosaic";
    static constexpr uint32_t m_ShaderId = 112;

    float HueIntensity() const { return m_HueIntensity; }
    void SetHueIntensity(float v);
    float m_HueIntensity = 0.0f;

    static engine::ParameterTexture& ParamTex();
    engine::ParameterTexture* paramTex() override { return &ParamTex(); }
    // The inherited writers scale values to 0 to 1 for the texture: a Mosaic_U of 2.5 is stored as
    // 0.25. Signs and offsets run from -1 to 1 and are shifted, so a fade to the Right, with sign
    // -1 and offset 1 in x, stores 0 and 1. The fade scale is halved, giving 1 for Center and 0.5
    // for the other directions.
    void SetEffectParamsDirty() override;
    engine::Hash128 GetMaterialHash(engine::Material* material) override;
    void ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) override;
    void ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIScanAndMosaic>(*this); }
};

// The six under their class names, with their saved fields, for templates.
void RegisterGlitchComponents(engine::ComponentRegistry& registry);

}  // namespace YarvGame::UI::Effect
