/*
 * Registers the six glitch effect components by name and maps each saved field name to the member
 * that receives it. RegisterGlitchComponents starts each type with AddEffect, which also adds the
 * Resource reference, and uses the other Add helpers for groups of fields that several effects
 * share. The strings are the keys of saved data, so their spelling has to stay as it is even if a
 * member is renamed.
 */
#include "render/ui_glitch/UIGlitchEffects.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::UI::Effect {

namespace {

// A saved value into a field of C, which may sit in one of its value groups; saved values reach the
// fields as they are, without the setters' clamps, as animated ones do.
template <class C, class B, class V>
engine::ComponentRegistry::Setter Field(V B::*member) {
    // Naming an inherited member, as in &C::m_Speed, yields a pointer to a member of the base that
    // declares it, so B is deduced apart from C; the cast turns it into a member pointer of C,
    // which OfComponent<C> is given. A saved m_Lines of 12 lands as 12, although SetLinesWidth
    // would have stopped it at 10.
    return engine::fields::OfComponent<C>(engine::fields::Value<C, V>(static_cast<V C::*>(member)));
}

// The shader list the effect takes its shader from, a {"$asset": name} of the template.
template <class C>
engine::ComponentRegistry::Type& AddEffect(engine::ComponentRegistry& registry, const char* name) {
    auto& type = engine::fields::Add<C>(registry, name);
    using ResourceHandle = engine::Handle<UIEffectResourceData>;
    // The cast is written out because Resource may be declared in a base of C, where the plain
    // address would have the base's pointer type.
    type.fields["Resource"] =
        engine::fields::OfComponent<C>(engine::fields::Ref(static_cast<ResourceHandle C::*>(&C::Resource)));
    // Returned by reference, so what the caller adds goes into the registered entry and not into a
    // copy.
    return type;
}

template <class C>
void AddNoise(engine::ComponentRegistry::Type& type) {
    type.fields["m_StripeLength"] = Field<C>(&C::m_StripeLength);
    type.fields["m_NoiseTextureWidth"] = Field<C>(&C::m_NoiseTextureWidth);
    type.fields["m_NoiseTextureHeight"] = Field<C>(&C::m_NoiseTextureHeight);
}

// The interval and frequency keys are parameters because the effects save them under different
// names: m_IntervalType for plain jitter, m_IntervalType_SLJ where a line block with its own
// m_IntervalType_LB sits beside it.
template <class C>
void AddJitter(engine::ComponentRegistry::Type& type, const char* interval, const char* frequency) {
    type.fields["m_JitterDirection"] = Field<C>(&C::m_JitterDirection);
    type.fields["m_JitterIndensity"] = Field<C>(&C::m_JitterIndensity);
    type.fields[interval] = Field<C>(&C::m_JitterInterval);
    type.fields[frequency] = Field<C>(&C::m_JitterFrequency);
}

template <class C>
void AddScanMosaic(engine::ComponentRegistry::Type& type) {
    type.fields["m_ScanFactor"] = Field<C>(&C::m_ScanFactor);
    type.fields["m_FadeOutTo"] = Field<C>(&C::m_FadeOutTo);
    type.fields["m_FadeOut"] = Field<C>(&C::m_FadeOut);
    type.fields["m_Mosaic_U"] = Field<C>(&C::m_Mosaic_U);
    type.fields["m_Mosaic_V"] = Field<C>(&C::m_Mosaic_V);
    type.fields["m_MosaicDensity"] = Field<C>(&C::m_MosaicDensity);
    type.fields["m_MosaicMaskSpeed"] = Field<C>(&C::m_MosaicMaskSpeed);
}

template <class C>
void AddLineBlock(engine::ComponentRegistry::Type& type, const char* lines) {
    AddJitter<C>(type, "m_IntervalType_SLJ", "m_Frequency_SLJ");
    type.fields["m_GrayIntensity"] = Field<C>(&C::m_GrayIntensity);
    type.fields["m_HueIntensity"] = Field<C>(&C::m_HueIntensity);
    type.fields["m_BlockDirection"] = Field<C>(&C::m_BlockDirection);
    type.fields["m_Amount"] = Field<C>(&C::m_Amount);
    // Saved as m_LinesWidth by one effect and as m_LinesHeight by the other, both landing in
    // m_Lines.
    type.fields[lines] = Field<C>(&C::m_Lines);
    type.fields["m_Speed"] = Field<C>(&C::m_Speed);
    type.fields["m_Offset"] = Field<C>(&C::m_Offset);
    type.fields["m_Alpha"] = Field<C>(&C::m_Alpha);
    type.fields["m_IntervalType_LB"] = Field<C>(&C::m_IntervalType_LB);
    type.fields["m_Frequency_LB"] = Field<C>(&C::m_Frequency_LB);
}

}  // namespace

void RegisterGlitchComponents(engine::ComponentRegistry& registry) {
    using DS = UIGlitchDigitalStripe;
    auto& ds = AddEffect<DS>(registry, "UIGlitchDigitalStripe");
    ds.fields["m_Intensity"] = Field<DS>(&DS::m_Intensity);
    ds.fields["m_Frequncy"] = Field<DS>(&DS::m_Frequncy);
    AddNoise<DS>(ds);

    using SLJ = UIGlitchScanLineJitter;
    auto& slj = AddEffect<SLJ>(registry, "UIGlitchScanLineJitter");
    AddJitter<SLJ>(slj, "m_IntervalType", "m_Frequency");

    using DSSLJ = UIGlitchDigitalStripeAndScanlineJitter;
    auto& dsslj = AddEffect<DSSLJ>(registry, "UIGlitchDigitalStripeAndScanlineJitter");
    dsslj.fields["m_Intensity"] = Field<DSSLJ>(&DSSLJ::m_Intensity);
    dsslj.fields["m_FrequencyOfDigitalStripe"] = Field<DSSLJ>(&DSSLJ::m_FrequencyOfDigitalStripe);
    AddNoise<DSSLJ>(dsslj);
    AddJitter<DSSLJ>(dsslj, "m_IntervalType", "m_FrequencyOfScanLineJitter");

    using LB = UIGlitchScanLineJitterAndLineBlock;
    auto& lb = AddEffect<LB>(registry, "UIGlitchScanLineJitterAndLineBlock");
    AddLineBlock<LB>(lb, "m_LinesWidth");
    lb.fields["m_EffectType"] = Field<LB>(&LB::m_EffectType);

    using UB = UIGlitchUber;
    auto& ub = AddEffect<UB>(registry, "UIGlitchUber");
    AddLineBlock<UB>(ub, "m_LinesHeight");
    AddNoise<UB>(ub);
    AddScanMosaic<UB>(ub);
    ub.fields["m_EffectScope"] = Field<UB>(&UB::m_EffectScope);
    ub.fields["m_TotalIntensity"] = Field<UB>(&UB::m_TotalIntensity);
    ub.fields["m_StripeFrequncy"] = Field<UB>(&UB::m_StripeFrequncy);
    ub.fields["m_StripeIntensity"] = Field<UB>(&UB::m_StripeIntensity);

    using SAM = UIScanAndMosaic;
    auto& sam = AddEffect<SAM>(registry, "UIScanAndMosaic");
    AddScanMosaic<SAM>(sam);
    // AddScanMosaic leaves the hue out, because UIGlitchUber already gets m_HueIntensity from
    // AddLineBlock; this effect has to add it by itself.
    sam.fields["m_HueIntensity"] = Field<SAM>(&SAM::m_HueIntensity);
}

}  // namespace YarvGame::UI::Effect
