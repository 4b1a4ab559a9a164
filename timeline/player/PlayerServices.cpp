// The player's preparation before a play and its services to the tracks while it plays.

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "timeline/player/TMLDebug.h"
#include "timeline/player/YarvBases.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

// Writes all three fields, empty ones included, unlike CollectDynamicAssets, where a null argument
// keeps the current value.
void TmlActorsMemo::Restore(YarvTimelineCtrl* tmlCtrl) const {
    if (!tmlCtrl) return;
    tmlCtrl->ownerActor = Owner;
    tmlCtrl->targetActor = Target;
    tmlCtrl->actors = Actors;
}

// Runs its body once, on whichever of its callers comes first. It links child players in both
// directions and indexes the tracks by name for SetBinding. The timeline must be in place by then,
// because later calls return at the flag and do not fill bindingDict.
void YarvTimelineCtrl::InternalAwake() {
    if (awaked) return;
    awaked = true;
    children.clear();
    engine::Transform* own = transform();
    // Only direct children are examined; a player beneath a plain child object is not linked here.
    for (size_t i = 0; own && i < own->childCount(); ++i) {
        engine::SceneObject* child = own->GetChild(i)->sceneObject();
        if (auto* ctrl = child ? child->GetComponent<YarvTimelineCtrl>() : nullptr) {
            children.emplace_back(ctrl);
            ctrl->parent = PlayerHandle<YarvTimelineCtrl>(this);
        }
    }
    const engine::TimelineAsset* asset = Asset();
    _mixers.reserve(asset ? static_cast<size_t>(asset->outputTrackCount()) : 0);
    if (!asset) return;
    // try_emplace keeps the first track of a name, so with duplicates SetBinding binds the first
    // in output order, the same one MuteTrack picks.
    for (const engine::TrackAsset* track : asset->GetOutputTracks()) bindingDict.try_emplace(track->name, track);
}

// Counts muting inherited from the hierarchy, while FindTracks looks at the track's own flag
// alone.
bool YarvTimelineCtrl::Skipped(const engine::TrackAsset* track) const {
    return !needLoadMutedTrack && track->IsMutedInHierarchy();
}

// The flag is set after loading, so an exception from a loader lets the next call try again. A
// missing timeline is only logged, and the player then still counts as preloaded.
void YarvTimelineCtrl::PreloadSync() {
    if (preloaded_) return;
    InternalAwake();
    LoadTimelinePrefabList();
    preloaded_ = true;
}

void YarvTimelineCtrl::LoadTimelinePrefabList() {
    const engine::TimelineAsset* asset = Asset();
    if (!asset) {
        // The text says that the playable asset is empty and asks to check the timeline prefab.
        engine::Log::Error(fmt::format("[{}]:playable Asset为空，请检查Timeline预制体", name()));
        return;
    }
    IResLoader* loader = resLoader();
    for (const engine::TrackAsset* track : asset->GetOutputTracks()) {
        if (Skipped(track)) continue;
        for (const auto& clip : track->clips) {
            const auto* yarvClip = dynamic_cast<const YarvClipBase*>(clip.get());
            if (!yarvClip) continue;
            // The three requests are independent: a clip with both a template object and a prefab
            // name has both preloaded, after its own DoPreload.
            yarvClip->DoPreload(loader);
            if (engine::SceneObject* templ = yarvClip->GetPrefab(director()))
                loader->Preload(templ, yarvClip->isPrefabUI());
            const std::string prefabName = yarvClip->GetPrefabName();
            if (!prefabName.empty()) loader->Preload(prefabName, yarvClip->isPrefabUI());
        }
    }
}

// Never returns null, so callers dereference the result directly. For a player named A,
// MuteTrack's failure reads "[A] MuteTrack: the director carries no timeline".
const engine::TimelineAsset* YarvTimelineCtrl::RequireAsset(const char* operation) {
    const engine::TimelineAsset* asset = Asset();
    if (!asset)
        throw engine::InvalidOperationException(
            fmt::format("[{}] {}: the director carries no timeline", name(), operation));
    return asset;
}

std::vector<TmlDynamicAsset> YarvTimelineCtrl::CollectDynamicAssets(engine::SceneObject* owner,
                                                                    engine::SceneObject* target,
                                                                    const SceneObjects* newActors) {
    std::vector<TmlDynamicAsset> list;
    // The actors are stored before the walk because the tracks are handed this player and can read
    // them from it. Null arguments keep the earlier values, while a non-null empty list clears the
    // actors. The new values stay even when RequireAsset then throws.
    if (owner) ownerActor = engine::Handle<engine::SceneObject>(owner);
    if (target) targetActor = engine::Handle<engine::SceneObject>(target);
    if (newActors) actors = *newActors;
    for (const engine::TrackAsset* track : RequireAsset("CollectDynamicAssets")->GetOutputTracks()) {
        if (Skipped(track)) continue;
        if (const auto* yarvTrack = dynamic_cast<const YarvTrackBase*>(track))
            yarvTrack->CollectDynamicAssets(this, list);
    }
    return list;
}

void YarvTimelineCtrl::Setup(engine::SceneObject* owner, engine::SceneObject* target, const SceneObjects* newActors) {
    const std::vector<TmlDynamicAsset> list = CollectDynamicAssets(owner, target, newActors);
    // Entries of other asset types are collected too but passed over here.
    for (const TmlDynamicAsset& entry : list)
        if (entry.AssetType == AssetTypes::AniClip) resLoader()->SetupAniState(entry.Name, entry.Actor);
}

void YarvTimelineCtrl::SetBinding(const std::string& trackName, engine::Object* value) {
    // Fills bindingDict if nothing has done so yet, so a binding can be set before PreloadSync. An
    // unknown track name is ignored.
    InternalAwake();
    auto it = bindingDict.find(trackName);
    if (it == bindingDict.end()) return;
    if (engine::PlayableDirector* d = director()) d->SetGenericBinding(it->second, value);
}

IActor* YarvTimelineCtrl::GetActor(engine::SceneObject* go) {
    if (!go) return nullptr;
    auto it = actorCache.find(go->GetInstanceID());
    if (it != actorCache.end()) return it->second;
    IActor* actor = Env()->GetActor(go);
    // Only a found actor is cached, so an object that has none yet is asked about again next time.
    // A cached pointer is returned without a new check.
    if (actor) actorCache.emplace(go->GetInstanceID(), actor);
    return actor;
}

// Follows the parent links that InternalAwake of each parent sets; until that has run, a nested
// player counts as its own root.
YarvTimelineCtrl* YarvTimelineCtrl::GetRoot() {
    YarvTimelineCtrl* root = this;
    while (YarvTimelineCtrl* up = root->parent.Get()) root = up;
    return root;
}

// Changes only the first track with the name, and does nothing for an unknown one. The flag is
// kept on the timeline's track, not in the player.
void YarvTimelineCtrl::MuteTrack(const std::string& trackName, bool isMute) {
    for (const engine::TrackAsset* track : RequireAsset("MuteTrack")->GetOutputTracks()) {
        if (track->name != trackName) continue;
        track->muted = isMute;
        return;
    }
}

// No director or no timeline gives nullopt, while a timeline without a match gives an empty list,
// so callers can tell the two apart.
template <class Match>
std::optional<YarvTimelineCtrl::Tracks> YarvTimelineCtrl::FindTracks(bool includeMute, Match&& match) {
    engine::PlayableDirector* d = director();
    const engine::TimelineAsset* asset = d ? d->playableAsset() : nullptr;
    if (!asset) return std::nullopt;
    Tracks out;
    for (const engine::TrackAsset* track : asset->GetOutputTracks())
        if ((includeMute || !track->muted) && match(*track)) out.push_back(track);
    return out;
}

std::optional<YarvTimelineCtrl::Tracks> YarvTimelineCtrl::GetTracks(const std::type_info& type, bool includeMute) {
    // typeid compares the exact dynamic type, so a track of a derived class does not match its
    // base.
    return FindTracks(includeMute, [&](const engine::TrackAsset& t) { return typeid(t) == type; });
}

std::optional<YarvTimelineCtrl::Tracks> YarvTimelineCtrl::GetTracks(std::string_view typeName, bool includeMute) {
    // An empty name matches nothing, not even tracks whose typeName is empty.
    return FindTracks(includeMute,
                      [&](const engine::TrackAsset& t) { return !typeName.empty() && t.typeName == typeName; });
}

// Muting is judged on the track that holds the marker. The returned pointers are not owned and
// last only as long as the track keeps its markers.
template <class Match>
std::optional<YarvTimelineCtrl::Markers> YarvTimelineCtrl::FindMarkers(bool includeMute, Match&& match) {
    std::optional<Tracks> tracks = FindTracks(includeMute, [](const engine::TrackAsset&) { return true; });
    if (!tracks) return std::nullopt;
    Markers out;
    for (const engine::TrackAsset* track : *tracks)
        for (const auto& marker : track->markers)
            if (match(*marker)) out.push_back(marker.get());
    return out;
}

std::optional<YarvTimelineCtrl::Markers> YarvTimelineCtrl::GetMarkers(const std::type_info& type, bool includeMute) {
    return FindMarkers(includeMute, [&](const engine::Marker& m) { return typeid(m) == type; });
}

std::optional<YarvTimelineCtrl::Markers> YarvTimelineCtrl::GetMarkers(std::string_view typeName, bool includeMute) {
    return FindMarkers(includeMute,
                       [&](const engine::Marker& m) { return !typeName.empty() && m.typeName == typeName; });
}

void YarvTimelineCtrl::RegisterTrackEvent(const std::string& key, FloatCallback action) {
    TrackActionDict[key].Add(std::move(action));
}

void YarvTimelineCtrl::UnRegisterTrackEvent(const std::string& key, const FloatCallback& action) {
    // Uses find rather than operator[], so that an unknown key does not leave an empty entry
    // behind.
    auto it = TrackActionDict.find(key);
    if (it != TrackActionDict.end()) it->second.Remove(action);
}

void YarvTimelineCtrl::SendTrackEvent(const std::string& key, float value) {
    auto it = TrackActionDict.find(key);
    if (it != TrackActionDict.end()) it->second.Raise(value);
}

TmlActorsMemo YarvTimelineCtrl::StoreActors() const { return {ownerActor, targetActor, actors}; }

}  // namespace YarvTimeline
