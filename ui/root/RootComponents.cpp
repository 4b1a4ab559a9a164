/*
 * Registers the UI root's components by name, each with a factory, and gives those with authored
 * fields a table of setters. An authored value reaches its component through the setter stored
 * under the field's name, which turns away a value of the wrong type. The names are the link to
 * the authored data, so changing one here cuts off the data that uses it.
 */
#include "ui/root/RootComponents.h"

#include "engine/assets/FieldSetters.h"

#include "ui/root/AdjustFullScreen.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/SortingLayerController.h"
#include "ui/root/UIAdapter.h"
#include "ui/root/UIButtonHelper.h"
#include "ui/root/YarvEffectMask.h"

namespace YarvGame {

namespace {

// T needs a default constructor. The returned entry is the registry's own, so setters added to its
// fields take effect there.
template <class T>
engine::ComponentRegistry::Type& Add(engine::ComponentRegistry& r, const char* name) {
    return r.Register(name, [] { return std::make_unique<T>(); });
}

template <class T, class V, class F>
engine::ComponentRegistry::Setter Field(F apply) {
    // A value holding another type returns false and leaves the component untouched. The cast to T
    // is not checked, so a setter belongs only under the type it was built for.
    return [apply](engine::Component& c, const engine::FieldValue& value) {
        auto* v = std::get_if<V>(&value);
        if (!v) return false;
        apply(static_cast<T&>(c), *v);
        return true;
    };
}

}  // namespace

void RegisterRootComponents(engine::ComponentRegistry& r) {
    auto& adjust = Add<ScalerAdjust>(r, "ScalerAdjust").fields;
    adjust["ModeReferResolution"] =
        Field<ScalerAdjust, glm::vec2>([](ScalerAdjust& s, const glm::vec2& v) { s.ModeReferResolution = v; });
    adjust["_uiRoot"] =
        Field<ScalerAdjust, std::string>([](ScalerAdjust& s, const std::string& v) { s._uiRootPath = v; });

    auto& adapter = Add<UIAdapter>(r, "UIAdapter").fields;
    adapter["_mode"] = Field<UIAdapter, double>([](UIAdapter& a, double v) { a._mode = UIAdapter::Mode(int(v)); });

    auto& fitter = Add<AdjustFullScreen>(r, "AdjustFullScreen").fields;
    // Authored as the enum's number, so renumbering _Mode would change existing data: 2 selects
    // RatioRawImage.
    fitter["mode"] = Field<AdjustFullScreen, double>(
        [](AdjustFullScreen& a, double v) { a.mode = AdjustFullScreen::_Mode(int(v)); });
    fitter["_delayExecute"] = Field<AdjustFullScreen, bool>([](AdjustFullScreen& a, bool v) { a._delayExecute = v; });

    auto& follower = Add<AdjustPos>(r, "AdjustPos").fields;
    // AdjustPos joins its target's list in Awake, so this reference has to be set before then.
    follower["followTarget"] =
        engine::fields::OfComponent<AdjustPos>(engine::fields::NodeComponent(&AdjustPos::followTarget));
    follower["_delayExecute"] = engine::fields::Member(&AdjustPos::_delayExecute);
    follower["adjustScale"] = engine::fields::Member(&AdjustPos::adjustScale);
    follower["forceAdjustPosXInScreen"] = engine::fields::Member(&AdjustPos::forceAdjustPosXInScreen);

    auto& video = Add<AdjustVideo>(r, "AdjustVideo").fields;
    video["isDebug"] = engine::fields::Member(&AdjustVideo::isDebug);
    video["oriHeight"] = engine::fields::Member(&AdjustVideo::oriHeight);
    Add<UIScreenAdapter>(r, "UIScreenAdapter");
    Add<UIButtonHelper>(r, "UIButtonHelper");
    Add<YarvEffectMask>(r, "YarvEffectMask").fields["effectStencilOffset"] =
        Field<YarvEffectMask, double>([](YarvEffectMask& m, double v) { m.effectStencilOffset = int32_t(v); });
    RegisterSortingLayerComponents(r);
}

}  // namespace YarvGame
