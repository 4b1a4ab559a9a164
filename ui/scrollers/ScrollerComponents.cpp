#include "ui/scrollers/ScrollerComponents.h"

#include "engine/assets/FieldSetters.h"
#include "engine/ui/UiComponents.h"
#include "ui/scrollers/ReScrollRect.h"
#include "ui/scrollers/UI_ScrollerCtrl.h"

namespace YarvGame::UI {

void RegisterScrollerComponents(engine::ComponentRegistry& r) {
    engine::AddScrollRectFields(engine::fields::Add<ReScrollRect>(r, "ReScrollRect"));

    using S = UI_ScrollerCtrl;
    auto& arrows = engine::fields::Add<S>(r, "UI_ScrollerCtrl").fields;
    arrows["button_L"] = engine::fields::Member(&S::button_LPath);
    arrows["button_R"] = engine::fields::Member(&S::button_RPath);
    arrows["button_U"] = engine::fields::Member(&S::button_UPath);
    arrows["button_D"] = engine::fields::Member(&S::button_DPath);
    arrows["obj_Content"] = engine::fields::Member(&S::obj_ContentPath);
    arrows["move_offset"] = engine::fields::Member(&S::move_offset);
}

}  // namespace YarvGame::UI
