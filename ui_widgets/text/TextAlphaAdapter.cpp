/*
 * Keeps the alpha in rich-text colour tags equal to the opacity of the label's own colour. Start
 * and OnEnable rewrite the text and then listen for dirty vertices, so later changes run Rewrite
 * again until OnDisable stops it. ApplyAlpha does the string work and needs no label.
 */
#include "ui_widgets/text/TextAlphaAdapter.h"

#include <algorithm>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "engine/core/SceneObject.h"

namespace YarvGame::UIWidgets {

namespace {

const std::regex& Pattern() {
    static const std::regex regex("(color=#[a-f0-9]{6,8})", std::regex::icase);
    return regex;
}

// The outer cases keep the result at two digits for an opacity outside 0 to 1; 0.5 gives 127,
// hence "7f".
std::string AlphaDigits(float opacity) {
    const auto a = int32_t(opacity * 255.0f);
    if (a > 254) return "ff";
    if (a <= 0) return "00";
    return fmt::format("{:02x}", a);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not matched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string TextAlphaAdapter::ApplyAlpha(const std::string& source, float opacity) {
    std::set<std::string> tags;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), Pattern()); it != std::sregex_iterator(); ++it)
        tags.insert(it->str());
    const std::string alpha = AlphaDigits(opacity);
    // Each distinct tag is rewritten once, everywhere it stands, so that no tag gains two alphas.
    std::string marked = source;
    std::vector<std::pair<std::string, std::string>> replacements;
    for (const std::string& tag : tags) {
        // "color=#" and six digits make 13 characters. "color=#ff000080" has 15, so its last two
        // digits go before the new alpha is added; "color=#ff0000" is kept whole.
        std::string rewritten = tag.size() > 13 ? tag.substr(0, tag.size() - 2) : tag;
        replacements.emplace_back(tag, rewritten + alpha);
    }
    // Longest first, so that a shorter tag that begins a longer one does not cut into it.
    std::sort(replacements.begin(), replacements.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::vector<std::string> placeholders;
    for (size_t i = 0; i < replacements.size(); ++i) {
        // Without placeholders, "color=#ff0000" would be found again inside a longer tag already
        // rewritten to "color=#ff00007f". The end mark keeps number 1 apart from 10.
        placeholders.push_back(fmt::format("\x01{}\x02", i));
        ReplaceAll(marked, replacements[i].first, placeholders.back());
    }
    for (size_t i = 0; i < replacements.size(); ++i) ReplaceAll(marked, placeholders[i], replacements[i].second);
    return marked;
}

void TextAlphaAdapter::Start() {
    engine::Text* found = sceneObject()->GetComponent<engine::Text>();
    text = engine::Handle<engine::Text>(found);
    if (!found || !found->supportRichText) return;
    // Set only for a rich-text label, so OnEnable does nothing for other labels or before Start.
    started_ = true;
    Rewrite();
    Listen();
}

void TextAlphaAdapter::OnEnable() {
    if (!started_) return;
    Rewrite();
    Listen();
}

void TextAlphaAdapter::OnDisable() {
    if (engine::Text* t = text.Get(); t && listener_) t->UnregisterDirtyVerticesCallback(listener_);
    listener_ = 0;
}

void TextAlphaAdapter::Listen() {
    engine::Text* t = text.Get();
    // A listener_ of 0 means not registered; the check prevents a second registration.
    if (!t || listener_) return;
    listener_ = t->RegisterDirtyVerticesCallback([this] { Rewrite(); });
}

void TextAlphaAdapter::Rewrite() {
    engine::Text* t = text.Get();
    if (!t) return;
    const std::string& source = t->text();
    if (!std::regex_search(source, Pattern())) return;
    // Not listening while the text is rewritten, or the rewrite would call itself.
    const bool wasListening = listener_ != 0;
    if (wasListening) t->UnregisterDirtyVerticesCallback(listener_);
    listener_ = 0;
    t->SetText(ApplyAlpha(source, t->color().a));
    if (wasListening) Listen();
}

}  // namespace YarvGame::UIWidgets
