#pragma once
// Timeline assets: tracks of clips and markers, made of registered types, read from JSON (TimelineFormat.h).
//
// A timeline is shared by every director that plays it and never changes once read, but for its tracks'
// muted flags, which players switch before they play (every director of the timeline sees the change). Its output
// tracks are the tracks that are not groups, depth first in authored order; a track is muted when it or a group above
// it is. Templates hold no object references: a director names its timeline, and its outputs their bindings, by name or
// path (PlayableDirector.h).
//
// Clip weights (ours): a clip is active for start <= t < end. Its weight rises linearly from 0 to 1 over
// its ease-in from the start and falls linearly to 0 over its ease-out towards the end; elsewhere inside
// the clip it is 1, and outside it 0.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/playables/Playable.h"

namespace engine {

// A point in time on a track or on the timeline itself; markers are notifications.
class Marker : public INotification {
public:
    double time = 0;
    std::string typeName;  // the registered type it was read as
    // Whether it is pushed to the outputs as a notification.
    virtual bool isNotification() const { return true; }
    std::string id() const override { return typeName; }
};

enum class ClipCaps : uint32_t {
    None = 0,
    Looping = 1,
    Extrapolation = 2,
    ClipIn = 4,
    SpeedMultiplier = 8,
    Blending = 16,
};

class ClipAsset {
public:
    virtual ~ClipAsset() = default;

    std::string typeName;
    std::string displayName;
    double start = 0;
    double duration = 0;
    double easeIn = 0;
    double easeOut = 0;
    double clipIn = 0;
    double timeScale = 1;
    // The clip's data as authored ("template"); copied into each playable made for the clip.
    std::shared_ptr<const PlayableBehaviour> templateData;

    double end() const { return start + duration; }
    // The clip's weight at a time of its timeline (see the top of this file).
    float WeightAt(double time) const;
    // The clip's own time at a time of its timeline.
    double LocalTime(double time) const { return (time - start) * timeScale + clipIn; }

    // The playable of the clip in a graph: a copy of the template's data, else a plain playable.
    virtual Playable CreatePlayable(PlayableGraph& graph, SceneObject* owner) const;
    virtual ClipCaps clipCaps() const { return ClipCaps::None; }
};

class TrackAsset {
public:
    virtual ~TrackAsset() = default;

    std::string typeName;
    std::string name;
    mutable bool muted = false;
    std::vector<std::unique_ptr<ClipAsset>> clips;
    std::vector<std::unique_ptr<Marker>> markers;
    std::vector<std::unique_ptr<TrackAsset>> children;
    const TrackAsset* parent = nullptr;

    // A group holds tracks and has no output of its own.
    virtual bool isGroup() const { return false; }
    // Muted itself or through a group above it.
    bool IsMutedInHierarchy() const;

    // The track's mixer in a graph, with one input per clip; the base makes a plain playable.
    virtual Playable CreateTrackMixer(PlayableGraph& graph, SceneObject* owner, int inputCount) const;
};

class GroupTrack : public TrackAsset {
public:
    bool isGroup() const override { return true; }
};

class TimelineAsset {
public:
    std::string name;
    double frameRate = 60;
    double fixedDuration = 0;  // above 0: the authored length; else the end of the last clip
    std::vector<std::unique_ptr<TrackAsset>> rootTracks;
    // The timeline's own markers, pushed to the director's object.
    std::vector<std::unique_ptr<Marker>> markers;

    // Tracks with outputs, in order (groups left out, their tracks in their place).
    const std::vector<const TrackAsset*>& GetOutputTracks() const { return outputs_; }
    int outputTrackCount() const { return static_cast<int>(outputs_.size()); }
    double duration() const;

    // Links parents and lists the output tracks; the reader calls it once the tracks are in place.
    void Seal();

private:
    std::vector<const TrackAsset*> outputs_;
};

}  // namespace engine
