/*
 * Binds text widget classes to registry names and maps some of their public members to field keys
 * through setters built from member pointers. One call to RegisterTextComponents fills the
 * registry it is given.
 */
#include "ui_widgets/text/TextComponents.h"

#include "engine/assets/FieldSetters.h"
#include "ui_widgets/text/DramaWordPlay.h"
#include "ui_widgets/text/HyperLinkHelper.h"
#include "ui_widgets/text/ReInputField.h"
#include "ui_widgets/text/TextAlphaAdapter.h"

namespace YarvGame::UIWidgets {

void RegisterTextComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    // The reference returned by Add is used at once, before another type is registered.
    auto& drama = Add<DramaWordPlay>(r, "DramaWordPlay").fields;
    drama["speed"] = Member(&DramaWordPlay::speed);
    drama["autoPlay"] = Member(&DramaWordPlay::autoPlay);
    drama["keepEffect"] = Member(&DramaWordPlay::keepEffect);
    drama["effectCount"] = Member(&DramaWordPlay::effectCount);
    Add<HyperLinkHelper>(r, "HyperLinkHelper").fields["m_hoverChangeColor"] =
        Member(&HyperLinkHelper::m_hoverChangeColor);
    Add<TextAlphaAdapter>(r, "TextAlphaAdapter");
    Add<ReInputField>(r, "ReInputField");
    Add<UICharLimit>(r, "UICharLimit").fields["CharLimit"] = Member(&UICharLimit::CharLimit);
}

}  // namespace YarvGame::UIWidgets
