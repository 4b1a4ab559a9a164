/*
 * Plays a text on a label by stepping a coroutine through its characters. PlayDrama ends the
 * previous play and starts Play, which turns the command tags into a list of values with character
 * indexes, sets the label to the text without them, and then for each index waits as long as
 * WaitFor says before the effect object shows one more character. The effect object remembers the
 * clean text and rewrites the label around it, so it must be created after the label's text is
 * set. The end of a play and ShowAllText both restore the clean text first and then call the
 * finish callbacks.
 */
#include "ui_widgets/text/DramaWordPlay.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include <utf8.h>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::UIWidgets {

namespace {

// The text's tags, found in one pass. A command reads "<cmd=NAME value=NUMBER>": the name is any run of at
// least one character, the shortest one that a " value=" with a number and a ">" follows; the number is
// digits with an optional fraction and an optional "%". Every other "<", followed by at least one character
// and a ">", opens a plain tag that ends at the first such ">". Texts come from configuration and from
// players, so the scan never backtracks: each position is looked at a bounded number of times.
class TagScanner {
public:
    static constexpr size_t npos = std::string::npos;

    // Both views point into the scanned text, which has to outlive the command.
    struct Command {
        size_t begin = 0, end = 0;
        std::string_view name, value;
    };

    // Fills the tables from right to left so that each entry can build on the one after it; the
    // extra last slot stays npos and ends the chain. For "<cmd=stop value=2>", tailEnd_[9] is 18,
    // nextTail_ is 9 for positions 0 to 9, and nextClose_ is 17 for positions 0 to 17.
    explicit TagScanner(std::string_view text)
        : text_(text),
          tailEnd_(text.size() + 1, npos),
          nextTail_(text.size() + 1, npos),
          nextClose_(text.size() + 1, npos) {
        for (size_t e = text.find(kValue); e != npos; e = text.find(kValue, e + 1)) tailEnd_[e] = TailEnd(e);
        for (size_t i = text.size(); i-- > 0;) {
            nextTail_[i] = tailEnd_[i] != npos ? i : nextTail_[i + 1];
            nextClose_[i] = text[i] == '>' ? i : nextClose_[i + 1];
        }
    }

    // The command that starts at `p`, if one does.
    std::optional<Command> CommandAt(size_t p) const {
        if (text_.compare(p, kOpen.size(), kOpen) != 0) return std::nullopt;
        const size_t nameBegin = p + kOpen.size();
        if (nameBegin + 1 > text_.size()) return std::nullopt;
        // Starting one past nameBegin forces a name of at least one character. In "<cmd=stop
        // value=2>" nameBegin is 5 and nameEnd 9, so the name is "stop"; the value starts at 16
        // and, with end at 18, is one character long.
        const size_t nameEnd = nextTail_[nameBegin + 1];
        if (nameEnd == npos) return std::nullopt;
        const size_t valueBegin = nameEnd + kValue.size();
        const size_t end = tailEnd_[nameEnd];
        return Command{p, end, text_.substr(nameBegin, nameEnd - nameBegin),
                       text_.substr(valueBegin, end - 1 - valueBegin)};
    }

    // The end of the plain tag that starts at `p`, or npos.
    size_t PlainTagEnd(size_t p) const {
        // A command gives npos here, which lets it survive the pass that strips plain tags. The
        // search for ">" starts at p + 2 because a tag needs some content: "<>a>" is one tag of
        // four characters.
        if (text_[p] != '<' || CommandAt(p) || p + 2 > text_.size()) return npos;
        const size_t close = nextClose_[p + 2];
        return close == npos ? npos : close + 1;
    }

private:
    static constexpr std::string_view kOpen = "<cmd=";
    static constexpr std::string_view kValue = " value=";

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Where " value=NUMBER>" at `e` ends, or npos.
    size_t TailEnd(size_t e) const {
        size_t q = e + kValue.size();
        const size_t digitsBegin = q;
        while (q < text_.size() && IsDigit(text_[q])) ++q;
        // Digits must stand directly before the end of the number: "2", "2.5" and ".5" pass, while
        // "2." resets the flag and is refused.
        bool digitsAfterDot = q > digitsBegin;
        if (q < text_.size() && text_[q] == '.') {
            ++q;
            const size_t fraction = q;
            while (q < text_.size() && IsDigit(text_[q])) ++q;
            digitsAfterDot = q > fraction;
        }
        if (!digitsAfterDot) return npos;
        if (q < text_.size() && text_[q] == '%') ++q;
        return q < text_.size() && text_[q] == '>' ? q + 1 : npos;
    }

    std::string_view text_;
    std::vector<size_t> tailEnd_;    // by position of " value=": the end of a whole command tail there
    std::vector<size_t> nextTail_;   // the first position at or after i where a command tail starts
    std::vector<size_t> nextClose_;  // the first ">" at or after i
};

// The text without the tags `tagEnd` finds (it gives npos where none starts).
template <typename TagEnd>
std::string WithoutTags(std::string_view text, TagEnd tagEnd) {
    // Works on positions of the original text, so a "<" and a ">" brought together by a removal
    // are not taken for a tag in the same pass. The end that tagEnd returns must lie beyond p, or
    // the loop would not move on.
    std::string out;
    out.reserve(text.size());
    for (size_t p = 0; p < text.size();) {
        const size_t end = text[p] == '<' ? tagEnd(p) : TagScanner::npos;
        if (end == TagScanner::npos) {
            out += text[p++];
        } else {
            p = end;
        }
    }
    return out;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool ParseFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The number must fill the whole string; an empty string, trailing characters or a value out
    // of float range fail.
    return ec == std::errc() && ptr == end;
}

// Counts code points, so a two-byte "é" is one character. Invalid UTF-8 falls back to the byte
// count instead of letting the exception out.
int32_t CharacterCount(const std::string& s) {
    try {
        return int32_t(utf8::distance(s.begin(), s.end()));
    } catch (const utf8::exception&) {
        return int32_t(s.size());
    }
}

}  // namespace

// ---------------------------------------------------------------- the effect

DramaWordPlayEffect::DramaWordPlayEffect(engine::RichText* label, engine::Material* material, bool keepEffect,
                                         int32_t effectCount)
    : m_TextComponent(label),
      m_FalbackText(label ? label->text() : std::string()),
      m_HasEffect(material != nullptr),
      m_KeepEffect(keepEffect),
      m_EffectCount(effectCount) {
    // No closing tag is ever added: the material runs from the insertion point to the end of the
    // text, and the limit on visible characters hides the rest.
    if (material) m_StartTag = "<material=\"" + material->name() + "\">";
}

void DramaWordPlayEffect::Reset() {
    if (engine::RichText* label = m_TextComponent.Get()) label->SetMaxVisibleCharacters(0);
}

void DramaWordPlayEffect::SetCharacterEffect(int32_t i) {
    engine::RichText* label = m_TextComponent.Get();
    if (!label) return;
    // Removes the tag of the previous step, so that tags do not pile up and the character
    // positions read below belong to the clean text.
    if (m_HasEffect && !m_KeepEffect) label->SetText(m_FalbackText);
    label->SetMaxVisibleCharacters(i + 1);
    // The mesh must be rebuilt before textInfo is read, since the count and the positions have to
    // match the text just set.
    label->ForceMeshUpdate();
    // With m_KeepEffect the tag goes in once, at character 0, and stays. At i equal to the
    // character count there is no new character to mark.
    if (m_HasEffect && i != label->textInfo().characterCount && (i == 0 || !m_KeepEffect)) AddEffectAt(i);
}

void DramaWordPlayEffect::AddEffectAt(int32_t i) {
    engine::RichText* label = m_TextComponent.Get();
    if (!label) return;
    const auto& chars = label->textInfo().characterInfo;
    // The first of the last m_EffectCount characters: with i = 5 and a count of 3 it is 3, so
    // characters 3 to 5 carry the effect. Near the start it is held at 0.
    const int32_t s = std::max(i - m_EffectCount + 1, 0);
    if (size_t(s) >= chars.size()) return;
    std::string text = label->text();
    // The insertion uses the character's place in the source text, which differs from its number
    // once markup stands before it.
    text.insert(size_t(chars[size_t(s)].index), m_StartTag);
    label->SetText(text);
}

void DramaWordPlayEffect::EndEffect() {
    engine::RichText* label = m_TextComponent.Get();
    if (!label) return;
    // Without a material the text was never changed, so there is nothing to restore.
    if (m_HasEffect) label->SetText(m_FalbackText);
    label->SetMaxVisibleCharacters(99999);
}

// ---------------------------------------------------------------- the component

engine::RichText* DramaWordPlay::Label() {
    // The search runs once, even if it finds nothing, so a label added to the object later is not
    // picked up.
    if (!labelLooked_) {
        labelLooked_ = true;
        m_richTextLabel = engine::Handle<engine::RichText>(sceneObject()->GetComponent<engine::RichText>());
    }
    return m_richTextLabel.Get();
}

// Removes commands only; other markup stays for the label to interpret.
std::string DramaWordPlay::GetNoCmdText(const std::string& text) {
    const TagScanner scanner(text);
    return WithoutTags(text, [&](size_t p) {
        const auto command = scanner.CommandAt(p);
        return command ? command->end : TagScanner::npos;
    });
}

// Strips plain tags first so that indexes count shown characters rather than markup.
// "<b>Hi<cmd=stop value=2></b>!" becomes "Hi<cmd=stop value=2>!", and the stop gets index 2, the
// wait before "!".
void DramaWordPlay::ParseInputText(const std::string& text) {
    const std::string pure =
        WithoutTags(text, [scanner = TagScanner(text)](size_t p) { return scanner.PlainTagEnd(p); });
    s_TextBuilder.clear();
    m_CmdInfos.clear();
    const TagScanner scanner(pure);
    size_t previous = 0;
    for (size_t p = pure.find('<'); p != std::string::npos; p = pure.find('<', p)) {
        const auto command = scanner.CommandAt(p);
        if (!command) {
            ++p;
            continue;
        }
        s_TextBuilder.append(pure, previous, p - previous);
        // Moves past the tag before its value is checked, so a command with a refused number still
        // adds nothing to the count.
        previous = p = command->end;
        float value = 0.0f;
        if (!ParseFloat(std::string(command->value), value)) {
            engine::Log::Error("ParseInputText error,value error:" + std::string(command->value));
            continue;
        }
        // Spaces around the name are ignored, and any name other than "stop" is taken as a speed
        // command.
        const CmdTypeEnum type = Trim(std::string(command->name)) == "stop" ? CmdTypeEnum::stop : CmdTypeEnum::speed;
        m_CmdInfos.push_back({type, value, CharacterCount(s_TextBuilder)});
    }
}

float DramaWordPlay::WaitFor(int32_t i) {
    std::optional<float> stop;
    for (auto it = m_CmdInfos.begin(); it != m_CmdInfos.end();) {
        if (it->index != i) {
            ++it;
            continue;
        }
        if (it->cmdType == CmdTypeEnum::speed) {
            // A speed of zero is ignored because the wait divides by it.
            if (it->value > 0.0f) speed = it->value;
        } else {
            stop = it->value;
        }
        it = m_CmdInfos.erase(it);
    }
    return stop ? *stop : 1.0f / speed;
}

void DramaWordPlay::Finish() {
    if (onPlayFinished) onPlayFinished();
    if (onPlayFinishedLua.IsValid()) onPlayFinishedLua.CallLogged({});
}

// Leaves the label as the play left it and calls no callback; the callers restore the text through
// EndEffect.
void DramaWordPlay::StopPlay() {
    if (m_Play.IsRunning()) StopRoutine(m_Play);
    m_Play = {};
}

// Takes the text by value because the coroutine goes on running after the caller's string may be
// gone.
engine::Routine DramaWordPlay::Play(std::string text, float playSpeed) {
    engine::RichText* label = Label();
    if (!label) co_return;
    ParseInputText(text);
    label->SetText(GetNoCmdText(text));
    m_PlayEffect = std::make_unique<DramaWordPlayEffect>(label, textEffectMaterial.Get(), keepEffect, effectCount);
    m_PlayEffect->Reset();
    co_await engine::NextFrame();
    // The label may have been destroyed during the frame just waited for, so the handle is asked
    // again.
    label = m_richTextLabel.Get();
    if (!label) co_return;
    label->ForceMeshUpdate();
    totalVisibleCharacters = label->textInfo().characterCount;
    // A text with no visible characters ends here, without the finish callbacks.
    if (totalVisibleCharacters == 0) co_return;
    speed = playSpeed;
    // Runs one step beyond the last character. With 3 characters, steps 0 to 2 show them and step
    // 3 only waits, so a command placed after the last character still takes effect before the
    // play ends.
    for (int32_t i = 0;; ++i) {
        currentIndex = i;
        co_await engine::WaitSeconds(WaitFor(i));
        m_PlayEffect->SetCharacterEffect(i);
        if (i >= totalVisibleCharacters) {
            currentIndex = 0;
            m_PlayEffect->EndEffect();
            Finish();
            co_return;
        }
    }
}

void DramaWordPlay::PlayDrama(std::optional<std::string> text, float playSpeed) {
    engine::RichText* label = Label();
    // Without a text the label's present one is played; it is copied before anything below can
    // change the label.
    const std::string source = text ? *text : (label ? label->text() : std::string());
    StopPlay();
    // Has to come before the new text is set, because it may write the old play's clean text back
    // to the label.
    if (m_PlayEffect) m_PlayEffect->EndEffect();
    if (playSpeed <= 0.0f) {
        if (label) label->SetText(GetNoCmdText(source));
        return;
    }
    m_Play = StartRoutine(Play(source, playSpeed));
}

// Calls the finish callbacks even if no play was running.
void DramaWordPlay::ShowAllText() {
    StopPlay();
    currentIndex = 0;
    if (m_PlayEffect) m_PlayEffect->EndEffect();
    Finish();
}

// Commands are dropped without being carried out, and no finish callback is called.
void DramaWordPlay::ShowDramaAllText(const std::string& text) {
    if (engine::RichText* label = Label()) label->SetText(GetNoCmdText(text));
}

void DramaWordPlay::Start() {
    // Plays the text already on the label; a speed of zero or less shows it at once.
    if (autoPlay) PlayDrama(std::nullopt, speed);
}

// Lets go of both callbacks and whatever they hold.
void DramaWordPlay::OnDestroy() {
    onPlayFinishedLua = {};
    onPlayFinished = nullptr;
}

YARV_LUA_PUBLISH(DramaWordPlay) {
    using D = DramaWordPlay;
    // Scripts get only the Lua callback; onPlayFinished is left to C++ callers.
    engine::LuaClass<D>("DramaWordPlay")
        .Method("PlayDrama", &D::PlayDrama)
        .Method("ShowAllText", &D::ShowAllText)
        .Method("ShowDramaAllText", &D::ShowDramaAllText)
        .Static("GetNoCmdText", &D::GetNoCmdText)
        .Field("speed", &D::speed)
        .Field("autoPlay", &D::autoPlay)
        .Field("keepEffect", &D::keepEffect)
        .Field("effectCount", &D::effectCount)
        .Field("textEffectMaterial", &D::textEffectMaterial)
        .Field("onPlayFinishedLua", &D::onPlayFinishedLua);
}

}  // namespace YarvGame::UIWidgets
