#include "ui_widgets/text/DramaWordPlay.h"

#include <algorithm>
#include <charconv>
#include <regex>

#include <utf8.h>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::UIWidgets {

namespace {

// Both patterns let a dot match line breaks too.
const std::regex& CommandPattern() {
    static const std::regex regex(R"(<cmd=([\s\S]+?) value=(\d*\.?\d+%?)>)");
    return regex;
}

// Every tag but the commands.
const std::regex& PurePattern() {
    static const std::regex regex(R"(<(?!cmd=[\s\S]+? value=\d*\.?\d+%?>)[\s\S]+?>)");
    return regex;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool ParseFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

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
    if (material) m_StartTag = "<material=\"" + material->name() + "\">";
}

void DramaWordPlayEffect::Reset() {
    if (engine::RichText* label = m_TextComponent.Get()) label->SetMaxVisibleCharacters(0);
}

void DramaWordPlayEffect::SetCharacterEffect(int32_t i) {
    engine::RichText* label = m_TextComponent.Get();
    if (!label) return;
    if (m_HasEffect && !m_KeepEffect) label->SetText(m_FalbackText);
    label->SetMaxVisibleCharacters(i + 1);
    label->ForceMeshUpdate();
    if (m_HasEffect && i != label->textInfo().characterCount && (i == 0 || !m_KeepEffect)) AddEffectAt(i);
}

void DramaWordPlayEffect::AddEffectAt(int32_t i) {
    engine::RichText* label = m_TextComponent.Get();
    if (!label) return;
    const auto& chars = label->textInfo().characterInfo;
    const int32_t s = std::max(i - m_EffectCount + 1, 0);
    if (size_t(s) >= chars.size()) return;
    std::string text = label->text();
    text.insert(size_t(chars[size_t(s)].index), m_StartTag);
    label->SetText(text);
}

void DramaWordPlayEffect::EndEffect() {
    engine::RichText* label = m_TextComponent.Get();
    if (!label) return;
    if (m_HasEffect) label->SetText(m_FalbackText);
    label->SetMaxVisibleCharacters(99999);
}

// ---------------------------------------------------------------- the component

engine::RichText* DramaWordPlay::Label() {
    if (!labelLooked_) {
        labelLooked_ = true;
        m_richTextLabel = engine::Handle<engine::RichText>(sceneObject()->GetComponent<engine::RichText>());
    }
    return m_richTextLabel.Get();
}

std::string DramaWordPlay::GetNoCmdText(const std::string& text) {
    return std::regex_replace(text, CommandPattern(), "");
}

void DramaWordPlay::ParseInputText(const std::string& text) {
    const std::string pure = std::regex_replace(text, PurePattern(), "");
    s_TextBuilder.clear();
    m_CmdInfos.clear();
    size_t previous = 0;
    for (auto it = std::sregex_iterator(pure.begin(), pure.end(), CommandPattern()); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        s_TextBuilder += pure.substr(previous, size_t(m.position(0)) - previous);
        previous = size_t(m.position(0) + m.length(0));
        if (m.size() != 3) {
            engine::Log::Error("ParseInputText error,Groups.Count error:" + m.str(0));
            continue;
        }
        float value = 0.0f;
        if (!ParseFloat(m.str(2), value)) {
            engine::Log::Error("ParseInputText error,value error:" + m.str(2));
            continue;
        }
        const CmdTypeEnum type = Trim(m.str(1)) == "stop" ? CmdTypeEnum::stop : CmdTypeEnum::speed;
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

void DramaWordPlay::StopPlay() {
    if (m_Play.IsRunning()) StopRoutine(m_Play);
    m_Play = {};
}

engine::Routine DramaWordPlay::Play(std::string text, float playSpeed) {
    engine::RichText* label = Label();
    if (!label) co_return;
    ParseInputText(text);
    label->SetText(GetNoCmdText(text));
    m_PlayEffect = std::make_unique<DramaWordPlayEffect>(label, textEffectMaterial.Get(), keepEffect, effectCount);
    m_PlayEffect->Reset();
    co_await engine::NextFrame();
    label = m_richTextLabel.Get();
    if (!label) co_return;
    label->ForceMeshUpdate();
    totalVisibleCharacters = label->textInfo().characterCount;
    if (totalVisibleCharacters == 0) co_return;
    speed = playSpeed;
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
    const std::string source = text ? *text : (label ? label->text() : std::string());
    StopPlay();
    if (m_PlayEffect) m_PlayEffect->EndEffect();
    if (playSpeed <= 0.0f) {
        if (label) label->SetText(GetNoCmdText(source));
        return;
    }
    m_Play = StartRoutine(Play(source, playSpeed));
}

void DramaWordPlay::ShowAllText() {
    StopPlay();
    currentIndex = 0;
    if (m_PlayEffect) m_PlayEffect->EndEffect();
    Finish();
}

void DramaWordPlay::ShowDramaAllText(const std::string& text) {
    if (engine::RichText* label = Label()) label->SetText(GetNoCmdText(text));
}

void DramaWordPlay::Start() {
    if (autoPlay) PlayDrama(std::nullopt, speed);
}

void DramaWordPlay::OnDestroy() {
    onPlayFinishedLua = {};
    onPlayFinished = nullptr;
}

YARV_LUA_PUBLISH(DramaWordPlay) {
    using D = DramaWordPlay;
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
