/*
 * Starts a sound when a clip is entered and undoes it later. The mixer picks either the single
 * sound or a weighted one, plays it through the audio module fetched in OnInit, and notes the
 * source id and any BGM pause in held_. Leaving the clip undoes the newest matching record, unless
 * StopOnDestroy leaves it for OnMixerDestroy, which undoes whatever remains. The rest registers
 * the types and fields for reading timelines and publishes two track methods to Lua.
 */
#include "tracks/core/AudioTrack.h"

#include <limits>
#include <random>

#include "engine/assets/AssetTypes.h"
#include "engine/script/LuaClass.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

namespace {
// Seeded once, on the first call, and shared by the weighted pick and the random start. The
// generator has no lock, so calls must stay on one thread.
std::mt19937& Random() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}
}  // namespace

// Draws a number and walks the running sum of weights until it is reached. With weights 2 and 3
// the draw is 1 to 4: 1 and 2 give the first entry, 3 and 4 the second. A single entry is returned
// without looking at its weight or changing lastRangeIndex.
const WeightAudioClip* YarvAudioData::GetWeightClip() {
    if (AudioRange.empty()) return nullptr;
    if (AudioRange.size() == 1) return &AudioRange.front();
    int64_t total = 0;
    for (const WeightAudioClip& w : AudioRange) total += w.Weight;
    // The draw never reaches the total, so the last entry comes up directly only with a weight of 2 or
    // more; the repeat avoidance below reaches it otherwise.
    const int64_t r = total > 1 ? std::uniform_int_distribution<int64_t>(1, total - 1)(Random()) : 1;
    int64_t sum = 0;
    for (size_t i = 0; i < AudioRange.size(); ++i) {
        sum += AudioRange[i].Weight;
        if (sum < r) continue;
        int32_t choice = static_cast<int32_t>(i);
        // A repeat moves on to the next entry: after 0, drawing 0 again gives 1. The last entry
        // has no next one, so the clamp lets it come up twice in a row.
        if (choice == lastRangeIndex) choice = std::min(choice + 1, static_cast<int32_t>(AudioRange.size()) - 1);
        lastRangeIndex = choice;
        return &AudioRange[choice];
    }
    // Reached when the running sum never gets to the draw, for example when the weights are all
    // zero: total is 0, r is 1 and sum stays 0. The previous choice is used again if its index
    // still fits the list.
    if (lastRangeIndex >= 0 && lastRangeIndex < static_cast<int32_t>(AudioRange.size()))
        return &AudioRange[lastRangeIndex];
    return nullptr;
}

engine::Playable YarvAudioClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    return CreateDataPlayable<YarvAudioData>(graph, *this);
}

// The result of Env() is used directly, so the environment must be set before this runs. The
// module itself may be null, and the methods that use it test for that.
void YarvAudioMixer::OnInit() { audioMgr = YarvTimelineCtrl::Env()->AudioModule(); }

// Without the flag every clip counts. With it, a missing controller, owner or actor means no, and
// so does a forceId other than 0 or 1.
bool YarvAudioMixer::IsValid(bool onlyEffectSelf) {
    if (!onlyEffectSelf) return true;
    if (!timelineCtrl) return false;
    engine::SceneObject* owner = timelineCtrl->ownerActor.Get();
    if (!owner) return false;
    IActor* actor = timelineCtrl->GetActor(owner);
    return actor && (actor->forceId() == 0 || actor->forceId() == 1);
}

void YarvAudioMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvAudioData>();
    if (!data) return;
    const auto local = static_cast<float>(clip.GetTime());
    // A clip entered late starts its sound late: 0.5 s into the clip means 0.5 s into the sound.
    // Zero or negative times become 0.
    float start = local > std::numeric_limits<float>::denorm_min() ? local : 0.0f;
    if (!IsValid(data->onlyEffectSelf)) return;
    // Without a module there is nobody to count the pause, so none is made (and none is undone later).
    if (!audioMgr) return;
    // Records what this entry really did, so that leaving undoes exactly that and no pause is
    // lifted that was not made here.
    Held held{data};
    if (data->IsPauseBGM) {
        audioMgr->PauseBGM();
        held.pauseBgm = true;
    }
    engine::AudioClip* sound = nullptr;
    int32_t limit = 0;
    // A filled list takes the place of Audio entirely; Audio is no fallback when the list yields
    // nothing. The limit stays 0 for a sound taken from Audio.
    if (!data->AudioRange.empty()) {
        const WeightAudioClip* w = data->GetWeightClip();
        if (!w) TMLDebug::LogError(timelineCtrl, "WeightClip got null");
        if (w) {
            sound = w->Clip.Get();
            limit = w->LimitCount;
        }
    } else {
        sound = data->Audio.Get();
        if (!sound) TMLDebug::LogError(timelineCtrl, "AudioClip is null");
    }
    // uniform_real_distribution excludes its upper bound, so the bound is the next float above the
    // length, and a 2 s sound may start anywhere from 0 to 2. This replaces the start taken from
    // the clip time.
    if (sound) {
        // The random start covers the sound actually chosen, which may come from the weighted list.
        if (data->IsRandomPlayPos)
            start = std::uniform_real_distribution<float>(0.0f, std::nextafter(sound->length(), 1e30f))(Random());
        // A random start forces looping whatever IsLoop says; without it, a 2 s sound started at
        // 1.9 would end after 0.1 s.
        const bool loop = data->IsRandomPlayPos || data->IsLoop;
        held.audioSrcId = audioMgr->Play(data->soundType, sound, glm::vec3(0.0f), loop, data->volume, data->groupPath,
                                         limit, data->UseTimeScale, start, false);
    }
    // An id of 0 or less counts as nothing playing. The record is still kept for the BGM pause
    // alone, which needs undoing even without a sound.
    if (held.pauseBgm || held.audioSrcId > 0) held_.push_back(held);
}

// Callers take the record out of held_ first, so a pause is lifted once and a source is stopped
// once.
void YarvAudioMixer::StopAudio(const Held& held) {
    if (!audioMgr) return;
    if (held.pauseBgm) audioMgr->UnPauseBGM();
    if (held.audioSrcId > 0) audioMgr->Stop(held.audioSrcId);
}

void YarvAudioMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<YarvAudioData>();
    if (!data || data->StopOnDestroy || !IsValid(data->onlyEffectSelf)) return;
    // Searched from the back, so if the same data was entered more than once, the latest entry is
    // undone first.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
        if (it->data != data) continue;
        // Copied before the erase, which would leave a reference into the vector invalid.
        const Held h = *it;
        // The base of a reverse iterator points one element further on, so the iterator is
        // advanced first; for the last element, next(it).base() is that element while it.base() is
        // end().
        held_.erase(std::next(it).base());
        StopAudio(h);
        return;
    }
}

void YarvAudioMixer::OnPause(bool isPause) {
    if (!audioMgr) return;
    for (engine::Playable clip : currentPlayables) {
        auto* data = clip.GetBehaviourAs<YarvAudioData>();
        if (!data || !IsValid(data->onlyEffectSelf)) return;
        // Matched by data pointer, so several sounds held for one clip are paused together. A
        // record with just a BGM pause has no source and is passed over.
        for (const Held& h : held_) {
            if (h.data != data || h.audioSrcId <= 0) continue;
            if (isPause)
                audioMgr->Pause(h.audioSrcId);
            else
                audioMgr->UnPause(h.audioSrcId);
        }
    }
}

// Covers StopOnDestroy sounds and clips that were never left. Swapping the list out first empties
// held_ before the module is called, so a second call finds nothing to undo twice.
void YarvAudioMixer::OnMixerDestroy() {
    std::vector<Held> rest;
    rest.swap(held_);
    for (const Held& h : rest) StopAudio(h);
}

engine::Playable YarvAudioTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                  int inputCount) const {
    // The setup function is empty because the mixer takes nothing from the track; its module comes
    // from OnInit and its settings from the clips' data.
    return CreateMixer<YarvAudioMixer>(graph, inputCount, [](YarvAudioMixer&) {});
}

// Const, yet it changes the clips' templates, so the setting lasts for later plays until it is set
// again. Call it before the play is made: data already copied keeps its old value.
void YarvAudioTrack::SetAudioStopOnDestroy(bool stopOnDestroy) const {
    for (const auto& clip : clips) {
        if (!dynamic_cast<const YarvAudioClip*>(clip.get())) continue;
        // The template is the clip's own (made when the timeline was read), which new plays copy.
        if (auto* data = const_cast<YarvAudioData*>(dynamic_cast<const YarvAudioData*>(clip->templateData.get())))
            data->StopOnDestroy = stopOnDestroy;
    }
}

// The first audio clip decides and later ones are not looked at. If its template is not audio
// data, the class default is returned; a track with no audio clip gives 0.
int32_t YarvAudioTrack::GetSoundType() const {
    for (const auto& clip : clips) {
        if (!dynamic_cast<const YarvAudioClip*>(clip.get())) continue;
        const auto* data = dynamic_cast<const YarvAudioData*>(clip->templateData.get());
        return data ? data->soundType : YarvAudioData().soundType;
    }
    return 0;
}

const engine::fields::Members<WeightAudioClip>& WeightAudioClipMembers() {
    static const engine::fields::Members<WeightAudioClip> members = [] {
        engine::fields::Members<WeightAudioClip> m;
        m["Weight"] = engine::fields::Value(&WeightAudioClip::Weight);
        m["LimitCount"] = engine::fields::Value(&WeightAudioClip::LimitCount);
        return m;
    }();
    return members;
}

// The strings are the keys used when a timeline is read, apart from the C++ names. A member can be
// renamed freely as long as its string stays.
void RegisterAudioTracks(engine::TimelineTypeRegistry& types) {
    types.AddTrack<YarvAudioTrack>("YarvAudioTrack");
    types.AddClip<YarvAudioClip>("YarvAudioClip");
    using B = engine::PlayableBehaviour;
    types.AddBehaviour<YarvAudioData>("YarvAudioData")
        .Field("onlyEffectSelf", &YarvAudioData::onlyEffectSelf)
        .Field("AudioRange", FieldOf<B>(&YarvAudioData::AudioRange,
                                        engine::fields::MemberSetter<std::vector<WeightAudioClip>>(
                                            [](std::vector<WeightAudioClip>& list, const engine::FieldValue& v) {
                                                // The type is checked before the list is cleared, so
                                                // a value that is no list is refused and the old
                                                // entries stay.
                                                auto* items = std::get_if<engine::FieldList>(&v);
                                                if (!items) return false;
                                                // Reading replaces the entries instead of adding to
                                                // them, so applying the same value twice does not
                                                // double the list.
                                                list.clear();
                                                for (const auto& item : items->items)
                                                    if (!engine::fields::ApplyRecord(list.emplace_back(), item,
                                                                                     WeightAudioClipMembers()))
                                                        return false;
                                                return true;
                                            })))
        .Field("volume", &YarvAudioData::volume)
        .Field("isCustom", &YarvAudioData::isCustom)
        .Field("groupPath", &YarvAudioData::groupPath)
        .Field("soundType", &YarvAudioData::soundType)
        .Field("IsRandomPlayPos", &YarvAudioData::IsRandomPlayPos)
        .Field("IsLoop", &YarvAudioData::IsLoop)
        .Field("UseTimeScale", &YarvAudioData::UseTimeScale)
        .Field("IsPauseBGM", &YarvAudioData::IsPauseBGM)
        .Field("StopOnDestroy", &YarvAudioData::StopOnDestroy)
        .Field("lastRangeIndex", &YarvAudioData::lastRangeIndex);
}

}  // namespace YarvTimeline

// Scripts call the methods by these strings, so changing one breaks its callers without a compile
// error.
YARV_LUA_PUBLISH(YarvAudioTrack) {
    using T = YarvTimeline::YarvAudioTrack;
    engine::LuaClass<T>("YarvAudioTrack")
        .Method("SetAudioStopOnDestroy", &T::SetAudioStopOnDestroy)
        .Method("GetSoundType", &T::GetSoundType);
}
