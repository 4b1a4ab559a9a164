#include "engine/timeline/Timeline.h"

#include <algorithm>

namespace engine {

float ClipAsset::WeightAt(double time) const {
    if (!(time >= start) || !(time < end())) return 0.0f;
    double w = 1.0;
    const double local = time - start;
    if (easeIn > 0 && local < easeIn) w = local / easeIn;
    const double left = end() - time;
    if (easeOut > 0 && left < easeOut) w = std::min(w, left / easeOut);
    return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

Playable ClipAsset::CreatePlayable(PlayableGraph& graph, SceneObject* owner) const {
    std::unique_ptr<PlayableBehaviour> data = templateData ? templateData->Clone() : nullptr;
    return graph.CreatePlayable(std::move(data), 0);
}

bool TrackAsset::IsMutedInHierarchy() const {
    for (const TrackAsset* t = this; t; t = t->parent)
        if (t->muted) return true;
    return false;
}

Playable TrackAsset::CreateTrackMixer(PlayableGraph& graph, SceneObject* owner, int inputCount) const {
    return graph.CreatePlayable(nullptr, inputCount);
}

double TimelineAsset::duration() const {
    if (fixedDuration > 0) return fixedDuration;
    double end = 0;
    for (const TrackAsset* t : outputs_)
        for (const auto& c : t->clips) end = std::max(end, c->end());
    return end;
}

namespace {
void Walk(TrackAsset& track, const TrackAsset* parent, std::vector<const TrackAsset*>& out) {
    track.parent = parent;
    if (!track.isGroup()) out.push_back(&track);
    for (auto& child : track.children) Walk(*child, &track, out);
}
}  // namespace

void TimelineAsset::Seal() {
    outputs_.clear();
    for (auto& t : rootTracks) Walk(*t, nullptr, outputs_);
}

}  // namespace engine
