/*
 * Holds small per-frame helpers for presentation, independent of one another. The message pop-up
 * and the area effects poll animation state to notice when something has ended, the delay
 * component feeds frame time to its timers, the particle group reapplies opacity when its alpha
 * changes, and the read-out rewrites its text each frame. Since the work happens in Update, it
 * relies on the components being updated. Part of it is published to Lua at the end.
 */
#include "ui_widgets/widgets/PresentationHelpers.h"

#include "engine/common/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "ui/panel/PanelManager.h"

namespace YarvGame::UI {

// ---- pop-up message ----

void UI_MessageInfo_Update::Awake() {
    transform()->SetLocalScale(glm::vec3(1.0f));
    if (engine::UiImage* icon = m_ImageIcon.Get()) icon->sceneObject()->SetActive(false);
}

void UI_MessageInfo_Update::RemapReferences(const engine::ObjectRemap& remap) {
    m_Image_BG = remap(m_Image_BG);
    m_Text = remap(m_Text);
    m_ani = remap(m_ani);
    m_ImageIcon = remap(m_ImageIcon);
    m_ImageTask = remap(m_ImageTask);
    m_ImageHead = remap(m_ImageHead);
    m_Button = remap(m_Button);
}

// Restarts the same pop-up for each message, so a new text during a running animation replaces the
// old one and plays from the beginning. Activation comes first because a finished message may have
// hidden the object.
void UI_MessageInfo_Update::SetMessageInfoText(const std::string& str) {
    engine::Animation* ani = m_ani.Get();
    if (ani) ani->Rewind();
    sceneObject()->SetActive(true);
    if (engine::Text* text = m_Text.Get()) text->SetText(str);
    if (engine::UiImage* bg = m_Image_BG.Get()) bg->transform()->SetLocalPosition(glm::vec3(0.0f));
    if (ani) ani->Play();
}

// The end is noticed by polling: an active object whose animation is not playing counts as
// finished. Without an animation, nothing finishes by itself and FinishEvent must be called.
void UI_MessageInfo_Update::Update() {
    const engine::Animation* ani = m_ani.Get();
    if (ani && sceneObject()->activeInHierarchy() && !ani->isPlaying()) FinishEvent();
}

void UI_MessageInfo_Update::FinishEvent() {
    switch (m_CompleteType) {
        case CompleteEventTypeEnum::Destory: engine::Destroy(sceneObject()); break;
        case CompleteEventTypeEnum::Hide: sceneObject()->SetActive(false); break;
        case CompleteEventTypeEnum::None: break;
    }
    // Called last, so a callback that shows the next message through SetMessageInfoText is not
    // undone by the hiding above.
    if (m_luaFunc) m_luaFunc();
}

// ---- delayed callbacks ----

void DelayTimeRemove::Update() { m_kTimeMgr.OnUpdate(engine::Time::deltaTime()); }

// Func keeps a copy of the latest callback while the timer owns its own, so assigning Func later
// does not change what an armed timer calls. An empty callback is accepted and does nothing.
GameBase::TimerPtr DelayTimeRemove::Arm(float fTime, std::function<void()> kCallBack) {
    Func = kCallBack;
    return m_kTimeMgr.Wait(fTime, [callback = std::move(kCallBack)]() {
        if (callback) callback();
    });
}

// The timer is not kept, so it cannot be cancelled singly; use the variant with an id for that.
void DelayTimeRemove::SetDelayCallBack(float fTime, std::function<void()> kCallBack) {
    Arm(fTime, std::move(kCallBack));
}

// Arming an id again replaces its earlier timer, so calling with id 3 for 2 seconds and then for 5
// leaves only the second wait. Other ids are unaffected.
void DelayTimeRemove::SetDelayCallBackById(float fTime, std::function<void()> kCallBack, int32_t id) {
    if (!_timers) _timers = std::make_unique<std::map<int32_t, GameBase::TimerPtr>>();
    auto it = _timers->find(id);
    if (it != _timers->end()) m_kTimeMgr.Clear(it->second);
    (*_timers)[id] = Arm(fTime, std::move(kCallBack));
}

void DelayTimeRemove::ClearDelayCallBack() { m_kTimeMgr.Clear(); }

// ---- particle fade ----

namespace {

// Looks only at the first material, and returns null if the system, its renderer or the material
// is absent.
engine::Material* MaterialOf(const engine::ParticleSystem* system) {
    auto* renderer = system ? system->sceneObject()->GetComponent<engine::ParticleSystemRenderer>() : nullptr;
    if (!renderer) return nullptr;
    const auto& materials = renderer->materials();
    return materials.empty() ? nullptr : materials[0].Get();
}

}  // namespace

// Records each system's own opacity as the base for later scaling. Particle systems added
// afterwards are not included until this runs again.
void ParticleGroup::Start() {
    m_list.clear();
    // Taken as already applied, so Update writes nothing until alpha differs from its value here.
    m_alpha = alpha;
    for (engine::ParticleSystem* system : sceneObject()->GetComponentsInChildren<engine::ParticleSystem>()) {
        const engine::Material* material = MaterialOf(system);
        const bool has = material && material->HasProperty("_Color");
        m_list.push_back({system, has ? material->GetColor("_Color").a : 0.0f});
    }
    collected_ = true;
}

void ParticleGroup::Update() {
    if (!collected_ || alpha == m_alpha) return;
    m_alpha = alpha;
    for (const ParticleAlphaPair& pair : m_list) {
        engine::Material* material = MaterialOf(pair.particleSystem.Get());
        if (!material || !material->HasProperty("_Color")) continue;
        glm::vec4 c = material->GetColor("_Color");
        // Scales the recorded opacity, not the current one, so fades do not compound: a base of
        // 0.8 goes to 0.4 at alpha 0.5 and back to 0.8 at alpha 1.
        c.a = m_alpha * pair.alpha;
        material->SetColor("_Color", c);
    }
}

// ---- area effect switches ----

void AreaEffectConfig::StartEffect() {
    if (engine::Animator* animator = m_EffectAnimator.Get(); animator && !m_StartParam.empty())
        animator->SetBool(m_StartParam, true);
}

// Raises the stop flag after lowering the start flag. The stop flag then stays up until
// AreaEffectConfigObj::Update lowers it.
void AreaEffectConfig::StopEffect() {
    engine::Animator* animator = m_EffectAnimator.Get();
    if (!animator) return;
    if (!m_StartParam.empty()) animator->SetBool(m_StartParam, false);
    if (!m_StopParam.empty()) animator->SetBool(m_StopParam, true);
}

void AreaEffectConfigObj::Awake() {
    // Names come from the object and the index, such as Area_0 and Area_1 for an object called
    // Area, and replace names set earlier.
    for (size_t i = 0; i < m_Configs.size(); ++i) m_Configs[i].m_Name = sceneObject()->name() + "_" + std::to_string(i);
}

void AreaEffectConfigObj::Update() {
    for (AreaEffectConfig& config : m_Configs) {
        engine::Animator* animator = config.m_EffectAnimator.Get();
        // The stop flag is lowered only once layer 0 is back in the state named Default; lowering
        // it earlier could cancel the transition it is meant to trigger. The state name must
        // therefore exist in the animator.
        if (animator && animator->GetBool(config.m_StopParam) &&
            animator->GetCurrentAnimatorStateInfo(0).IsName("Default"))
            animator->SetBool(config.m_StopParam, false);
    }
}

// ---- placement read-out ----

void UI_TestFull_Panel::Update() {
    engine::Text* desc = Text_Desc.Get();
    engine::Button* button = Button_Close.Get();
    if (!desc || !button) return;
    const engine::Transform* t = button->transform();
    const glm::vec3 p = t->position();
    const glm::vec3 lp = t->localPosition();
    const engine::RectTransform* rect = engine::RectTransform::Of(button->sceneObject());
    const glm::vec2 ap = rect ? rect->anchoredPosition() : glm::vec2(0.0f);
    const engine::Camera* camera = LuaFramework::PanelManager::UICamera();
    desc->SetText(engine::Format("name[{0}]\np[{1},{2},{3}]\nlp[{4},{5},{6}]\nap[{7},{8}]\nsize[{9}]",
                                 button->sceneObject()->name(), p.x, p.y, p.z, lp.x, lp.y, lp.z, ap.x, ap.y,
                                 camera ? camera->orthographicSize : 0.0f));
}

}  // namespace YarvGame::UI

// Scripts set the completion callback through SetCompleteFunc, as the field itself is not
// published.
YARV_LUA_PUBLISH(YarvGame_UI_PresentationHelpers) {
    using namespace YarvGame::UI;
    engine::LuaClass<UI_MessageInfo_Update>("UI_MessageInfo_Update")
        .Base<engine::Component>()
        .Method("SetMessageInfoText", &UI_MessageInfo_Update::SetMessageInfoText)
        .Method("SetCompleteFunc", &UI_MessageInfo_Update::SetCompleteFunc)
        .Method("FinishEvent", &UI_MessageInfo_Update::FinishEvent)
        .Method("Update", &UI_MessageInfo_Update::Update)
        .Field("m_CompleteType", &UI_MessageInfo_Update::m_CompleteType);
    engine::LuaClass<DelayTimeRemove>("DelayTimeRemove")
        .Base<engine::Component>()
        .Method("SetDelayCallBack", &DelayTimeRemove::SetDelayCallBack)
        .Method("SetDelayCallBackById", &DelayTimeRemove::SetDelayCallBackById)
        .Method("ClearDelayCallBack", &DelayTimeRemove::ClearDelayCallBack)
        .Field("Func", &DelayTimeRemove::Func);
}
// Scripts look the values up by these strings, so the spelling has to stay as it is.
YARV_LUA_PUBLISH_ENUM(YarvGame_UI_CompleteEventTypeEnum) {
    using YarvGame::UI::CompleteEventTypeEnum;
    engine::LuaEnum<CompleteEventTypeEnum>("CompleteEventTypeEnum")
        .Value("None", CompleteEventTypeEnum::None)
        .Value("Hide", CompleteEventTypeEnum::Hide)
        .Value("Destory", CompleteEventTypeEnum::Destory);
}
