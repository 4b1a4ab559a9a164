/*
 * Ties playables to the player found on the graph's resolver and turns weight changes between
 * passes into enter and leave hooks. A mixer joins the player's mixer list and its pause and show
 * events when its playable is made, and leaves all three in Destroy. The base mixer compares the
 * summed weight with that of the pass before, so it sees the track as a whole; the state mixer
 * compares each input's weight with its list of entered clips.
 */
#include "timeline/player/YarvBases.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/maths/FloatCompare.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

namespace {
YarvTimelineCtrl* PlayerOf(const engine::Playable& playable) {
    engine::PlayableGraph* graph = playable.graph();
    engine::SceneObject* resolver = graph ? graph->GetResolver() : nullptr;
    return resolver ? resolver->GetComponent<YarvTimelineCtrl>() : nullptr;
}
bool IsZero(float w) { return engine::Approximately(w, 0.0f); }
}  // namespace

engine::Playable YarvClipBase::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    // The template is cloned, so playables made from the same clip do not share run-time state.
    std::unique_ptr<engine::PlayableBehaviour> data = templateData ? templateData->Clone() : nullptr;
    if (!data) data = std::make_unique<YarvDataBase>();
    return graph.CreatePlayable(std::move(data), 0);
}

void YarvDataBase::OnPlayableCreate(engine::Playable playable) { timelineCtrl = PlayerOf(playable); }

engine::Playable YarvTrackBase::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                 int inputCount) const {
    return graph.CreatePlayable(std::make_unique<YarvMixerBase>(), inputCount);
}

// ---- mixer ----

void YarvMixerBase::OnPlayableCreate(engine::Playable playable) {
    // Set before AddMixer, which stores this playable beside the mixer to test later whether the
    // mixer still exists.
    MixerPlayable = playable;
    IsMixerValid = true;
    timelineCtrl = PlayerOf(playable);
    if (!timelineCtrl) return;
    timelineCtrl->AddMixer(this);
    timelineCtrl->Paused.Add(BoolCallback::Bind(this, &YarvMixerBase::Pause));
    timelineCtrl->OnShow.Add(BoolCallback::Bind(this, &YarvMixerBase::Show));
}

float YarvMixerBase::GetTotalWeight(engine::Playable playable) {
    float total = 0;
    const int count = playable.GetInputCount();
    for (int i = 0; i < count; ++i) total += playable.GetInputWeight(i);
    return total;
}

const std::vector<engine::Playable>* YarvMixerBase::allPlayables() {
    if (!playablesBuilt_) {
        // The flag stays down here, so a later call can still build the list.
        if (!MixerPlayable.IsValid()) return nullptr;
        playablesBuilt_ = true;
        const int count = MixerPlayable.GetInputCount();
        playables_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) playables_.push_back(MixerPlayable.GetInput(i));
    }
    return &playables_;
}

void YarvMixerBase::Pause(bool isPause) {
    if (isPause == IsPaused) return;
    IsPaused = isPause;
    OnPause(isPause);
}

void YarvMixerBase::PrepareFrame(engine::Playable, const engine::FrameData&) {
    // The flag falls only in ProcessFrame, so OnInit comes before OnFirstFrame and runs again if
    // another prepare pass comes first.
    if (isFirstFrame) OnInit();
}

void YarvMixerBase::ProcessFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) {
    if (isFirstFrame) {
        OnFirstFrame(playable, info, bound);
        isFirstFrame = false;
    }
    const float total = GetTotalWeight(playable);
    // Sums of 0.4, 0 and 0.7 in three passes give a last leave in the second and a first enter in
    // the third. A crossfade whose weights go from 1 and 0 through 0.5 and 0.5 to 0 and 1 keeps
    // the sum at 1 and gives neither.
    if (prevTotalWeight > 0 && IsZero(total)) OnLastLeaveClip(prevValidPlayable);
    bool firstEnter = IsZero(prevTotalWeight) && total > 0;
    prevTotalWeight = total;
    const int count = playable.GetInputCount();
    for (int i = 0; i < count; ++i) {
        if (!(playable.GetInputWeight(i) > 0)) continue;
        engine::Playable input = playable.GetInput(i);
        if (firstEnter) {
            OnFirstEnterClip(input);
            firstEnter = false;
        }
        prevValidPlayable = input;
    }
    OnUpdate(info, bound);
}

void YarvMixerBase::Destroy() {
    // Lowered before the hooks run, so a hook that leads back here does nothing.
    if (!IsMixerValid) return;
    IsMixerValid = false;
    // A graph destroyed by its director outside a play's stop (the director's object going away while
    // paused) leaves the player alive: it must not call this mixer again.
    if (timelineCtrl) {
        timelineCtrl->Paused.Remove(BoolCallback::Bind(this, &YarvMixerBase::Pause));
        timelineCtrl->OnShow.Remove(BoolCallback::Bind(this, &YarvMixerBase::Show));
        timelineCtrl->RemoveMixer(this);
    }
    prevTotalWeight = 0;
    isFirstFrame = true;
    if (GetTotalWeight(MixerPlayable) > 0 && !prevValidPlayable.IsNull()) OnLastLeaveClip(prevValidPlayable);
    prevValidPlayable = engine::Playable::Null();
    OnDestroy();
}

// ---- state mixer ----

void YarvStateMixer::OnUpdate(const engine::FrameData& info, engine::Object* bound) {
    engine::Playable mixer = MixerPlayable;
    const int count = mixer.GetInputCount();
    // Room for every clip at once, so that entering clips later allocates nothing.
    if (currentPlayables.capacity() < static_cast<size_t>(count)) currentPlayables.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool zero = IsZero(mixer.GetInputWeight(i));
        engine::Playable input = mixer.GetInput(i);
        auto at = std::find(currentPlayables.begin(), currentPlayables.end(), input);
        const bool entered = at != currentPlayables.end();
        if (zero && entered) {
            OnLeaveClip(input);
            // Searched again because the hook may have changed the list, which would make the
            // earlier iterator invalid.
            at = std::find(currentPlayables.begin(), currentPlayables.end(), input);
            if (at != currentPlayables.end()) currentPlayables.erase(at);
        } else if (!zero && !entered) {
            // Listed before the hook, so entered() already holds the clip inside OnEnterClip, as
            // it still does inside OnLeaveClip.
            currentPlayables.push_back(input);
            OnEnterClip(input);
        }
    }
    OnMixerUpdate(info, bound);
}

void YarvStateMixer::OnDestroy() {
    while (!currentPlayables.empty()) {
        engine::Playable clip = currentPlayables.back();
        OnLeaveClip(clip);
        // If the hook removed the clip itself, popping blindly would drop another clip without its
        // leave.
        if (!currentPlayables.empty() && currentPlayables.back() == clip) currentPlayables.pop_back();
    }
    OnMixerDestroy();
}

}  // namespace YarvTimeline
