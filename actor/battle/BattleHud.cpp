/*
 * Runs the floating words, unit picking, pooled text and countdown that a battle shows on its
 * interface, and publishes them to Lua. A word is spawned by GetJumpWord from the pool of its
 * template, started by Show, moved in LateUpdate and handed back through the release function that
 * GetJumpWord installed. The finished flag ties these steps together: Show clears it and Release
 * sets it, so one showing ends once. Unit picking takes a tap from a registered marker and reports
 * the unit nearest to it, while the countdown steps by itself in Update.
 */
#include "actor/battle/BattleHud.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaMath.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/RectTransform.h"
#include "scene/camera/CameraModule.h"
#include "ui/root/UIManager.h"
#include "ui_widgets/atlas/UIToolsSprites.h"

namespace YarvGame::Battle {

using engine::SceneObject;

namespace {

// Every live word asks each frame: the camera found last time serves while it is still the main one, so
// that a steady frame neither scans the scene per word nor allocates.
engine::Camera* MainCamera() {
    static engine::Handle<engine::Camera> cached;
    engine::Camera* camera = cached.Get();
    // A cached camera that was switched off, retagged or destroyed fails this test and the lookup
    // runs again. A null result is stored too, so the search repeats on the next call until a
    // camera turns up.
    if (camera && camera->isActiveAndEnabled() && camera->sceneObject()->CompareTag("MainCamera")) return camera;
    camera = engine::Camera::main();
    cached = engine::Handle<engine::Camera>(camera);
    return camera;
}

}  // namespace

// ---- jump words ----

std::unique_ptr<engine::Component> JumpWordConfig::Clone() const {
    // Copies settings only. texts_ and the jump state are rebuilt by Awake, and the release
    // function is left out because GetJumpWord sets it anew for a spawned word.
    auto copy = std::make_unique<JumpWordConfig>();
    copy->textObjs = textObjs;
    copy->images = images;
    copy->ItemHeight = ItemHeight;
    copy->ExtraId = ExtraId;
    copy->FollowPos = FollowPos;
    copy->FollowOffset = FollowOffset;
    copy->QueueOffset = QueueOffset;
    copy->IsForceHide = IsForceHide;
    copy->JumpAnimate = JumpAnimate;
    return copy;
}

// Clone leaves the handles pointing at the source's nodes. They must be remapped before Awake
// reads textObjs, or a copy would write its text and colours into the source.
void JumpWordConfig::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto& t : textObjs) t = remap(t);
    for (auto& i : images) i = remap(i);
    JumpAnimate = remap(JumpAnimate);
}

void JumpWordConfig::Awake() {
    texts_.clear();
    // One slot per entry of textObjs, even when no text is found, so that an index given to
    // SetText means the same object in both lists.
    for (const auto& object : textObjs) texts_.push_back(UIWidgets::GeneralText::GetComponent(object.Get()));
    if (!JumpAnimate) JumpAnimate = engine::Handle<engine::Animator>(sceneObject()->GetComponent<engine::Animator>());
    engine::Animator* animator = JumpAnimate.Get();
    if (!animator) return;
    // Unscaled time keeps the words moving while the game's time scale is slowed or stopped.
    animator->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
    engine::AnimatorController* controller = animator->runtimeAnimatorController.Get();
    if (!controller || controller->animationClips.empty() || !controller->animationClips.front()) return;
    engine::AnimationClip* clip = controller->animationClips.front().Get();
    // The clip's name doubles as the state name that Show plays, so the animator state has to be
    // named like the controller's first clip.
    jumpState_ = clip->name();
    jumpStateHash_ = engine::Animator::StringToHash(jumpState_);
    // Every pooled copy of a template shares the clip: one end event serves them all, so that a word is not
    // released once per copy that woke.
    for (const engine::AnimationEvent& e : clip->events)
        if (e.functionName == kTweenComplete) return;
    clip->AddEvent({clip->length, kTweenComplete, 0, 0.0f});
}

bool JumpWordConfig::ReceiveAnimationEvent(const engine::AnimationEvent& event) {
    if (event.functionName != kTweenComplete) return false;
    OnTweenComplete();
    return true;
}

// Rearms a word that may come from an earlier use: with finished_ still true, SetPause, LateUpdate
// and OnTweenComplete would all do nothing. The second parameter is not read.
void JumpWordConfig::Show(const std::string& text, bool) {
    IsForceHide = false;
    finished_ = false;
    paused_ = false;
    SetText(text, 0);
    engine::Animator* animator = JumpAnimate.Get();
    if (!animator) {
        // Without an animator no end event can arrive, so the word is released at once instead of
        // staying on screen.
        OnTweenComplete();
        return;
    }
    // ForceHide leaves the speed at 0, and a reused word would otherwise stand still.
    animator->speed = 1.0f;
    if (!jumpState_.empty()) animator->Play(jumpState_, 0, 0.0f);
}

// finished_ is set before the callback, so a script that calls OnTweenComplete or ForceHide from
// inside it does not release the word a second time.
void JumpWordConfig::Release() {
    finished_ = true;
    if (release_) release_(sceneObject());
}

void JumpWordConfig::OnTweenComplete() {
    if (finished_) return;
    Release();
}

// The order matters. IsForceHide has to be set before Release, whose function then skips the
// script callback but still returns the word to its pool, and SetPause has to come before it
// because it ignores a finished word.
void JumpWordConfig::ForceHide() {
    if (finished_) return;
    IsForceHide = true;
    SetPause(true);
    Release();
}

void JumpWordConfig::SetPause(bool pause) {
    if (finished_) return;
    paused_ = pause;
    if (engine::Animator* animator = JumpAnimate.Get()) animator->speed = pause ? 0.0f : 1.0f;
}

// An index outside the list or an empty slot is ignored without a log entry: with two texts, 0 and
// 1 are valid and 2 does nothing.
void JumpWordConfig::SetText(const std::string& text, int32_t index) {
    if (index < 0 || size_t(index) >= texts_.size() || !texts_[size_t(index)]) return;
    texts_[size_t(index)]->SetText(text);
}

void JumpWordConfig::SetImage(const std::string& spriteName, int32_t index) {
    if (index < 0 || size_t(index) >= images.size() || !images[size_t(index)]) return;
    UIWidgets::UIToolsSprites::SetImageSprite(images[size_t(index)].Get(), spriteName);
}

void JumpWordConfig::SetColor(glm::vec4 color) {
    for (const auto& text : texts_)
        if (text) text->SetColor(color);
    for (const auto& image : images)
        if (engine::UiImage* i = image.Get()) i->color = color;
}

void JumpWordConfig::SetShadowColor(glm::vec4 color) {
    for (const auto& text : texts_)
        if (text) text->SetShadowColor(color);
}

// Starts from the world point each frame, so the word keeps its place in the scene while the
// camera moves, and QueueOffset is added to a fresh position instead of piling up.
void JumpWordConfig::LateUpdate() {
    if (finished_ || paused_ || !follow_) return;
    engine::Camera* main = MainCamera();
    if (!main) return;
    // FollowOffset counts in hundredths of a world unit: (50, 100, 0) shifts the point by (0.5, 1,
    // 0).
    const glm::vec3 world = FollowPos + FollowOffset * 0.01f;
    glm::vec3 point = main->WorldToScreenPoint(world);
    if (engine::Camera* ui = UIManager::UICamera()) point = ui->ScreenToWorldPoint(point);
    engine::Transform* t = transform();
    t->SetPosition(point);
    const glm::vec3 local = t->localPosition();
    // The queue shift is applied in the parent's local space, after the world position is set. Its
    // z replaces the depth left by the projection instead of being added to it.
    t->SetLocalPosition({local.x + QueueOffset.x, local.y + QueueOffset.y, QueueOffset.z});
}

std::unique_ptr<engine::Component> BattleJumpWordMgr::Clone() const {
    auto copy = std::make_unique<BattleJumpWordMgr>();
    copy->jumpPrefabs = jumpPrefabs;
    copy->initPrefabCnt = initPrefabCnt;
    copy->jumpRoot = jumpRoot;
    return copy;
}

// jumpPools_ keeps the indexes of jumpPrefabs: a missing template leaves an empty slot, which
// GetJumpWord reports, and does not shift the later ones.
void BattleJumpWordMgr::Awake() {
    jumpPools_.clear();
    jumpPools_.resize(jumpPrefabs.size());
    SceneObject* parent = jumpRoot ? jumpRoot.Get() : sceneObject();
    for (size_t i = jumpPrefabs.size(); i-- > 0;) {
        SceneObject* templ = jumpPrefabs[i].Get();
        if (!templ) continue;
        jumpPools_[i] =
            std::make_unique<SceneObjectPool>(templ->name() + "_Pool", templ, initPrefabCnt, false, parent, false, 10);
    }
}

void BattleJumpWordMgr::OnDestroy() {
    ClearPool();
    jumpPools_.clear();
}

void BattleJumpWordMgr::ClearPool() {
    for (const auto& pool : jumpPools_)
        if (pool) pool->ClearAll(true);
}

// Returns the root that the pool handed out, while the JumpWordConfig sits on its first child. The
// word is only prepared here; the caller still has to call Show. Null means a bad index, an empty
// pool slot or a failed spawn.
SceneObject* BattleJumpWordMgr::GetJumpWord(int32_t jumpIndex, SceneObject* target, glm::vec2 offset,
                                            engine::LuaFunction onRelease) {
    if (jumpIndex < 0 || size_t(jumpIndex) >= jumpPrefabs.size()) {
        engine::Log::Error(fmt::format("战斗跳字索引【{}】超过最大Index【{}】", jumpIndex, jumpPrefabs.size()));
        return nullptr;
    }
    SceneObjectPool* pool = PoolAt(size_t(jumpIndex));
    if (!pool) {
        engine::Log::Error(fmt::format("战斗跳字索引【{}】对象池为空", jumpIndex));
        return nullptr;
    }
    SceneObject* instance = pool->Spawn(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    if (!instance) return nullptr;
    instance->transform()->SetLocalScale(glm::vec3(1.0f));
    instance->transform()->SetAsLastSibling();
    engine::Transform* child = instance->transform()->GetChild(0);
    JumpWordConfig* word = child ? child->sceneObject()->GetComponent<JumpWordConfig>() : nullptr;
    if (!word) {
        engine::Log::Error(fmt::format("战斗跳字索引【{}】的模板没有跳字配置", jumpIndex));
        return instance;
    }
    // The position is copied once, so the word stays where the unit stood unless a script writes
    // FollowPos later.
    word->FollowPos = target ? target->transform()->position() : glm::vec3(0.0f);
    word->FollowOffset = glm::vec3(offset.x, offset.y, 0.0f);
    // A reused word would otherwise keep the queue shift of its last showing.
    word->QueueOffset = glm::vec3(0.0f);
    if (auto* rect = engine::RectTransform::Of(instance)) word->ItemHeight = rect->rect().height;
    std::weak_ptr<const void> poolAlive = ScriptLifeToken(pool);
    engine::Handle<JumpWordConfig> handle(word);
    // Replaces the function of the previous spawn. The word and the pool are checked only at
    // release, since either may be gone by then. ExtraId is read at that moment too, so a script
    // can set it after this call returns.
    word->SetReleaseFunc([pool, poolAlive, handle, onRelease = std::move(onRelease)](SceneObject*) {
        JumpWordConfig* w = handle.Get();
        if (w && !w->IsForceHide && onRelease) onRelease.CallLogged({engine::LuaValue(w->ExtraId)});
        if (w && !poolAlive.expired()) {
            engine::Transform* root = w->transform()->parent();
            // The pool gave out the root, so the word's parent goes back and not the word's own
            // object.
            if (root) pool->UnSpawn(root->sceneObject());
        }
    });
    return instance;
}

// ---- pooled text ----

std::unique_ptr<engine::Component> BattleTextPoolCtrl::Clone() const {
    // text_ is left out because it belongs to the source; SetValue finds the copy's own through
    // the remapped textGo.
    auto copy = std::make_unique<BattleTextPoolCtrl>();
    copy->textGo = textGo;
    copy->DelayReleaseTime = DelayReleaseTime;
    copy->AutoRelease = AutoRelease;
    return copy;
}

void BattleTextPoolCtrl::SetValue(const std::string& text) {
    if (!text_) text_ = UIWidgets::GeneralText::GetComponent(textGo.Get());
    if (text_) text_->SetText(text);
    DelayRelease();
}

void BattleTextPoolCtrl::DelayRelease() {
    if (AutoRelease) Release(DelayReleaseTime);
}

// ---- unit picking ----

std::unique_ptr<engine::Component> BattleUnitClickMgr::Clone() const {
    // The registered units stay behind and the copy gets its own self_, so markers have to be
    // registered with the copy again.
    auto copy = std::make_unique<BattleUnitClickMgr>();
    copy->OnClickUnit = OnClickUnit;
    copy->ClickEnable = ClickEnable;
    return copy;
}

// The handler does not carry battleId: a tap on one marker is judged against all of them, so the
// id reported may be another unit's. Registering an id again replaces its marker.
void BattleUnitClickMgr::RegisterBattleUnit(int32_t battleId, ClickHandCard* marker) {
    if (!marker) return;
    std::weak_ptr<BattleUnitClickMgr*> self = self_;
    marker->OnClickFunc = [self](const engine::PointerRaycast& hit) {
        if (auto mgr = self.lock(); mgr && *mgr) (*mgr)->OnTap(hit);
    };
    units_[battleId] = engine::Handle<ClickHandCard>(marker);
}

void BattleUnitClickMgr::Clear() {
    for (auto& [id, marker] : units_)
        if (ClickHandCard* m = marker.Get()) m->OnPointerClickFun.Reset();
    units_.clear();
}

// Depth can outweigh screen distance. For a tap at (100, 100), a marker at (103, 104) with depth
// 10 scores 9 + 16 + 100 = 125, and one at (110, 100) with depth 2 scores 100 + 0 + 4 = 104 and
// wins.
int32_t BattleUnitClickMgr::NearestUnit(glm::vec2 tap) const {
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    engine::Camera* camera = CameraModule::Instance()->RealCamera();
    if (!camera) return best;
    for (const auto& [id, marker] : units_) {
        const ClickHandCard* m = marker.Get();
        if (!m) continue;
        const glm::vec3 screen = camera->WorldToScreenPoint(m->transform()->position());
        const float dx = tap.x - screen.x, dy = tap.y - screen.y;
        const float distance = dx * dx + dy * dy + screen.z * screen.z;
        // The strict comparison gives a tie to the unit registered earlier, as the map iterates in
        // insertion order.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = id;
        }
    }
    return best;
}

// The -1 for no unit or no camera is passed on as well, so the script has to check for it.
void BattleUnitClickMgr::OnTap(const engine::PointerRaycast& hit) {
    const int32_t id = NearestUnit(hit.screenPosition);
    if (OnClickUnit) OnClickUnit.CallLogged({engine::LuaValue(id)});
}

// ---- countdown ----

void BattleCountDown::Awake() {
    text_ = engine::Handle<engine::Text>(sceneObject()->GetComponent<engine::Text>());
    if (!text_) richText_ = engine::Handle<engine::RichText>(sceneObject()->GetComponent<engine::RichText>());
}

// Takes off one per frame in which the rounded-up second grew, however far it jumped. After
// SetStartTime(10) on a fresh component the count is 11; a first update at 7.2 seconds gives
// second 8, above 0, and shows 10.
void BattleCountDown::Update() {
    const auto second = static_cast<int32_t>(std::ceil(engine::Time::fixedTime()));
    if (second > m_currentTime) --m_countNumber;
    m_currentTime = second;
    // The count goes on below zero but the text is no longer written, so 0 stays on screen.
    if (m_countNumber < 0) return;
    const std::string text = std::to_string(m_countNumber);
    if (engine::Text* t = text_.Get())
        t->SetText(text);
    else if (engine::RichText* r = richText_.Get())
        r->SetText(text);
}

}  // namespace YarvGame::Battle

// ---- what the scripts see ----

YARV_LUA_PUBLISH(BattleJumpWordMgr) {
    using M = YarvGame::Battle::BattleJumpWordMgr;
    // initPrefabCnt and jumpRoot are read when Awake builds the pools; setting them later does not
    // change pools that exist.
    engine::LuaClass<M>("BattleJumpWordMgr")
        .Base<engine::Component>()
        .Method(
            "GetJumpWord",
            [](M& m, int32_t jumpIndex, engine::SceneObject* target, glm::vec2 offset, engine::LuaFunction onRelease) {
                return m.GetJumpWord(jumpIndex, target, offset, std::move(onRelease));
            })
        .Method("ClearPool", &M::ClearPool)
        .Field("initPrefabCnt", &M::initPrefabCnt)
        .Field("jumpRoot", &M::jumpRoot);
}

YARV_LUA_PUBLISH(JumpWordConfig) {
    using J = YarvGame::Battle::JumpWordConfig;
    // SetReleaseFunc called from a script replaces the function that GetJumpWord installed, and
    // with it the return to the pool and the release callback.
    engine::LuaClass<J>("JumpWordConfig")
        .Base<engine::Component>()
        .Method("Show", [](J& j, const std::string& text,
                           std::optional<bool> refresh) { j.Show(text, refresh.value_or(false)); })
        .Method("ForceHide", &J::ForceHide)
        .Method("SetPause", &J::SetPause)
        .Method("SetFollowState", &J::SetFollowState)
        .Method("SetText",
                [](J& j, const std::string& text, std::optional<int32_t> index) { j.SetText(text, index.value_or(0)); })
        .Method("SetImage", [](J& j, const std::string& sprite,
                               std::optional<int32_t> index) { j.SetImage(sprite, index.value_or(0)); })
        .Method("SetColor", &J::SetColor)
        .Method("SetShadowColor", &J::SetShadowColor)
        .Method("SetReleaseFunc",
                [](J& j, std::function<void(engine::SceneObject*)> release) { j.SetReleaseFunc(std::move(release)); })
        .Method("OnTweenComplete", &J::OnTweenComplete)
        .Field("JumpAnimate", &J::JumpAnimate)
        .Field("ItemHeight", &J::ItemHeight)
        .Field("ExtraId", &J::ExtraId)
        .Field("FollowPos", &J::FollowPos)
        .Field("FollowOffset", &J::FollowOffset)
        .Field("QueueOffset", &J::QueueOffset)
        .Field("IsForceHide", &J::IsForceHide);
}

YARV_LUA_PUBLISH(BattleTextPoolCtrl) {
    using T = YarvGame::Battle::BattleTextPoolCtrl;
    engine::LuaClass<T>("BattleTextPoolCtrl")
        .Base<YarvGame::PoolCtrl>()
        .Method("SetValue", &T::SetValue)
        .Method("DelayRelease", &T::DelayRelease)
        .Field("textGo", &T::textGo)
        .Field("DelayReleaseTime", &T::DelayReleaseTime)
        .Field("AutoRelease", &T::AutoRelease);
}

YARV_LUA_PUBLISH(BattleUnitClickMgr) {
    using U = YarvGame::Battle::BattleUnitClickMgr;
    engine::LuaClass<U>("BattleUnitClickMgr")
        .Base<engine::Component>()
        .Method("RegisterBattleUnit", &U::RegisterBattleUnit)
        .Method("UnRegisterUnit", &U::UnRegisterUnit)
        .Method("Clear", &U::Clear)
        .Field("OnClickUnit", &U::OnClickUnit)
        .Field("ClickEnable", &U::ClickEnable);
}

YARV_LUA_PUBLISH(BattleCountDown) {
    using C = YarvGame::Battle::BattleCountDown;
    // Writing m_countNumber directly skips the extra one that SetStartTime adds: a written 10
    // becomes 9 at the next new second.
    engine::LuaClass<C>("BattleCountDown")
        .Base<engine::Component>()
        .Method("SetStartTime", &C::SetStartTime)
        .Method("GetCurrentTime", &C::GetCurrentTime)
        .Field("m_currentTime", &C::m_currentTime)
        .Field("m_countNumber", &C::m_countNumber);
}
