#pragma once
// The battle's interface layer: floating words over units (damage, heals, states) pooled per template and
// released when their jump animation ends, unit picking by the marker nearest to a tap, a pooled text that
// goes back after a delay, and the turn countdown in whole seconds of game time. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <tsl/ordered_map.h>

#include "actor/battle/HandCards.h"
#include "assets/pool/PoolCtrl.h"
#include "assets/pool/SceneObjectPool.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "ui_widgets/text/GeneralText.h"

namespace YarvGame::Battle {

class JumpWordConfig : public engine::Component, public engine::IAnimationEventReceiver {
public:
    using ReleaseFunc = std::function<void(engine::SceneObject*)>;
    static constexpr const char* kTweenComplete = "OnTweenComplete";

    std::vector<engine::Handle<engine::SceneObject>> textObjs;
    std::vector<engine::Handle<engine::UiImage>> images;
    float ItemHeight = 50.0f;
    int32_t ExtraId = 0;
    glm::vec3 FollowPos{0.0f};
    glm::vec3 FollowOffset{0.0f};
    glm::vec3 QueueOffset{0.0f};
    bool IsForceHide = false;
    engine::Handle<engine::Animator> JumpAnimate;

    void Show(const std::string& text, bool refresh = false);
    void ForceHide();
    void SetPause(bool pause);
    void SetFollowState(bool state) { follow_ = state; }
    void SetText(const std::string& text, int32_t index = 0);
    void SetImage(const std::string& spriteName, int32_t index = 0);
    void SetColor(glm::vec4 color);
    void SetShadowColor(glm::vec4 color);
    void SetReleaseFunc(ReleaseFunc release) { release_ = std::move(release); }
    // The end of the jump animation: releases the word once, however often it is called.
    void OnTweenComplete();

    bool IsFinished() const { return finished_; }
    bool IsPaused() const { return paused_; }
    int32_t JumpStateHash() const { return jumpStateHash_; }
    const std::vector<std::shared_ptr<UIWidgets::GeneralText>>& Texts() const { return texts_; }

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override { finished_ = true; }
    bool ReceiveAnimationEvent(const engine::AnimationEvent& event) override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void Release();

    std::vector<std::shared_ptr<UIWidgets::GeneralText>> texts_;
    ReleaseFunc release_;
    bool finished_ = false;
    bool follow_ = true;
    bool paused_ = false;
    int32_t jumpStateHash_ = 0;
    std::string jumpState_;
};

class BattleJumpWordMgr : public engine::Component {
public:
    BattleJumpWordMgr() = default;
    // Its pools are its own: a copy (Clone) builds pools of its own when it wakes.
    BattleJumpWordMgr(const BattleJumpWordMgr&) = delete;
    BattleJumpWordMgr& operator=(const BattleJumpWordMgr&) = delete;

    std::vector<engine::Handle<engine::SceneObject>> jumpPrefabs;
    int32_t initPrefabCnt = 3;
    engine::Handle<engine::SceneObject> jumpRoot;

    engine::SceneObject* GetJumpWord(int32_t jumpIndex, engine::SceneObject* target, glm::vec2 offset,
                                     engine::LuaFunction onRelease = {});
    void ClearPool();
    SceneObjectPool* PoolAt(size_t index) const {
        return index < jumpPools_.size() ? jumpPools_[index].get() : nullptr;
    }

    void Awake() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    // Word templates carried as nodes of the interface template are the copy's own nodes too.
    void RemapReferences(const engine::ObjectRemap& remap) override {
        jumpRoot = remap(jumpRoot);
        for (auto& prefab : jumpPrefabs) prefab = remap(prefab);
    }

private:
    std::vector<std::unique_ptr<SceneObjectPool>> jumpPools_;
};

class BattleTextPoolCtrl : public PoolCtrl {
public:
    engine::Handle<engine::SceneObject> textGo;
    float DelayReleaseTime = 1.0f;
    bool AutoRelease = true;

    void SetValue(const std::string& text);
    void DelayRelease();

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { textGo = remap(textGo); }

private:
    std::shared_ptr<UIWidgets::GeneralText> text_;
};

class BattleUnitClickMgr : public engine::Component {
public:
    engine::LuaFunction OnClickUnit;
    // Kept for the scripts; taps are not gated by it.
    bool ClickEnable = false;

    void RegisterBattleUnit(int32_t battleId, ClickHandCard* marker);
    void UnRegisterUnit(int32_t battleId) { units_.erase(battleId); }
    void Clear();
    size_t UnitCount() const { return units_.size(); }
    // The unit nearest to the tap: screen distance squared plus the marker's depth squared; -1 for none.
    int32_t NearestUnit(glm::vec2 tap) const;

    void Awake() override { units_.clear(); }
    void OnDestroy() override {
        Clear();
        *self_ = nullptr;
    }
    std::unique_ptr<engine::Component> Clone() const override;

private:
    void OnTap(const engine::PointerRaycast& hit);

    tsl::ordered_map<int32_t, engine::Handle<ClickHandCard>> units_;
    // Markers keep the handler after a Clear; it must not reach a destroyed manager.
    std::shared_ptr<BattleUnitClickMgr*> self_ = std::make_shared<BattleUnitClickMgr*>(this);
};

class BattleCountDown : public engine::Component {
public:
    int32_t m_currentTime = 0;
    int32_t m_countNumber = 0;

    void SetStartTime(int32_t startTime) { m_countNumber = startTime + 1; }
    std::string GetCurrentTime() const { return std::to_string(m_countNumber); }

    void Awake() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<BattleCountDown>(*this); }

private:
    engine::Handle<engine::Text> text_;
    engine::Handle<engine::RichText> richText_;
};

}  // namespace YarvGame::Battle
