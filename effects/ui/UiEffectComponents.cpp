#include "effects/ui/UiEffectComponents.h"

#include "effects/ui/NormalItemEffect.h"
#include "effects/ui/UIBlink.h"
#include "effects/ui/UIButtonEffect.h"
#include "effects/ui/UIClickEffect.h"
#include "effects/ui/UIEffAttacher.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Effects {

void RegisterUiEffectComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    auto& button = Add<UIButtonEffect>(r, "UIButtonEffect").fields;
    button["longPressEffectName"] = Member(&UIButtonEffect::longPressEffectName);
    button["upBuleEffectName"] = Member(&UIButtonEffect::upBuleEffectName);
    button["upYellowEffectName"] = Member(&UIButtonEffect::upYellowEffectName);
    button["isFirstEffect"] = Member(&UIButtonEffect::isFirstEffect);
    button["isSecondEffect"] = Member(&UIButtonEffect::isSecondEffect);
    button["isImageInChild"] = Member(&UIButtonEffect::isImageInChild);
    button["imageInWhichChild"] = Member(&UIButtonEffect::imageInWhichChild);
    button["specialScale"] = Member(&UIButtonEffect::specialScale);
    button["specialPosition"] = Member(&UIButtonEffect::specialPosition);
    button["showPointUpEffect"] = Member(&UIButtonEffect::showPointUpEffect);

    auto& click = Add<UIClickEffect>(r, "UIClickEffect").fields;
    click["duration"] = Member(&UIClickEffect::duration);
    click["scale"] = Member(&UIClickEffect::scale);
    click["offset"] = Member(&UIClickEffect::offset);
    click["effectAssetName"] = Member(&UIClickEffect::effectAssetName);

    auto& attacher = Add<UIEffAttacher>(r, "UIEffAttacher").fields;
    // The members its base carries, named as the attacher's.
    attacher["ChangeEffTransform"] = Member<UIEffAttacher, bool>(&UIEffAttacher::ChangeEffTransform);
    attacher["EffectPos"] = Member<UIEffAttacher, glm::vec3>(&UIEffAttacher::EffectPos);
    attacher["EffectScale"] = Member<UIEffAttacher, glm::vec3>(&UIEffAttacher::EffectScale);
    attacher["SceneObjectCtrl"] = Member<UIEffAttacher, bool>(&UIEffAttacher::SceneObjectCtrl);
    Add<UIMultiEffAttacher>(r, "UIMultiEffAttacher");

    auto& blink = Add<UIBlink>(r, "UIBlink").fields;
    blink["BlinkFrequency"] = Member(&UIBlink::BlinkFrequency);
    blink["IsRandomFrequency"] = Member(&UIBlink::IsRandomFrequency);
    blink["AlphaScale"] = Member(&UIBlink::AlphaScale);
    blink["IsInfinite"] = Member(&UIBlink::IsInfinite);
    blink["Duration"] = Member(&UIBlink::Duration);
    blink["AutoStart"] = Member(&UIBlink::AutoStart);
    Add<NormalItemEffect>(r, "NormalItemEffect");
}

}  // namespace YarvGame::Effects
