/*
 * Adds LanguageText to the given registry and ties the authored fields "ID" and "Type" to the
 * component's members of the same names.
 */
#include "foundation/language/LanguageComponents.h"

#include "engine/assets/FieldSetters.h"
#include "foundation/language/LanguageService.h"

namespace YarvGame::Language {

void RegisterLanguageComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    auto& text = Add<LanguageText>(r, "LanguageText").fields;
    text["ID"] = Member(&LanguageText::ID);
    text["Type"] = Member(&LanguageText::Type);
}

}  // namespace YarvGame::Language
