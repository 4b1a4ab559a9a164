#pragma once
// Script-facing lookups by text type, and the text component that fills itself from a string table.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/common/Format.h"
#include "engine/core/Component.h"
#include "engine/wiring/Slot.h"
#include "foundation/language/LanguageModule.h"

namespace engine {
class SceneObject;
}

namespace YarvGame::Language {

enum class TextType : int { INTERFACE = 0, HINT = 1 };

class LanguageService {
public:
    static LanguageService& Instance();
    static void Clear();
    static bool HasInstance();

    // Runs a script chunk for the deprecation report; empty, the chunk goes to the facade's Lua manager.
    static inline engine::Slot<void(const std::string& chunk)> runChunk{"LanguageService.runChunk", "tests",
                                                                        engine::SlotUse::Override};

    std::string GetLanguageText(const std::string& str) const;
    std::string GetLanguageTextWithParam(const std::string& str, std::span<const engine::FormatArg> args) const;
    std::string GetLanguageText(TextType Type, int ID) const;
    std::string GetLanguageTextWithParam(TextType Type, int ID, std::span<const engine::FormatArg> args) const;
    static std::string GetStringType(TextType type);

private:
    static void ReportDeprecated(TextType type, int ID, bool withParam);
};

class ITextFinder {
public:
    virtual ~ITextFinder() = default;
    virtual void SetText(engine::SceneObject* go, const std::string& text) = 0;
};

class TextFinder : public ITextFinder {
public:
    // The one finder; the first call installs it for every LanguageText.
    static TextFinder& Inst();
    // The rich-text component first, then the toolkit text; neither logs "Can not find text component".
    void SetText(engine::SceneObject* go, const std::string& text) override;
};

class LanguageText : public engine::Component {
public:
    int ID = 0;  // negative: the text is left as it is
    std::string Type;
    LanguageModule* Localization = nullptr;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<LanguageText>(*this); }

    static void SetTextFinder(ITextFinder* finder) { textFinder = finder; }
    static ITextFinder* TextFinderInstalled() { return textFinder; }

    void Start() override;

private:
    static inline ITextFinder* textFinder = nullptr;
};

}  // namespace YarvGame::Language
