/*
 * Works out how strongly a clip counts at a given time, how long a timeline lasts and which tracks
 * it puts out, and makes the plain default playables. TimelineAsset::Seal has to run before the
 * rest is used: it fills the parent links that IsMutedInHierarchy climbs and the track list that
 * duration scans. The closing blocks publish getters to Lua.
 */
#include "engine/timeline/Timeline.h"

#include <algorithm>

#include "engine/script/LuaClass.h"

namespace engine {

float ClipAsset::WeightAt(double time) const {
    // The negated tests also send a NaN time to 0.
    if (!(time >= start) || !(time < end())) return 0.0f;
    double w = 1.0;
    const double local = time - start;
    // With start 2, duration 4, easeIn 1 and easeOut 2, time 2.25 gives 0.25 and time 5 gives 1 /
    // 2 = 0.5. Where the eases overlap, the smaller weight wins.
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
    // Muted tracks count towards the length, but clips placed on a group do not; without clips it
    // is 0.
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
    // Clearing first lets Seal run again without duplicates. Roots G[A, B], C, with G a group,
    // list A, B, C.
    outputs_.clear();
    for (auto& t : rootTracks) Walk(*t, nullptr, outputs_);
}

// What the scripts read of a timeline, its tracks and markers: they get them from a player, which hands them
// out owned together with the timeline, so they stay readable while a script holds them.
YARV_LUA_PUBLISH(TimelineAsset) {
    LuaClass<TimelineAsset>("TimelineAsset")
        .Property("name", [](TimelineAsset& t) { return t.name; })
        .Property("frameRate", [](TimelineAsset& t) { return t.frameRate; })
        .Property("duration", [](TimelineAsset& t) { return t.duration(); })
        .Property("outputTrackCount", [](TimelineAsset& t) { return t.outputTrackCount(); });
}

YARV_LUA_PUBLISH(TrackAsset) {
    LuaClass<TrackAsset>("TrackAsset")
        .Property("name", [](TrackAsset& t) { return t.name; })
        .Property("typeName", [](TrackAsset& t) { return t.typeName; })
        .Property("muted", [](TrackAsset& t) { return t.muted; })
        .Property("isGroup", [](TrackAsset& t) { return t.isGroup(); });
}

YARV_LUA_PUBLISH(Marker) {
    LuaClass<Marker>("Marker").Property("time", [](Marker& m) { return m.time; }).Property("typeName", [](Marker& m) {
        return m.typeName;
    });
}

}  // namespace engine
