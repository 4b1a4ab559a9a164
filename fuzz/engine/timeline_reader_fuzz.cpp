// Timeline assets from downloaded bundles through the reader, and what it accepts through a director: a
// refused asset gives an error and no timeline, an accepted one builds, plays and evaluates its graph.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"

namespace {

// Together these four types give the reader a float, a string and a bool field to fill, and a
// marker with no fields.
struct FuzzData : engine::CopyableBehaviour<FuzzData> {
    float power = 0;
    std::string label;
};
struct FuzzTrack : engine::TrackAsset {
    float gain = 0;
};
struct FuzzClip : engine::ClipAsset {
    bool flag = false;
};
struct FuzzMarker : engine::Marker {};

// Built once, on the first input; later inputs share the same registry, so a run must not change
// it.
const engine::TimelineTypeRegistry& Types() {
    static engine::TimelineTypeRegistry types = [] {
        engine::TimelineTypeRegistry t;
        t.AddTrack<FuzzTrack>("T").Field("gain", &FuzzTrack::gain);
        t.AddClip<FuzzClip>("C").Field("flag", &FuzzClip::flag);
        t.AddBehaviour<FuzzData>("D").Field("power", &FuzzData::power).Field("label", &FuzzData::label);
        t.AddMarker<FuzzMarker>("M");
        return t;
    }();
    return types;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::DisableConsole();
        return true;
    }();
    (void)quiet;
    auto read = engine::ReadTimeline(std::string_view(reinterpret_cast<const char*>(data), size), Types());
    // Leaves before a scene object exists, so this path has nothing to destroy.
    if (!read.timeline) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    const engine::TimelineAsset& t = *read.timeline;
    // Also guards the times used below: a NaN or infinite duration would reach SetTime.
    if (!std::isfinite(t.duration()) || t.duration() < 0) __builtin_trap();
    for (const engine::TrackAsset* track : t.GetOutputTracks())
        for (const auto& clip : track->clips) {
            // Samples the clip's midpoint: start 2 and duration 4 give time 4.
            const float w = clip->WeightAt(clip->start + clip->duration / 2);
            // Negated so that a NaN weight, which fails both comparisons, traps too.
            if (!(w >= 0.0f && w <= 1.0f)) __builtin_trap();
        }
    auto* object = engine::SceneObject::Create("Fuzz");
    auto* director = object->AddComponent<engine::PlayableDirector>();
    // Passed without a move, since t still refers to the timeline in read and is used below.
    director->SetPlayableAsset(read.timeline);
    director->Play();
    // A duration of 3 gives 0, 1.5 and 3; an empty timeline is evaluated at 0 three times.
    for (double time : {0.0, t.duration() / 2, t.duration()}) {
        director->SetTime(time);
        director->Evaluate();
    }
    director->Stop();
    // One process runs many inputs, so each destroys the object it created.
    engine::DestroyImmediate(object);
    return 0;
}
