/*
 * Turns an animation kind into a clip name and drives the legacy animation's states by that name.
 * SetAnimNames has to run first: it derives the actor's name and fills AnimNames, which the
 * kind-based methods read through NamesOf, PickName or FirstName. CallAnim checks its input and
 * hands over to PlayAnim, which merges the kind's settings row with the caller's arguments, writes
 * the result into the state and cross-fades to it. What is written to a state stays there until
 * something writes it again, so one call can affect a later one.
 */
#include "actor/animation/AnimationCtrl.h"

#include <algorithm>

#include "engine/audio/AudioEvents.h"
#include "engine/log/Log.h"

namespace YarvGame::Actor {

namespace {

// The search resumes at the place of the last removal, so a match formed partly from earlier text
// stays: taking "ab" out of "aabb" leaves "ab". An empty pattern is refused because it would match
// forever without shortening the text.
void ReplaceAll(std::string& text, std::string_view what) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// The kinds whose clips take the caller's speed.
bool TakesSpeed(AnimType kind) {
    // The range test relies on SKILL1 to SKILL10 being consecutive in the enum. ATTACK_SPE takes
    // the caller's wrap mode but is not listed here, so its state keeps the speed it already had.
    return kind == AnimType::ATTACK || kind == AnimType::PREPARE || kind == AnimType::ATTACK2 ||
           (kind >= AnimType::SKILL1 && kind <= AnimType::SKILL10);
}

// NamesOf returns a reference, so a kind without a list needs an empty vector that outlives the
// call.
const std::vector<std::string>& NoNames() {
    static const std::vector<std::string> none;
    return none;
}

}  // namespace

// A null actor, or one without an object, leaves m_kAnimation empty; the methods that need it then
// return zero, false or nothing.
AnimationCtrl::AnimationCtrl(PoolCtrl* actorCtrl) : m_kActorCtrl(actorCtrl) {
    if (engine::SceneObject* object = actorCtrl ? actorCtrl->sceneObject() : nullptr)
        m_kAnimation = engine::Handle<engine::Animation>(object->GetComponent<engine::Animation>());
}

// Works the actor's name out of the first state's name. "Hero/Ani_Knight_Idle_01" loses "Ani_" and
// "_Idle_01", then the path up to the slash, which leaves "Knight". Each kind that has a suffix of
// its own then gets its clip name without a period; calling this again resets the periods set
// through SetAnimName.
void AnimationCtrl::SetAnimNames() {
    engine::Animation* animation = m_kAnimation.Get();
    if (!animation) return;
    std::string name = animation->states().empty() ? std::string() : animation->states().front().name;
    ReplaceAll(name, "Ani_");
    for (int i = 0; i < kAnimSuffixCount; ++i) ReplaceAll(name, SettingsOf(static_cast<AnimType>(i)).suffix);
    // Cuts at the last underscore that is left, which drops a period: "Ani_Knight_P2_Idle_01" has
    // become "Knight_P2" by now and ends as "Knight".
    if (const size_t cut = name.rfind('_'); cut != std::string::npos) name.erase(cut);
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    m_sActorName = name;
    for (int i = 0; i < kAnimSuffixCount; ++i) SetAnimName(static_cast<AnimType>(i), "");
}

// Builds the clip name for one kind. For "Knight", ATTACK and the period "P2" it tries
// "Ani_Knight_P2_Atk_01", and without a period "Ani_Knight_Atk_01". NONE is turned away by the
// range test because it has no list of its own.
void AnimationCtrl::SetAnimName(AnimType kind, const std::string& period) {
    engine::Animation* animation = m_kAnimation.Get();
    const int value = static_cast<int>(kind);
    if (!animation || value < 0 || value >= kAnimSuffixCount) return;
    const std::string suffix(SettingsOf(kind).suffix);
    std::string candidate =
        period.empty() ? "Ani_" + m_sActorName + suffix : "Ani_" + m_sActorName + "_" + period + suffix;
    // A clip the animation lacks is replaced by the idle without a period. PlaySpeIdle and Stop
    // recognise this fallback by comparing a kind's name with the idle's.
    if (!(*animation)[candidate]) candidate = "Ani_" + m_sActorName + "_Idle_01";
    // The list is replaced, not extended, so another period switches the kind over to that
    // period's clip.
    AnimNames[kind] = {std::move(candidate)};
}

const std::vector<std::string>& AnimationCtrl::NamesOf(AnimType kind) const {
    // NONE plays the idle clip, as its row says; it has no list of its own.
    auto it = AnimNames.find(kind == AnimType::NONE ? AnimType::IDLE : kind);
    return it == AnimNames.end() ? NoNames() : it->second;
}

std::string AnimationCtrl::PickName(AnimType kind, int& index) const {
    const auto& names = NamesOf(kind);
    index = 0;
    if (names.empty()) return {};
    // The result indexes the list directly, so the upper bound passed here has to be exclusive:
    // three names must give 0, 1 or 2.
    index = names.size() > 1 ? engine::Random::Range(0, static_cast<int32_t>(names.size())) : 0;
    return names[static_cast<size_t>(index)];
}

std::string AnimationCtrl::FirstName(AnimType kind) const {
    const auto& names = NamesOf(kind);
    return names.empty() ? std::string() : names.front();
}

// Returns the index of the chosen name within the kind's list. It is 0 on failure too, so the
// result does not tell whether anything played.
int AnimationCtrl::CallAnim(AnimType kind, float fade, engine::WrapMode wrap, float speed, bool playSound) {
    engine::Animation* animation = m_kAnimation.Get();
    if (!animation) return 0;
    const int value = static_cast<int>(kind);
    // Must come before PlayAnim, which reads the settings row without a check of its own.
    if (value < 0 || value >= kAnimTypeCount) {
        engine::Log::Error("Out of range!" + std::to_string(value));
        return 0;
    }
    // Death ends whatever is playing on any layer first, so nothing goes on beneath or beside it.
    if (kind == AnimType::DIE) animation->Stop();
    return PlayAnim(kind, fade, wrap, speed);
}

// Expects a live animation and a kind within range, both ensured by CallAnim.
int AnimationCtrl::PlayAnim(AnimType kind, float fade, engine::WrapMode wrap, float speed) {
    engine::Animation* animation = m_kAnimation.Get();
    const AnimSettings& settings = SettingsOf(kind);
    int index = 0;
    m_sCurAnimName = PickName(kind, index);
    engine::AnimationState* state = (*animation)[m_sCurAnimName];
    if (!state) {
        engine::Log::Error("no this anim:" + m_sCurAnimName);
        return index;
    }
    engine::WrapMode mode = settings.wrap;
    // The row wins unless it says Default. WALK loops whatever is passed, ATTACK loops when the
    // caller passes Loop, and ATTACK with Default plays once.
    if (mode == engine::WrapMode::Default) mode = wrap == engine::WrapMode::Default ? engine::WrapMode::Once : wrap;
    state->wrapMode = mode;
    state->layer = settings.layer;
    // Without the restart flag the time is left alone, so calling WALK again while it runs does
    // not jump back to the first frame.
    if (settings.restart) state->time = 0.0f;
    // With a caller's fade of 0.12, WALK fades over 0.12 while DIE, whose row says 0, switches at
    // once.
    float fadeTime = settings.fade < 0.0f ? fade : settings.fade;
    if (TakesSpeed(kind)) state->speed = speed;
    // The BORN row already asks for time 0 and no fade. What this adds is the speed, which undoes
    // the 0.75 that PlayGetHeroAnim leaves on the same state.
    if (kind == AnimType::BORN) {
        state->speed = 1.0f;
        state->time = 0.0f;
        fadeTime = 0.0f;
    }
    animation->CrossFade(m_sCurAnimName, fadeTime);
    return index;
}

// Skips the settings table altogether: wrap, layer, speed and fade are used exactly as passed, so
// a Default wrap is not turned into Once here. A kind without a list gives an empty name and ends
// in the logged error.
void AnimationCtrl::CallAnimWithTime(AnimType kind, float fade, engine::WrapMode wrap, int layer, float speed,
                                     float normalizedTime) {
    engine::Animation* animation = m_kAnimation.Get();
    if (!animation) return;
    int index = 0;
    m_sCurAnimName = PickName(kind, index);
    engine::AnimationState* state = (*animation)[m_sCurAnimName];
    if (!state) {
        engine::Log::Error("[CallAnimWithTime]error:" + m_sCurAnimName);
        return;
    }
    state->wrapMode = wrap;
    state->layer = layer;
    // The start is a share of the length: 0.25 of a 2 second clip begins at 0.5 seconds.
    state->time = state->length() * normalizedTime;
    state->speed = speed;
    animation->CrossFade(m_sCurAnimName, fade);
}

void AnimationCtrl::PlaySpeIdle() {
    // When the special clip is missing, SetAnimName has stored the idle's name for SPE_IDLE.
    // Playing that as SPE_IDLE would run the idle clip once on layer 1; playing it as IDLE keeps
    // it looping on layer 0.
    const bool ownClip =
        !NamesOf(AnimType::SPE_IDLE).empty() && FirstName(AnimType::SPE_IDLE) != FirstName(AnimType::IDLE);
    CallAnim(ownClip ? AnimType::SPE_IDLE : AnimType::IDLE);
}

void AnimationCtrl::PlayGetHeroAnim() {
    engine::Animation* animation = m_kAnimation.Get();
    if (!animation) return;
    const std::string born = FirstName(AnimType::BORN);
    if (engine::AnimationState* state = (*animation)[born]) {
        state->time = state->length() - 0.8f;
        state->speed = 0.75f;
    }
    animation->Stop();
    animation->CrossFade(born, 0.3f);
    const std::string speIdle = FirstName(AnimType::SPE_IDLE);
    engine::AnimationState* spe = (*animation)[speIdle];
    if (!spe) return;
    animation->Stop(speIdle);
    // Overrides the SPE_IDLE row, which says once on layer 1, so that the clip can carry on as an
    // idle. A later CallAnim of SPE_IDLE writes the row's values back.
    spe->wrapMode = engine::WrapMode::Loop;
    spe->layer = 0;
    spe->time = 0.0f;
    animation->Rewind(speIdle);
    // Queued behind the clips already playing, so the special idle starts when the born clip has
    // ended rather than cutting it short.
    animation->CrossFadeQueued(speIdle, 0.3f, engine::QueueMode::CompleteOthers, engine::PlayMode::StopAll);
}

// Gives the clip's own length, not adjusted for the state's speed, and 0 when there is no such
// state.
float AnimationCtrl::GetAnimLength(AnimType kind) {
    engine::Animation* animation = m_kAnimation.Get();
    engine::AnimationState* state = animation ? (*animation)[FirstName(kind)] : nullptr;
    return state ? state->length() : 0.0f;
}

float AnimationCtrl::GetRemainLength(AnimType kind) {
    engine::Animation* animation = m_kAnimation.Get();
    engine::AnimationState* state = animation ? (*animation)[FirstName(kind)] : nullptr;
    if (!state) return 0.0f;
    const float length = state->length();
    // A length of zero would keep the loop below from ever ending.
    if (length <= 0.0f) return 0.0f;
    // The time of a looping state can run past its length, so whole rounds are taken off: with
    // length 2 and time 5 it becomes 1, and 1 second remains. A time exactly equal to the length
    // counts as the end and gives 0.
    float t = state->time;
    while (t > length) t -= length;
    return length - t;
}

void AnimationCtrl::Stop() {
    if (engine::Animation* animation = m_kAnimation.Get()) animation->Stop();
}

void AnimationCtrl::Stop(AnimType kind) {
    engine::Animation* animation = m_kAnimation.Get();
    const std::string name = FirstName(kind);
    if (!animation || name.empty()) return;
    // A kind that fell back to the idle clip does not stop the idle.
    if (kind != AnimType::IDLE && name == FirstName(AnimType::IDLE)) return;
    animation->Stop(name);
}

// The result says only that the kind has names; it is true even if a state was not found and an
// error was logged. Kinds that share a clip share the speed as well, so setting it for STUN
// changes IDLE. For kinds covered by TakesSpeed the next CallAnim overwrites it.
bool AnimationCtrl::SetAnimSpeed(AnimType kind, float speed) {
    engine::Animation* animation = m_kAnimation.Get();
    const auto& names = NamesOf(kind);
    if (!animation) return false;
    for (const std::string& name : names) {
        if (engine::AnimationState* state = (*animation)[name]) {
            state->speed = speed;
        } else {
            engine::Log::Error("m_kAnimation[sAnimNames[i]] != null" + name);
        }
    }
    return !names.empty();
}

void AnimationCtrl::Sample(engine::SceneObject* object, AnimType kind, float time) {
    engine::Animation* animation = m_kAnimation.Get();
    const std::string name = FirstName(kind);
    if (!animation || name.empty()) return;
    engine::AnimationState* state = (*animation)[name];
    const engine::AnimationClip* clip = state ? state->clip.Get() : nullptr;
    if (!clip) {
        engine::Log::Error("[AnimationCtrl.Sample]no this anim:" + name);
        return;
    }
    const float length = clip->length;
    // Brings the time into the clip: 5 seconds into a 2 second clip samples at 1. A clip of zero
    // length is sampled at 0 and skips the loop, which could not end otherwise.
    float t = length > 0.0f ? time : 0.0f;
    while (length > 0.0f && t > length) t -= length;
    engine::SampleAnimation(*clip, object, t);
}

// Pausing stores each state's speed by name and sets it to 0; resuming puts the stored speeds
// back. A repeated call with the same value does nothing, so the stored speeds cannot be replaced
// by zeros.
void AnimationCtrl::Pause(bool pause) {
    engine::Animation* animation = m_kAnimation.Get();
    if (!animation || pause == m_bPause) return;
    m_bPause = pause;
    if (pause) {
        for (engine::AnimationState& state : animation->states()) {
            if (m_hPauseMap.count(state.name)) continue;
            m_hPauseMap[state.name] = state.speed;
            state.speed = 0.0f;
        }
        return;
    }
    // States are looked up again by name because one may have gone during the pause. A speed set
    // in the meantime is replaced by the stored one.
    for (const auto& [name, speed] : m_hPauseMap)
        if (engine::AnimationState* state = (*animation)[name]) state->speed = speed;
    m_hPauseMap.clear();
}

bool AnimationCtrl::IsPlayingAnim(AnimType kind) {
    engine::Animation* animation = m_kAnimation.Get();
    return animation && animation->IsPlaying(FirstName(kind));
}

bool AnimationCtrl::IsPlaying() {
    engine::Animation* animation = m_kAnimation.Get();
    return animation && animation->isPlaying();
}

void AnimationCtrl::RandomLoopPos(AnimType kind) {
    engine::Animation* animation = m_kAnimation.Get();
    if (!animation) return;
    for (const std::string& name : NamesOf(kind))
        if (engine::AnimationState* state = (*animation)[name]) state->time = engine::Random::Range(0.0f, 1.0f);
}

}  // namespace YarvGame::Actor

#include "engine/script/LuaClass.h"

namespace YarvGame::Actor {

YARV_LUA_PUBLISH(AnimationCtrl) {
    using C = AnimationCtrl;
    using engine::WrapMode;
    // Overloaded methods are wrapped in lambdas because the address of an overloaded member is
    // ambiguous. The four CallAnim forms differ in argument count: 1, 2, 4 or 5.
    engine::LuaClass<C>("AnimationCtrl")
        .Constructor<PoolCtrl*>()
        .Field("fFadeTime", &C::fFadeTime)
        .Method("SetAnimNames", &C::SetAnimNames)
        .Method("SetAnimName", &C::SetAnimName)
        .Method("CallAnim", [](C& c, AnimType k) { return c.CallAnim(k); })
        .Method("CallAnim", [](C& c, AnimType k, bool sound) { return c.CallAnim(k, sound); })
        .Method("CallAnim",
                [](C& c, AnimType k, float fade, WrapMode w, bool sound) { return c.CallAnim(k, fade, w, sound); })
        .Method("CallAnim", [](C& c, AnimType k, float fade, WrapMode w, float speed,
                               bool sound) { return c.CallAnim(k, fade, w, speed, sound); })
        .Method("CallAnimWithTime", &C::CallAnimWithTime)
        .Method("PlaySpeIdle", &C::PlaySpeIdle)
        .Method("PlayGetHeroAnim", &C::PlayGetHeroAnim)
        .Method("GetAnimLength", &C::GetAnimLength)
        .Method("GetRemainLength", &C::GetRemainLength)
        .Method("Stop", [](C& c) { c.Stop(); })
        .Method("Stop", [](C& c, AnimType k) { c.Stop(k); })
        .Method("SetAnimSpeed", &C::SetAnimSpeed)
        .Method("Sample", &C::Sample)
        .Method("Pause", &C::Pause)
        .Method("IsPlayingAnim", &C::IsPlayingAnim)
        .Method("IsPlaying", &C::IsPlaying)
        .Method("RandomLoopPos", &C::RandomLoopPos);
}

}  // namespace YarvGame::Actor
