#pragma once
// Keeps the colour tags inside a plain UI text at the text's own opacity, so that fading the text fades
// its coloured words too.

#include <cstdint>
#include <regex>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace YarvGame::UIWidgets {

class TextAlphaAdapter : public engine::Component {
public:
    engine::Handle<engine::Text> text;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // The text with every colour tag carrying the opacity as its last two digits.
    static std::string ApplyAlpha(const std::string& source, float opacity);

private:
    void Listen();
    void Rewrite();

    bool started_ = false;
    int32_t listener_ = 0;
};

}  // namespace YarvGame::UIWidgets
