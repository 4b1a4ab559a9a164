/*
 * Runs the glitch effects of interface graphics by sending their settings to shaders through
 * parameter textures. Each effect class has one static texture shared by its components;
 * SetEffectParamsDirty writes a component's values into numbered slots, Update refreshes what
 * changes with time, and ModifyMesh stores the component's row in the vertices so that the shader
 * can find them. ModifyMaterial puts the effect's shader on the material, and GetMaterialHash
 * supplies the key for it. The line-block effects also count themselves in UIEffectPostManager
 * while they need the glitch post pass, and OnDisable gives that count back.
 */
#include "render/ui_glitch/UIGlitchEffects.h"

#include <algorithm>

#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/SceneObject.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Packer.h"
#include "render/ui/UIPasses.h"

namespace YarvGame::UI::Effect {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Digital stripes.

engine::ParameterTexture& UIGlitchDigitalStripe::ParamTex() {
    // The argument has to cover the highest slot that SetData is given, plus one: slot 0 alone
    // here, slots 0 to 25 for the 26 of UIGlitchUber.
    static engine::ParameterTexture tex(1);
    return tex;
}

void UIGlitchDigitalStripe::SetIntensity(float v) {
    m_Intensity = Clamp01(v);
    SetEffectParamsDirty();
}

// Unlike the intensity, the frequency has no slot in the texture: Update reads the member and
// hands it to RefreshNoise. Values outside 1 to 10 go to the nearer end, so 0 becomes 1.
void UIGlitchDigitalStripe::SetFrequncy(int32_t v) {
    m_Frequncy = std::clamp(v, 1, 10);
    SetEffectParamsDirty();
}

void UIGlitchDigitalStripe::OnEnable() {
    YarvUIEffectBase::OnEnable();
    MakeNoiseTexture();
    // Kept for Update, which passes it to RefreshNoise; without a graphic nothing is fetched and
    // the member keeps what it held.
    if (graphic()) m_Material.value = FetchMaterial();
}

void UIGlitchDigitalStripe::Update() { RefreshNoise(m_Frequncy, m_Material.value.Get()); }

void UIGlitchDigitalStripe::SetEffectParamsDirty() { ParamTex().SetData(*this, 0, m_Intensity); }

engine::Hash128 UIGlitchDigitalStripe::GetMaterialHash(engine::Material* material) {
    return MaterialKey(material, m_ShaderId);
}

void UIGlitchDigitalStripe::ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) {
    AssignShader(newMaterial, kShaderName);
    SetNoiseOn(newMaterial);
    YarvUIEffectBase::ModifyMaterial(newMaterial, graphic);
}

void UIGlitchDigitalStripe::ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) {
    if (isActiveAndEnabled()) PackPositionAndRow(vh, graphic);
}

// Scan-line jitter.

engine::ParameterTexture& UIGlitchScanLineJitter::ParamTex() {
    static engine::ParameterTexture tex(4);
    return tex;
}

void UIGlitchScanLineJitter::Update() {
    // In Random mode the frequency is asked for anew each frame; in the other modes the value
    // written by SetEffectParamsDirty stands.
    if (m_JitterInterval == IntervalType::Random) ParamTex().SetData(*this, 2, CurrentFrequency());
}

void UIGlitchScanLineJitter::SetEffectParamsDirty() {
    engine::ParameterTexture& t = ParamTex();
    t.SetData(*this, 0, Displacement());
    t.SetData(*this, 1, Threshold());
    t.SetData(*this, 2, CurrentFrequency());
    t.SetData(*this, 3, float(m_JitterDirection));
}

engine::Hash128 UIGlitchScanLineJitter::GetMaterialHash(engine::Material* material) {
    return MaterialKey(material, m_ShaderId);
}

void UIGlitchScanLineJitter::ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) {
    AssignShader(newMaterial, kShaderName);
    YarvUIEffectBase::ModifyMaterial(newMaterial, graphic);
}

void UIGlitchScanLineJitter::ModifyMesh(engine::VertexHelper& vh, engine::Graphic*) {
    if (!isActiveAndEnabled()) return;
    const float row = normalizedIndex();
    engine::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        // Both texture coordinates are squeezed into x to free y for the row: (0.25, 0.5) becomes
        // (ToFloat(0.25, 0.5), row, 0, 0). The original pair is overwritten, so this has to run
        // once on freshly built vertices.
        v.uv0 = {engine::Packer::ToFloat(v.uv0.x, v.uv0.y), row, 0.0f, 0.0f};
        vh.SetUIVertex(v, i);
    }
}

// Digital stripes and scan-line jitter.

engine::ParameterTexture& UIGlitchDigitalStripeAndScanlineJitter::ParamTex() {
    static engine::ParameterTexture tex(5);
    return tex;
}

void UIGlitchDigitalStripeAndScanlineJitter::SetIntensity(float v) {
    m_Intensity = Clamp01(v);
    SetEffectParamsDirty();
}

void UIGlitchDigitalStripeAndScanlineJitter::SetFrequencyOfDigitalStripe(int32_t v) {
    m_FrequencyOfDigitalStripe = std::clamp(v, 1, 10);
    SetEffectParamsDirty();
}

void UIGlitchDigitalStripeAndScanlineJitter::OnEnable() {
    YarvUIEffectBase::OnEnable();
    MakeNoiseTexture();
    if (graphic()) m_Material.value = FetchMaterial();
}

void UIGlitchDigitalStripeAndScanlineJitter::Update() {
    if (engine::Material* m = m_Material.value.Get()) RefreshNoise(m_FrequencyOfDigitalStripe, m);
    if (m_JitterInterval == IntervalType::Random) ParamTex().SetData(*this, 3, CurrentFrequency());
}

// The stripe intensity takes slot 0, which moves the jitter values one up from their places in
// UIGlitchScanLineJitter; the frequency is therefore in slot 3, the one Update rewrites.
void UIGlitchDigitalStripeAndScanlineJitter::SetEffectParamsDirty() {
    engine::ParameterTexture& t = ParamTex();
    t.SetData(*this, 0, m_Intensity);
    t.SetData(*this, 1, Displacement());
    t.SetData(*this, 2, Threshold());
    t.SetData(*this, 3, CurrentFrequency());
    t.SetData(*this, 4, float(m_JitterDirection));
}

engine::Hash128 UIGlitchDigitalStripeAndScanlineJitter::GetMaterialHash(engine::Material* material) {
    return MaterialKey(material, m_ShaderId);
}

void UIGlitchDigitalStripeAndScanlineJitter::ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) {
    AssignShader(newMaterial, kShaderName);
    SetNoiseOn(newMaterial);
    YarvUIEffectBase::ModifyMaterial(newMaterial, graphic);
}

void UIGlitchDigitalStripeAndScanlineJitter::ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) {
    if (isActiveAndEnabled()) PackPositionAndRow(vh, graphic);
}

// The line-block pair.

void LineBlockGlitch::SetHueIntensity(float v) {
    m_HueIntensity = Clamp01(v);
    SetEffectParamsDirty();
}
void LineBlockGlitch::SetBlockDirection(Direction d) {
    m_BlockDirection = d;
    SetEffectParamsDirty();
}
void LineBlockGlitch::SetAmount(float v) {
    m_Amount = Clamp01(v);
    SetEffectParamsDirty();
}
void LineBlockGlitch::SetSpeed(float v) {
    m_Speed = Clamp01(v);
    SetEffectParamsDirty();
}
void LineBlockGlitch::SetOffset(float v) {
    // The limit 13 is also the divisor in WriteBlockLook, so the two have to change together for
    // slot 7 to stay within 0 to 1.
    m_Offset = std::clamp(v, 0.0f, 13.0f);
    SetEffectParamsDirty();
}
void LineBlockGlitch::SetAlpha(float v) {
    m_Alpha = Clamp01(v);
    SetEffectParamsDirty();
}

// Whatever is not on the UI layer counts as three-dimensional, a component without an owner
// included.
bool LineBlockGlitch::is3DUI() const {
    const engine::SceneObject* owner = sceneObject();
    return !owner || owner->layer() != engine::LayerMask::NameToLayer("UI");
}

void LineBlockGlitch::RequirePostRenderPass() {
    // The flag limits a component to one count however often it asks, since the manager's counters
    // go up with each call.
    if (isRequired.value) return;
    Rendering::UIEffectPostManager::Instance().Require(is3DUI());
    isRequired.value = true;
}

void LineBlockGlitch::ReleasePostRenderPass() {
    if (!isRequired.value) return;
    // The layer is looked up again here, so the object has to keep its layer while it holds a
    // request for the same counter to go down.
    Rendering::UIEffectPostManager::Instance().Release(is3DUI());
    isRequired.value = false;
}

void LineBlockGlitch::OnDisable() {
    YarvUIEffectBase::OnDisable();
    ReleasePostRenderPass();
}

engine::Hash128 LineBlockGlitch::GetMaterialHash(engine::Material* material) {
    return MaterialKey(material, keyNumber());
}

void LineBlockGlitch::LineBlockStep(engine::Material* material) {
    const bool random = m_IntervalType_LB == IntervalType::Random;
    if (random) {
        // Counts calls, not seconds. With m_Frequency_LB at 3 the count after a draw is 1, the
        // next three calls bring it to 4, and the fourth finds 4 > 3 and draws again.
        // SetEffectParamsDirty also comes through here, so a setter call can move the count and
        // the clock on as well.
        if (float(m_FrameCount.value) > m_Frequency_LB) {
            m_FrameCount.value = 0;
            m_RandomFrequency.value = engine::Random::Range(0.0f, m_Frequency_LB);
        }
        ++m_FrameCount.value;
    }
    if (material) {
        if (m_IntervalType_LB == IntervalType::Infinite)
            material->EnableKeyword("USING_FREQUENCY_INFINITE");
        else
            material->DisableKeyword("USING_FREQUENCY_INFINITE");
    }
    TimeX.value += engine::Time::deltaTime();
    // Wrapping at 100 bounds slot 5: with the full speed of 1 the largest value is 100 * 0.2 / 20
    // = 1.
    if (TimeX.value > 100.0f) TimeX.value = 0.0f;
    engine::ParameterTexture& t = *paramTex();
    t.SetData(*this, 4, (random ? m_RandomFrequency.value : m_Frequency_LB) / 25.0f);
    t.SetData(*this, 5, TimeX.value * m_Speed * 0.2f / 20.0f);
    t.SetData(*this, 6, m_Amount);
}

void LineBlockGlitch::SetPassStatus(engine::Material* material) const {
    if (!material) return;
    const bool area = scope() == EffectScope::Area;
    // Exactly one of the two passes is on. Effect is among the tags UIFeature draws with the rest
    // of the interface, while UIEffectPost is drawn by UIEffectPostPass after the screen has been
    // copied, so an Area effect does not appear in both.
    material->SetShaderPassEnabled("Effect", !area);
    material->SetShaderPassEnabled("UIEffectPost", area);
}

void LineBlockGlitch::WriteJitter() {
    engine::ParameterTexture& t = *paramTex();
    t.SetData(*this, 0, Displacement());
    t.SetData(*this, 1, Threshold());
    t.SetData(*this, 2, CurrentFrequency() / 25.0f);
    t.SetData(*this, 3, float(m_JitterDirection));
}

void LineBlockGlitch::WriteBlockLook() {
    engine::ParameterTexture& t = *paramTex();
    // The divisors 13 and 10 are the upper limits of the setters, so an offset of 6.5 is written
    // as 0.5 and a line size of 10 as 1.
    t.SetData(*this, 7, m_Offset / 13.0f);
    t.SetData(*this, 8, m_Lines / 10.0f);
    t.SetData(*this, 9, m_Alpha);
    t.SetData(*this, 10, float(m_BlockDirection));
    t.SetData(*this, 11, m_GrayIntensity);
}

void LineBlockGlitch::PackLineBlockVertices(engine::VertexHelper& vh, engine::Graphic* graphic) {
    glm::vec4 abcd(0.0f, 0.0f, 1.0f, 1.0f);
    switch (scope()) {
        case EffectScope::Image: {
            auto* image = dynamic_cast<engine::UiImage*>(graphic);
            // Leaving here keeps the vertices as they were, without row or rectangle, because
            // there is no sprite area to describe.
            if (!image || !image->sprite.Get()) return;
            abcd = engine::OuterUV(image->sprite.Get());
            break;
        }
        case EffectScope::RawImage: {
            auto* raw = dynamic_cast<engine::RawImage*>(graphic);
            if (!raw) return;
            abcd = raw->uvRect;
            break;
        }
        case EffectScope::Area: break;
    }
    PackPositionAndRow(vh, graphic);
    // The rectangle travels as two floats, one per axis: (0.25, 0.5, 0.75, 1) gives ToFloat(0.25,
    // 0.75) and ToFloat(0.5, 1).
    const glm::vec4 uv1(engine::Packer::ToFloat(abcd.x, abcd.z), engine::Packer::ToFloat(abcd.y, abcd.w), 0.0f, 0.0f);
    engine::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        v.uv1 = uv1;
        vh.SetUIVertex(v, i);
    }
}

void LineBlockGlitch::CheckTexCoord1(engine::Graphic* graphic, std::string_view warning) const {
    if (!graphic || !graphic->sceneObject()) return;
    engine::Canvas* canvas = graphic->sceneObject()->GetComponentInParent<engine::Canvas>();
    // PackLineBlockVertices puts the rectangle in uv1, which reaches the shader only if the canvas
    // passes that channel. A graphic without an owner or a canvas gives no warning.
    if (canvas && !canvas->PassesShaderChannel(engine::AdditionalCanvasShaderChannels::TexCoord1))
        engine::Log::Warning(warning);
}

// Scan-line jitter with line blocks.

engine::ParameterTexture& UIGlitchScanLineJitterAndLineBlock::ParamTex() {
    static engine::ParameterTexture tex(14);
    return tex;
}

void UIGlitchScanLineJitterAndLineBlock::SetEffectType(EffectScope s) {
    m_EffectType = s;
    SetEffectParamsDirty();
}

void UIGlitchScanLineJitterAndLineBlock::SetLinesWidth(float v) {
    m_Lines = std::clamp(v, 0.1f, 10.0f);
    SetEffectParamsDirty();
}

engine::Material* UIGlitchScanLineJitterAndLineBlock::TryGetMaterialForRendering() {
    // Fetched on first need, so a setter called before OnEnable can already ask for a material;
    // the result may still be null, which LineBlockStep and SetPassStatus both accept.
    if (!m_Material.value.Get()) m_Material.value = FetchMaterial();
    return m_Material.value.Get();
}

void UIGlitchScanLineJitterAndLineBlock::OnEnable() {
    YarvUIEffectBase::OnEnable();
    if (m_EffectType == EffectScope::Area) RequirePostRenderPass();
}

void UIGlitchScanLineJitterAndLineBlock::Update() {
    if (m_JitterInterval == IntervalType::Random) ParamTex().SetData(*this, 2, CurrentFrequency() / 25.0f);
    engine::Material* material = TryGetMaterialForRendering();
    LineBlockStep(material);
    SetPassStatus(material);
}

void UIGlitchScanLineJitterAndLineBlock::SetEffectParamsDirty() {
    WriteJitter();
    // Goes through the same step as Update to write slots 4 to 6, which WriteJitter (0 to 3) and
    // WriteBlockLook (7 to 11) leave open.
    LineBlockStep(TryGetMaterialForRendering());
    WriteBlockLook();
    ParamTex().SetData(*this, 13, m_HueIntensity);
}

void UIGlitchScanLineJitterAndLineBlock::ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) {
    AssignShader(newMaterial, kShaderName);
    SetPassStatus(newMaterial);
    CheckTexCoord1(graphic, "【GlitchScanLineJitterAndLineBlock】Canvas没有开启TexCoord1！");
    YarvUIEffectBase::ModifyMaterial(newMaterial, graphic);
}

void UIGlitchScanLineJitterAndLineBlock::ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) {
    if (isActiveAndEnabled()) PackLineBlockVertices(vh, graphic);
}

// The all-in-one glitch.

engine::ParameterTexture& UIGlitchUber::ParamTex() {
    static engine::ParameterTexture tex(26);
    return tex;
}

void UIGlitchUber::SetLinesHeight(float v) {
    m_Lines = std::clamp(v, 0.1f, 10.0f);
    SetEffectParamsDirty();
}

void UIGlitchUber::SetStripeFrequncy(int32_t v) {
    m_StripeFrequncy = std::clamp(v, 1, 10);
    SetEffectParamsDirty();
}

void UIGlitchUber::SetStripeIntensity(float v) {
    m_StripeIntensity = Clamp01(v);
    SetEffectParamsDirty();
}

void UIGlitchUber::UpdatePostRequest() {
    // A total intensity of 0 drops the request even in Area scope, so this component no longer
    // keeps the post pass and its screen copy running.
    if (m_TotalIntensity > 0.0f && m_EffectScope == EffectScope::Area)
        RequirePostRenderPass();
    else
        ReleasePostRenderPass();
}

void UIGlitchUber::OnEnable() {
    YarvUIEffectBase::OnEnable();
    // Only the requesting half of UpdatePostRequest is needed, as OnDisable has already released
    // any earlier request.
    if (m_TotalIntensity > 0.0f && m_EffectScope == EffectScope::Area) RequirePostRenderPass();
    MakeNoiseTexture();
    if (graphic()) m_Material.value = FetchMaterial();
}

void UIGlitchUber::Update() {
    if (m_JitterInterval == IntervalType::Random) ParamTex().SetData(*this, 2, CurrentFrequency() / 25.0f);
    if (engine::Material* material = m_Material.value.Get()) {
        LineBlockStep(material);
        RefreshNoise(m_StripeFrequncy, material);
        SetPassStatus(material);
    }
}

void UIGlitchUber::SetEffectParamsDirty() {
    // A setter may run before the component was ever enabled: requests follow enabled components only.
    if (isActiveAndEnabled()) UpdatePostRequest();
    WriteJitter();
    if (engine::Material* material = m_Material.value.Get()) LineBlockStep(material);
    WriteBlockLook();
    engine::ParameterTexture& t = ParamTex();
    t.SetData(*this, 12, m_HueIntensity);
    // The start slots leave six places for the scan values, 13 to 18, and five for the geometry,
    // 19 to 23; UIScanAndMosaic spaces them the same way from 0.
    WriteScanMosaic(t, *this, 13);
    WriteFadeOutGeometry(t, *this, 19);
    t.SetData(*this, 24, m_StripeIntensity);
    t.SetData(*this, 25, m_TotalIntensity);
}

void UIGlitchUber::ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) {
    AssignShader(newMaterial, kShaderName);
    // Set here as well as in Update, so that a newly modified material has the right pass on
    // before the next frame's Update.
    SetPassStatus(newMaterial);
    SetNoiseOn(newMaterial);
    CheckTexCoord1(graphic, "【GlitchUber】Canvas没有开启TexCoord1！");
    YarvUIEffectBase::ModifyMaterial(newMaterial, graphic);
}

void UIGlitchUber::ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) {
    if (isActiveAndEnabled()) PackLineBlockVertices(vh, graphic);
}

// Scan and mosaic.

engine::ParameterTexture& UIScanAndMosaic::ParamTex() {
    static engine::ParameterTexture tex(12);
    return tex;
}

void UIScanAndMosaic::SetHueIntensity(float v) {
    m_HueIntensity = Clamp01(v);
    SetEffectParamsDirty();
}

void UIScanAndMosaic::SetEffectParamsDirty() {
    engine::ParameterTexture& t = ParamTex();
    WriteScanMosaic(t, *this, 0);
    WriteFadeOutGeometry(t, *this, 6);
    t.SetData(*this, 11, m_HueIntensity);
}

engine::Hash128 UIScanAndMosaic::GetMaterialHash(engine::Material* material) {
    return MaterialKey(material, m_ShaderId);
}

void UIScanAndMosaic::ModifyMaterial(engine::Material* newMaterial, engine::Graphic* graphic) {
    AssignShader(newMaterial, kShaderName);
    YarvUIEffectBase::ModifyMaterial(newMaterial, graphic);
}

void UIScanAndMosaic::ModifyMesh(engine::VertexHelper& vh, engine::Graphic* graphic) {
    // A disabled effect leaves the mesh alone, so the vertices keep their plain coordinates.
    if (isActiveAndEnabled()) PackPositionAndRow(vh, graphic);
}

}  // namespace YarvGame::UI::Effect
