/*
 * Binds three effect component classes to names in a component registry, and fills each class's
 * `fields` table with setters keyed by setting name. Plain values go through `Member`. Handles and
 * the curve are wrapped in `OfComponent` around a helper that suits the field's type.
 */
#include "effects/motion/MotionComponents.h"

#include "effects/motion/EffectAlphaCtrl.h"
#include "effects/motion/EffectPlayer.h"
#include "effects/motion/ZQRFX4_ScaleCurves.h"
#include "engine/assets/CurveFields.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Effects {

void RegisterMotionComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    using engine::fields::NodeObject;
    using engine::fields::OfComponent;
    using engine::fields::Ref;
    // Bound by reference so the setters land in the registered entry; a copy would be filled and
    // then dropped.
    auto& player = Add<EffectPlayer>(r, "EffectPlayer").fields;
    player["holdEffect"] = OfComponent<EffectPlayer>(NodeObject(&EffectPlayer::holdEffect));
    player["moveEffect"] = OfComponent<EffectPlayer>(NodeObject(&EffectPlayer::moveEffect));
    player["highlightEffect"] = OfComponent<EffectPlayer>(NodeObject(&EffectPlayer::highlightEffect));
    // These two handles point at transforms and so use `Ref`; the three above point at scene
    // objects and use `NodeObject`.
    player["intervalTrans"] = OfComponent<EffectPlayer>(Ref(&EffectPlayer::intervalTrans));
    player["toTrans"] = OfComponent<EffectPlayer>(Ref(&EffectPlayer::toTrans));
    player["highlightTime"] = Member(&EffectPlayer::highlightTime);
    Add<EffectAlphaCtrl>(r, "EffectAlphaCtrl").fields["m_alpha"] = Member(&EffectAlphaCtrl::m_alpha);
    auto& scale = Add<ZQRFX4_ScaleCurves>(r, "ZQRFX4_ScaleCurves").fields;
    scale["FloatCurve"] = OfComponent<ZQRFX4_ScaleCurves>(engine::fields::Curve(&ZQRFX4_ScaleCurves::FloatCurve));
    scale["GraphTimeMultiplier"] = Member(&ZQRFX4_ScaleCurves::GraphTimeMultiplier);
    scale["GraphIntensityMultiplier"] = Member(&ZQRFX4_ScaleCurves::GraphIntensityMultiplier);
    scale["IsLoop"] = Member(&ZQRFX4_ScaleCurves::IsLoop);
}

}  // namespace YarvGame::Effects
