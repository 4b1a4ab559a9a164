#pragma once
// Story text revealed one character at a time on a rich-text label. Inline command tags
// ("<cmd=stop value=2>", "<cmd=speed value=20>") pause the reveal or change its speed at the character
// they precede and never show; an optional effect material trails the newest characters.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Text.h"

namespace YarvGame::UIWidgets {

enum class CmdTypeEnum : int32_t { stop = 0, speed = 1 };

struct CmdInfo {
    CmdTypeEnum cmdType = CmdTypeEnum::stop;
    float value = 0.0f;
    int32_t index = 0;  // tag-free characters before the command
};

// The per-character effect of one play.
class DramaWordPlayEffect {
public:
    DramaWordPlayEffect(engine::RichText* label, engine::Material* material, bool keepEffect, int32_t effectCount);
    // Every character hidden.
    void Reset();
    // Characters 0 to i shown, the effect moved on.
    void SetCharacterEffect(int32_t i);
    void AddEffectAt(int32_t i);
    // The clean text back and every character shown.
    void EndEffect();

    engine::Handle<engine::RichText> m_TextComponent;
    std::string m_FalbackText;
    bool m_HasEffect = false;
    std::string m_StartTag;
    bool m_KeepEffect = false;
    int32_t m_EffectCount = 1;
};

class DramaWordPlay : public engine::Component {
public:
    float speed = 1.0f;
    bool autoPlay = false;
    bool keepEffect = false;
    int32_t effectCount = 1;
    engine::Handle<engine::Material> textEffectMaterial;
    engine::LuaFunction onPlayFinishedLua;
    std::function<void()> onPlayFinished;

    int32_t currentIndex = 0;
    int32_t totalVisibleCharacters = 0;

    // A running play stopped first, silently; speed at most 0 sets the text at once.
    void PlayDrama(std::optional<std::string> text, float playSpeed);
    void ShowAllText();
    void ShowDramaAllText(const std::string& text);
    static std::string GetNoCmdText(const std::string& text);

    bool playing() const { return m_Play.IsRunning(); }
    const std::vector<CmdInfo>& commands() const { return m_CmdInfos; }

    void Start() override;
    void OnDestroy() override;

private:
    engine::RichText* Label();
    void ParseInputText(const std::string& text);
    float WaitFor(int32_t i);
    void Finish();
    void StopPlay();
    engine::Routine Play(std::string text, float playSpeed);

    engine::Handle<engine::RichText> m_richTextLabel;
    bool labelLooked_ = false;
    engine::RoutineHandle m_Play;
    std::unique_ptr<DramaWordPlayEffect> m_PlayEffect;
    std::vector<CmdInfo> m_CmdInfos;
    static inline std::string s_TextBuilder;
};

}  // namespace YarvGame::UIWidgets
