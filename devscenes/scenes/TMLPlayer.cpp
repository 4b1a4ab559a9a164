/*
 * Chains timelines by their stop events. Awake checks the sequence once, and the key P calls Play,
 * which hands the actors to every timeline, adds a stop handler to each and starts the first. Each
 * accepted stop then starts the next entry through PlayAt, until the index runs past the end.
 * play_ and playingIndex decide which stops are accepted.
 */
#include "devscenes/scenes/TMLPlayer.h"

#include "actor/core/ActorCtrl.h"
#include "engine/common/Format.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvGame::DevScenes {

namespace {

YarvTimeline::YarvTimelineCtrl* TimelineOf(const engine::Handle<engine::SceneObject>& entry) {
    return entry ? entry->GetComponent<YarvTimeline::YarvTimelineCtrl>() : nullptr;
}

void SetForce(const engine::Handle<engine::SceneObject>& actor, int32_t force) {
    if (!actor) return;
    if (auto* ctrl = actor->GetComponent<YarvGame::Actor::ActorCtrl>()) ctrl->forceId_ = force;
}

}  // namespace

void TMLPlayer::Awake() { valid_ = Validate(); }

// References held by a copied object are passed through the map, lists included; a new handle
// field must be added here too.
void TMLPlayer::RemapReferences(const engine::ObjectRemap& remap) {
    ownerActor = remap(ownerActor);
    targetActor = remap(targetActor);
    for (auto* list : {&actors, &sequence})
        for (auto& item : *list) item = remap(item);
}

bool TMLPlayer::Validate() const {
    if (sequence.empty()) return false;
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (!TimelineOf(sequence[i])) {
            engine::Log::Error(engine::Format("第{0}个TML制作不规范或者为空", i + 1));
            return false;
        }
    }
    return true;
}

void TMLPlayer::Update() {
    if (valid_ && engine::Input::GetKeyDown(engine::KeyCode::P)) Play();
}

void TMLPlayer::Play() {
    SetForce(ownerActor, 1);
    SetForce(targetActor, 2);
    const engine::Handle<TMLPlayer> self(this);
    // Raised before any timeline is stopped below. If P is pressed during play 1, the count
    // becomes 2 first, so the old handlers raised by Stop carry 1 and are ignored.
    const int32_t play = ++play_;
    for (size_t i = 0; i < sequence.size(); ++i) {
        YarvTimeline::YarvTimelineCtrl* timeline = TimelineOf(sequence[i]);
        if (!timeline) continue;
        // Stopping raises the stop event: the handler of the chain is added after it.
        if (timeline->IsPlaying()) timeline->Stop();
        timeline->ownerActor = ownerActor;
        timeline->targetActor = targetActor;
        timeline->actors = actors;
        const auto index = static_cast<int32_t>(i);
        timeline->Stopped.Add(engine::Event<>::Handler::Of([self, play, index] {
            if (TMLPlayer* player = self.Get()) player->OnTimelineStopped(play, index);
        }));
    }
    PlayAt(0);
}

void TMLPlayer::PlayAt(int32_t index) {
    // Set before the timeline starts, so that a stop raised during Play already matches it. After
    // the last entry it equals the length of the sequence.
    playingIndex = index;
    if (index < 0 || static_cast<size_t>(index) >= sequence.size()) return;
    if (YarvTimeline::YarvTimelineCtrl* timeline = TimelineOf(sequence[size_t(index)])) timeline->Play();
}

void TMLPlayer::OnTimelineStopped(int32_t play, int32_t index) {
    // Only the one playing moves the chain on; a stop of another would skip or repeat entries.
    if (play != play_ || index != playingIndex) return;
    PlayAt(index + 1);
}

}  // namespace YarvGame::DevScenes
