/*
 * Gives scripts and UI components their localised text, while the text itself stays in
 * LanguageModule. LanguageService turns a text type into a table name and forwards the lookup, so
 * it holds no text of its own. LanguageText does its lookup at Start directly through
 * LanguageModule and hands the result to the installed finder, which writes it into a text
 * component. The publishing blocks at the end expose the enumeration and the service to Lua.
 */
#include "foundation/language/LanguageService.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "host/lua/LuaManager.h"

namespace YarvGame::Language {

namespace {
std::unique_ptr<LanguageService>& Slot() {
    static std::unique_ptr<LanguageService> service;
    return service;
}

// Scripts pass the type as a plain number that is cast unchecked, so values outside the
// enumeration do arrive here; 7 is returned as "7" and logged as "TextType.7".
std::string TypeName(TextType type) {
    switch (type) {
        case TextType::INTERFACE: return "INTERFACE";
        case TextType::HINT: return "HINT";
    }
    return std::to_string(static_cast<int>(type));
}
}  // namespace

LanguageService& LanguageService::Instance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<LanguageService>();
    return *slot;
}

// Destroys the service, so references taken from Instance() before this dangle. The next
// Instance() call builds a new one; the loaded tables are in LanguageModule and are not touched.
void LanguageService::Clear() { Slot().reset(); }

bool LanguageService::HasInstance() { return Slot() != nullptr; }

std::string LanguageService::GetLanguageText(const std::string& str) const {
    return LanguageModule::Instance().GetLanguageText(str);
}

std::string LanguageService::GetLanguageTextWithParam(const std::string& str,
                                                      std::span<const engine::FormatArg> args) const {
    return LanguageModule::Instance().GetLanguageTextWithParam(str, args);
}

std::string LanguageService::GetLanguageText(TextType Type, int ID) const {
    // An unlisted type is reported but still answered: 5 logs an error, then reads the "COMMON"
    // table.
    if (Type != TextType::INTERFACE && Type != TextType::HINT) ReportDeprecated(Type, ID, false);
    return LanguageModule::Instance().GetConfigString(GetStringType(Type), ID);
}

std::string LanguageService::GetLanguageTextWithParam(TextType Type, int ID,
                                                      std::span<const engine::FormatArg> args) const {
    if (Type != TextType::INTERFACE && Type != TextType::HINT) ReportDeprecated(Type, ID, true);
    return LanguageModule::Instance().GetConfigStringWithParam(GetStringType(Type), ID, args);
}

// The results must match the Type of a StringConfig, since they are the keys of the module's
// tables. Anything but HINT falls back to "COMMON".
std::string LanguageService::GetStringType(TextType type) { return type == TextType::HINT ? "HINT" : "COMMON"; }

void LanguageService::ReportDeprecated(TextType type, int ID, bool withParam) {
    engine::Log::Error("TextType." + TypeName(type) + (withParam ? " is deprecated，ID：" : "is deprecated，ID：") +
                       std::to_string(ID) + ", please use TextType.INTERFACE or TextType.HINT instead .");
    // The chunk runs in Lua so that the log shows the script's call stack, which the C++ side
    // cannot give.
    static const std::string kChunk = "Debug.LogError(debug.traceback())";
    // An installed override replaces the Lua manager entirely. With neither present, the error
    // line above is the whole report.
    if (runChunk) {
        runChunk(kChunk);
    } else if (auto* lua = LuaFramework::LuaManager::Find()) {
        lua->DoString(kChunk);
    }
}

TextFinder& TextFinder::Inst() {
    // The initialiser runs once, so a finder installed later through SetTextFinder is not
    // overwritten by further Inst() calls.
    static TextFinder* finder = [] {
        static TextFinder f;
        LanguageText::SetTextFinder(&f);
        return &f;
    }();
    return *finder;
}

void TextFinder::SetText(engine::SceneObject* go, const std::string& text) {
    if (go) {
        if (auto* rich = go->GetComponent<engine::RichText>()) {
            rich->SetText(text);
            return;
        }
        if (auto* plain = go->GetComponent<engine::Text>()) {
            plain->SetText(text);
            return;
        }
    }
    engine::Log::Error("Can not find text component");
}

void LanguageText::Start() {
    // Returns before Localization is set, so it stays null on a component with a negative ID.
    if (ID < 0) return;
    Localization = &LanguageModule::Instance();
    // Without an installed finder the component's text stays unchanged, so TextFinder::Inst() or
    // SetTextFinder must run before Start.
    if (textFinder) textFinder->SetText(sceneObject(), Localization->GetConfigString(Type, ID));
}

}  // namespace YarvGame::Language

#include "engine/script/LuaClass.h"
#include "foundation/language/ScriptArgs.h"

YARV_LUA_PUBLISH_ENUM(TextType) {
    using YarvGame::Language::TextType;
    engine::LuaEnum<TextType>("YarvGame.Language.TextType")
        .Value("INTERFACE", TextType::INTERFACE)
        .Value("HINT", TextType::HINT);
}

YARV_LUA_PUBLISH(LanguageService) {
    using namespace YarvGame::Language;
    using Args = std::span<const engine::FormatArg>;
    auto service = engine::LuaClass<LanguageService>("YarvGame.Language.LanguageService");
    service.StaticProperty("Instance", [] { return &LanguageService::Instance(); })
        .Static("Clear", &LanguageService::Clear)
        // Published in this order: a number as the first argument picks the typed lookup.
        .Method("GetLanguageText", [](const LanguageService& s, int type,
                                      int id) { return s.GetLanguageText(static_cast<TextType>(type), id); })
        .Method("GetLanguageText",
                [](const LanguageService& s, const std::string& str) { return s.GetLanguageText(str); });
    // The typed form is again published ahead of the string form, for the same reason as
    // GetLanguageText.
    MethodWithParams<int, int>(service, "GetLanguageTextWithParam",
                               [](const LanguageService& s, int type, int id, Args args) {
                                   return s.GetLanguageTextWithParam(static_cast<TextType>(type), id, args);
                               });
    MethodWithParams<const std::string&>(service, "GetLanguageTextWithParam",
                                         [](const LanguageService& s, const std::string& str, Args args) {
                                             return s.GetLanguageTextWithParam(str, args);
                                         });
    service.Static("GetStringType",
                   [](int type) { return LanguageService::GetStringType(static_cast<TextType>(type)); });
}
