#include "ui/scrollers/ScrollerComponents.h"

#include "engine/assets/FieldSetters.h"
#include "engine/ui/UiComponents.h"
#include "ui/scrollers/ReScrollRect.h"

namespace YarvGame::UI {

void RegisterScrollerComponents(engine::ComponentRegistry& r) {
    engine::AddScrollRectFields(engine::fields::Add<ReScrollRect>(r, "ReScrollRect"));
}

}  // namespace YarvGame::UI
