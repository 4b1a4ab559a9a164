// Ten players, each with an interface-gradient track, a subtitle track and a video track whose clips span
// most of a 10 s timeline, stepped by the game runtime's frame at 16 ms for 600 frames: the frame's cost,
// and its heap allocations in the frames between the clips' entries and leaves.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/video/YarvVideoCtrl.h"
#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "engine/timeline/TimelineTypes.h"
#include "engine/ui/Masks.h"
#include "engine/video/VideoPlayer.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/effect/VideoTrack.h"
#include "tracks/install/Install.h"

namespace {

// Times 600 frames of ten story players and counts the allocations of a frame in the quiet middle
// of their clips. Each Scene clears the global state, builds the interface nodes and the two
// prefab templates, then gives the players one timeline that holds a gradient, a subtitle and a
// video clip. Frame raises the runtime's update event, which steps them. Unlike a per-frame
// benchmark, one iteration here is a whole run on a fresh Scene, so the clips are entered in each
// of them.
constexpr int kPlayers = 10;
constexpr float kFrame = 0.016f;
constexpr int kFrames = 600;

std::shared_ptr<const engine::TimelineAsset> Timeline(const engine::VideoClip* movie) {
    // The comma expression runs Install once per process, however many Scenes are built, and
    // before Build below reads the default registry.
    static const bool installed = (tracks::Install(), true);
    (void)installed;
    engine::TimelineBuilder b("bench");
    b.FrameRate(30);
    b.Track("YarvUIGradientTrack", "fade")
        .Clip("YarvUIGradientClip", 0.2, 9.6, "YarvUIGradientData", {{"prefab", "Fade"}})
        .Ease(0.5, 0.5);
    b.Track("YarvSubtitleTrack", "sub")
        .Clip("YarvSubtitleClip", 0.2, 9.6, "YarvSubtitleData", {{"prefab", "Sub"}, {"stringId", 3}});
    b.Track("YarvVideoTrack", "video").Clip("YarvVideoClip", 0.2, 9.6, {}, {}, {{"videoMode", 1}}).Ease(0.5, 0.5);
    // The clips end at 0.2 + 9.6 = 9.8 s; the explicit duration leaves a tail of 0.2 s before the
    // loop restarts.
    auto asset = b.Duration(10).Build(engine::TimelineTypeRegistry::Default());
    // The movie is an object made at run time, so it is put into the finished asset. Build hands
    // the asset out as const, hence the casts; it was made by this very call, so no other Scene
    // sees the change. The dynamic_cast gives null for the gradient and subtitle clips, which are
    // skipped.
    for (const engine::TrackAsset* track : asset->GetOutputTracks())
        for (const auto& clip : track->clips)
            if (auto* video = dynamic_cast<const YarvTimeline::YarvVideoClip*>(clip.get()))
                const_cast<YarvTimeline::YarvVideoClip*>(video)->videoClip =
                    engine::Handle<engine::VideoClip>(const_cast<engine::VideoClip*>(movie));
    return asset;
}

struct Scene {
    YarvTimeline::DefaultGameRuntime* runtime = nullptr;
    // Owned here and only referred to by the timeline's clip. The destructor body resets the world
    // before this member is destroyed, so the movie outlasts the players.
    std::unique_ptr<engine::VideoClip> movie = engine::VideoClip::Create("Movie", 20, 30, 2);

    Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
        engine::SceneObject* canvas = engine::SceneObject::Create("UICanvas");
        engine::SceneObject* gui = engine::SceneObject::Create("GUIRoot", canvas->transform());
        engine::SceneObject* panel = engine::SceneObject::Create("UI_Effects_Panel", gui->transform());
        engine::SceneObject::Create("Node_EffectsParent", panel->transform());
        // Fade and Sub are the names the clips give in their prefab fields. Both stay inactive, as
        // templates for the players to share.
        engine::SceneObject* fade = engine::SceneObject::Create("Fade");
        fade->AddComponent<engine::CanvasGroup>();
        fade->SetActive(false);
        engine::SceneObject* sub = engine::SceneObject::Create("Sub");
        sub->SetActive(false);
        auto timeline = Timeline(movie.get());
        for (int p = 0; p < kPlayers; ++p) {
            engine::SceneObject* video = engine::SceneObject::Create("VideoPlayerPrefab", gui->transform());
            auto* ctrlVideo = video->AddComponent<YarvGame::Audio::YarvVideoCtrl>();
            ctrlVideo->videoPlayer = engine::Handle<engine::VideoPlayer>(video->AddComponent<engine::VideoPlayer>());
            auto* object = engine::SceneObject::Create("Story" + std::to_string(p));
            auto* director = object->AddComponent<engine::PlayableDirector>();
            director->SetPlayableAsset(timeline);
            director->extrapolationMode = engine::DirectorWrapMode::Loop;
            auto* ctrl = object->AddComponent<YarvTimeline::YarvTimelineCtrl>();
            // Each player has its own loader, so both templates are handed to each one, and before
            // Play.
            ctrl->resLoader()->Preload(fade, true);
            ctrl->resLoader()->Preload(sub, true);
            ctrl->Play();
        }
        runtime = static_cast<YarvTimeline::DefaultGameRuntime*>(YarvTimeline::YarvTimelineCtrl::gameRuntime());
    }
    ~Scene() {
        engine::World::Reset();
        YarvTimeline::YarvTimelineCtrl::ResetStatics();
    }
    void Frame() { runtime->update.Raise(kFrame); }
};

void BM_PresentationTrackPlayers600Frames(benchmark::State& state) {
    for (auto _ : state) {
        // Building the Scene is kept out of the measured time.
        state.PauseTiming();
        Scene scene;
        state.ResumeTiming();
        // 600 frames cover 9.6 s, so a run includes the entries at 0.2 s but stops before the
        // clips end at 9.8 s.
        for (int i = 0; i < kFrames; ++i) scene.Frame();
    }
}
BENCHMARK(BM_PresentationTrackPlayers600Frames);

// Frames 60 to 540 lie between the clips' entries (0.2 s) and their leaves (9.8 s).
double AllocationsPerSteadyFrame() {
    Scene scene;
    // 60 frames reach 0.96 s, past the ease-in that ends at 0.7 s. The count then stops at 540
    // frames, or 8.64 s, before the ease-out starts at 9.3 s.
    for (int i = 0; i < 60; ++i) scene.Frame();
    constexpr int steady = 480;
    const uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < steady; ++i) scene.Frame();
    const uint64_t made = benchsupport::AllocationCount() - before;
    for (int i = 60 + steady; i < kFrames; ++i) scene.Frame();
    return double(made) / steady;
}

void Setup() {
    benchsupport::Measure(
        "presentation_tracks_10_players_600_frames",
        [] { return benchsupport::NanosPerIteration("BM_PresentationTrackPlayers600Frames") / 1e6; }, "ms");
    benchsupport::Measure("presentation_tracks_steady_frame_allocations", AllocationsPerSteadyFrame, "allocations",
                          benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
