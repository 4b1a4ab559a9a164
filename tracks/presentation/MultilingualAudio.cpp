/*
 * Plays one voice line per clip through the audio module, either the clip's fixed line or one
 * drawn by weight from its list. The lines are loaded while the playable is built, so entering a
 * clip only picks a loaded handle and starts it. The mixer keeps the id that Play returned, and
 * pausing, leaving and destroying act on that id. Draws come from one shared random source unless
 * a replacement is set in Draw.
 */
#include "tracks/presentation/MultilingualAudio.h"

#include <limits>
#include <random>

#include "engine/script/LuaClass.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/env/Interfaces.h"
#include "tracks/game/YarvTmlEnv.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"

namespace YarvTimeline {

namespace {

std::mt19937& Source() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

int64_t DrawRange(int64_t lo, int64_t hi) {
    if (MultilingualAudioData::Draw) return MultilingualAudioData::Draw(lo, hi);
    // Both ends are inclusive, and lo must not exceed hi, which GetWeightClip ensures by refusing
    // a total below 1.
    return std::uniform_int_distribution<int64_t>(lo, hi)(Source());
}

}  // namespace

void MultilingualAudioData::SeedDraws(uint32_t seed) { Source().seed(seed); }

// A lone entry is returned without a draw and leaves lastRangeIndex alone. With weights 2, 3 and 5
// the total is 10; a draw of 4 passes the running sum 2 and stops at 5, so index 1 is chosen. If
// index 1 was also the last choice, index 2 is returned and remembered instead.
const WeightAudioClip* MultilingualAudioData::GetWeightClip() {
    std::vector<WeightAudioClip>& range = *AudioRange;
    if (range.empty()) return nullptr;
    if (range.size() == 1) return &range.front();
    int64_t total = 0;
    for (const WeightAudioClip& w : range) total += w.Weight;
    // Nothing to draw from: a draw from 1 to a total below 1 has no numbers in it.
    if (total < 1) return nullptr;
    const int64_t r = DrawRange(1, total);
    int64_t sum = 0;
    for (size_t i = 0; i < range.size(); ++i) {
        sum += range[i].Weight;
        if (sum < r) continue;
        int32_t choice = static_cast<int32_t>(i);
        if (choice == lastRangeIndex) choice = std::min(choice + 1, static_cast<int32_t>(range.size()) - 1);
        lastRangeIndex = choice;
        return &range[choice];
    }
    // The sum ends at total, so a draw within range has already returned; only a replaced Draw
    // that answers above total gets here.
    return nullptr;
}

// ---- clip ----

IYarvAudioModule* MultilingualAudioClip::AudioMgr() {
    // The cast gives null when the current module is not the game's kind, and LoadAudio then
    // returns null.
    return dynamic_cast<IYarvAudioModule*>(YarvTimelineCtrl::Env()->AudioModule());
}

engine::AudioClip* MultilingualAudioClip::LoadAudio(const std::string& path) {
    if (path.empty()) return nullptr;
    IYarvAudioModule* module = AudioMgr();
    return module ? module->LoadAudio(path) : nullptr;
}

void MultilingualAudioClip::DoPreload(IResLoader*) const {
    // Loads only the fixed line and drops the result; the lines of the list are loaded by
    // CreatePlayable.
    if (const auto* data = dynamic_cast<const MultilingualAudioData*>(templateData.get())) LoadAudio(data->AudioPath);
}

engine::Playable MultilingualAudioClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    engine::Playable playable = CreateDataPlayable<MultilingualAudioData>(graph, *this);
    auto* data = playable.GetBehaviourAs<MultilingualAudioData>();
    _data = data;
    if (!data) return playable;
    data->Audio = engine::Handle<engine::AudioClip>(LoadAudio(data->AudioPath));
    std::vector<WeightAudioClip>& range = *data->AudioRange;
    for (size_t i = 0; i < range.size(); ++i) {
        // Paths pair with entries by index. With three entries and two paths, the third gets an
        // empty path and so a null clip, which OnEnterClip passes over without logging.
        const std::string path = i < data->RangeAudioPath.size() ? data->RangeAudioPath[i] : std::string();
        range[i].Clip = engine::Handle<engine::AudioClip>(LoadAudio(path));
    }
    return playable;
}

// ---- mixer ----

void MultilingualAudioMixer::OnInit() { audioMgr = YarvTimelineCtrl::Env()->AudioModule(); }

void MultilingualAudioMixer::OnEnterClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<MultilingualAudioData>();
    if (!data) return;
    _audioEndBySelf = data->AudioEndBySelf;
    if (!audioMgr) return;
    engine::AudioClip* sound = nullptr;
    int32_t limit = 0;
    if (!data->AudioRange->empty()) {
        const WeightAudioClip* w = data->GetWeightClip();
        if (!w) {
            TMLDebug::LogError(timelineCtrl, "WeightClip got null");
            return;
        }
        sound = w->Clip.Get();
        if (!sound) return;
        limit = w->LimitCount;
    } else {
        sound = data->Audio.Get();
        if (!sound) {
            TMLDebug::LogError(timelineCtrl, "MultilingualAudio AudioClip is null");
            return;
        }
    }
    const auto local = static_cast<float>(clip.GetTime());
    // A clip entered partway starts its line at the same point; a time of zero or below starts it
    // from the beginning.
    const float start = local > std::numeric_limits<float>::denorm_min() ? local : 0.0f;
    _audioSrcId = audioMgr->Play(data->soundType, sound, glm::vec3(0.0f), false, data->volume, data->groupPath, limit,
                                 data->UseTimeScale, start, true);
}

void MultilingualAudioMixer::OnLeaveClip(engine::Playable clip) {
    auto* data = clip.GetBehaviourAs<MultilingualAudioData>();
    // With StopOnDestroy set the line may play on past its clip, and stopping it is left to
    // OnMixerDestroy.
    if (data && !data->StopOnDestroy) StopAudio();
}

void MultilingualAudioMixer::OnPause(bool isPause) {
    if (!audioMgr) return;
    if (isPause)
        audioMgr->Pause(_audioSrcId);
    else
        audioMgr->UnPause(_audioSrcId);
}

void MultilingualAudioMixer::StopAudio() {
    // AudioEndBySelf, taken from the clip entered last, leaves the line to run out by itself.
    // Clearing the id after a stop makes a second call, such as destroy after leave, do nothing.
    if (_audioEndBySelf || !audioMgr || _audioSrcId <= 0) return;
    audioMgr->Stop(_audioSrcId);
    _audioSrcId = 0;
}

// ---- track ----

engine::Playable MultilingualAudioTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                          int inputCount) const {
    return CreateMixer<MultilingualAudioMixer>(graph, inputCount, [](MultilingualAudioMixer&) {});
}

void MultilingualAudioTrack::SetAudioStopOnDestroy(bool stop) const {
    for (const auto& clip : clips) {
        // The template is the clip's own (made when the timeline was read), which new plays copy.
        if (auto* data = const_cast<MultilingualAudioData*>(
                dynamic_cast<const MultilingualAudioData*>(clip->templateData.get())))
            data->StopOnDestroy = stop;
    }
}

int32_t MultilingualAudioTrack::GetSoundType() const {
    if (clips.empty()) return 0;
    const auto* data = dynamic_cast<const MultilingualAudioData*>(clips.front()->templateData.get());
    // When the first clip carries another kind of data, the default of a fresh
    // MultilingualAudioData is given, which is 5.
    return data ? data->soundType : MultilingualAudioData().soundType;
}

void RegisterMultilingualAudioTracks(engine::TimelineTypeRegistry& types) {
    using B = engine::PlayableBehaviour;
    using M = MultilingualAudioData;
    types.AddTrack<MultilingualAudioTrack>("MultilingualAudioTrack");
    types.AddClip<MultilingualAudioClip>("MultilingualAudioClip");
    // Audio and lastRangeIndex are not registered, because CreatePlayable fills the one and the
    // draw the other.
    types.AddBehaviour<M>("MultilingualAudioData")
        .Field("AudioPath", &M::AudioPath)
        .Field("RangeAudioPath", FieldOf<B>(&M::RangeAudioPath, TextList()))
        .Field("AudioEndBySelf", &M::AudioEndBySelf)
        .Field("AudioRange", FieldOf<B>(&M::AudioRange, SharedListOf<WeightAudioClip>(WeightAudioClipMembers())))
        .Field("volume", &M::volume)
        .Field("groupPath", &M::groupPath)
        .Field("soundType", &M::soundType)
        .Field("UseTimeScale", &M::UseTimeScale)
        .Field("StopOnDestroy", &M::StopOnDestroy);
}

}  // namespace YarvTimeline

YARV_LUA_PUBLISH(MultilingualAudioTrack) {
    using T = YarvTimeline::MultilingualAudioTrack;
    engine::LuaClass<T>("MultilingualAudioTrack")
        .Constructor<>()
        .Method("CreateTrackMixer", &T::CreateTrackMixer)
        .Method("SetAudioStopOnDestroy", &T::SetAudioStopOnDestroy)
        .Method("GetSoundType", &T::GetSoundType);
}
