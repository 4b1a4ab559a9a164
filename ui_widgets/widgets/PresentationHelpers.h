/*
 * Puts unrelated presentation components behind one template pattern: fields are filled in on a
 * template, Clone builds a duplicate of the concrete type, and RemapReferences, where a class
 * overrides it, swaps its handles for the ones the remap gives. State stays inside each component,
 * so none of them needs another to be present. Work that spreads over several frames hangs on the
 * Update overrides, and the delayed callbacks are kept in a timer manager owned by their
 * component.
 */
#pragma once
// Small components placed on templates, each independent of the others: a pop-up message that plays its
// animation and then hides or destroys itself, delayed callbacks keyed by id, a fade over every particle
// system of an effect, switches for area-effect animators, a placement read-out panel, and an empty
// marker component.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "foundation/timer/Timer.h"

namespace YarvGame::UI {

// The numbers are written out, so a value held as an integer keeps its meaning if the names are
// reordered. None is what a message starts with until m_CompleteType is set.
enum class CompleteEventTypeEnum : int32_t { None = 0, Hide = 1, Destory = 2 };

class UI_MessageInfo_Update : public engine::Component {
public:
    engine::Handle<engine::UiImage> m_Image_BG;
    engine::Handle<engine::Text> m_Text;
    engine::Handle<engine::Animation> m_ani;
    engine::Handle<engine::UiImage> m_ImageIcon;
    engine::Handle<engine::UiImage> m_ImageTask;
    engine::Handle<engine::UiImage> m_ImageHead;
    engine::Handle<engine::Button> m_Button;
    CompleteEventTypeEnum m_CompleteType = CompleteEventTypeEnum::None;

    void Awake() override;
    void Update() override;
    void SetMessageInfoText(const std::string& str);
    // Holds a single callback: a second call replaces the first, and an empty function clears it.
    void SetCompleteFunc(std::function<void()> func) { m_luaFunc = std::move(func); }
    void FinishEvent();

    // Uses the implicit copy constructor, so a callback already set in m_luaFunc is carried into
    // the copy together with the handles and m_CompleteType.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UI_MessageInfo_Update>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    std::function<void()> m_luaFunc;
};

class DelayTimeRemove : public engine::Component {
public:
    // The last callback given.
    std::function<void()> Func;

    void Update() override;
    void SetDelayCallBack(float fTime, std::function<void()> kCallBack);
    void SetDelayCallBackById(float fTime, std::function<void()> kCallBack, int32_t id);
    void ClearDelayCallBack();
    // Asks the timer manager, not the id map, so the figure does not depend on _timers having been
    // created.
    size_t pending() const { return m_kTimeMgr.Count(); }

    // A copy starts with no timers of its own.
    DelayTimeRemove() = default;
    // Only the base part is copied, which also leaves Func empty and _timers null. The unique_ptr
    // member would otherwise delete the implicit copy constructor, and Clone could not compile.
    DelayTimeRemove(const DelayTimeRemove& other) : engine::Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DelayTimeRemove>(*this); }

private:
    GameBase::TimerPtr Arm(float fTime, std::function<void()> kCallBack);
    GameBase::TimerMgr m_kTimeMgr;
    // Null in a new or copied component, so it has to be tested or created before it is used.
    std::unique_ptr<std::map<int32_t, GameBase::TimerPtr>> _timers;
};

struct ParticleAlphaPair {
    engine::Handle<engine::ParticleSystem> particleSystem;
    float alpha = 0.0f;
};

class ParticleGroup : public engine::Component {
public:
    std::vector<ParticleAlphaPair> m_list;
    float alpha = 1.0f;
    float m_alpha = 1.0f;

    void Start() override;
    void Update() override;
    // Lets go of the handles only; the particle systems themselves are not destroyed here.
    void OnDestroy() override { m_list.clear(); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ParticleGroup>(*this); }

private:
    bool collected_ = false;
};

// A plain value stored inside the component's vector, so copying the component copies its configs
// too. The parameter names fall back to "Start" and "Stop" and both delays to zero.
struct AreaEffectConfig {
    std::string m_Name;
    engine::Handle<engine::Animator> m_EffectAnimator;
    float m_StartDelayTime = 0.0f;
    std::string m_StartParam = "Start";
    float m_StopDelayTime = 0.0f;
    std::string m_StopParam = "Stop";

    void StartEffect();
    void StopEffect();
};

class AreaEffectConfigObj : public engine::Component {
public:
    std::vector<AreaEffectConfig> m_Configs;

    void Awake() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AreaEffectConfigObj>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        // The loop variable must be a reference: remapping a copy of the element would leave the
        // stored handle unchanged.
        for (auto& c : m_Configs) c.m_EffectAnimator = remap(c.m_EffectAnimator);
    }
};

// A diagnostic panel: prints where its close button sits every frame.
class UI_TestFull_Panel : public engine::Component {
public:
    engine::Handle<engine::Text> Text_Desc;
    engine::Handle<engine::Button> Button_Close;
    engine::Handle<engine::Text> Text_Close;
    engine::Handle<engine::Camera> UI_Camera;
    engine::Handle<engine::Text> Text_Change;

    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UI_TestFull_Panel>(*this); }
    // A handle added to this class needs its own line here, or a copy keeps the handle it took
    // from its source.
    void RemapReferences(const engine::ObjectRemap& remap) override {
        Text_Desc = remap(Text_Desc);
        Button_Close = remap(Button_Close);
        Text_Close = remap(Text_Close);
        UI_Camera = remap(UI_Camera);
        Text_Change = remap(Text_Change);
    }
};

// A marker on item templates; it has no behaviour.
class BackPackItemSaleSelect : public engine::Component {
public:
    // Builds the derived type, so a copy made through a base pointer is still found as this
    // marker.
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<BackPackItemSaleSelect>(*this);
    }
};

}  // namespace YarvGame::UI
