#pragma once
// The four bases every track family builds on: a clip (YarvClipBase) holding a data template, the clip's
// data (YarvDataBase), the track's mixer (YarvMixerBase, or YarvStateMixer for per-clip enter and leave) and
// the track (YarvTrackBase). They tie each playable to the player on the director's object and turn the
// graph's passes into the hooks below.
//
// One process pass of a state mixer: OnFirstFrame (first pass only), OnLastLeaveClip, OnFirstEnterClip,
// the per-clip OnLeaveClip / OnEnterClip in input order, OnMixerUpdate. At destroy: OnLastLeaveClip (when
// still inside a clip), OnLeaveClip for each entered clip (last entered first), OnMixerDestroy. A weight is
// taken as zero under the engine's float comparison (engine/maths/FloatCompare.h).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/playables/Playable.h"
#include "engine/timeline/Timeline.h"

namespace YarvTimeline {

class IResLoader;
struct TmlDynamicAsset;
class YarvTimelineCtrl;
class YarvDataBase;

class YarvClipBase : public engine::ClipAsset {
public:
    // The clip's playable: a copy of its template, or a plain YarvDataBase when it has none.
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::None; }
    // Preloading: whether the spawned template belongs to the interface, the template and its name.
    virtual bool isPrefabUI() const { return false; }
    virtual engine::SceneObject* GetPrefab(engine::Object* resolver) const { return nullptr; }
    virtual std::string GetPrefabName() const { return {}; }
    virtual void DoPreload(IResLoader* resLoader) const {}
};

class YarvDataBase : public engine::PlayableBehaviour {
public:
    YarvDataBase() = default;
    YarvDataBase(const YarvDataBase& other) : engine::PlayableBehaviour(other) {}
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<YarvDataBase>(*this); }

    // The player of the graph (on the director's object, which outlives the graph); filled when the playable
    // is made, never copied.
    YarvTimelineCtrl* timelineCtrl = nullptr;

    void OnPlayableCreate(engine::Playable playable) override;
};

class YarvMixerBase : public engine::PlayableBehaviour {
public:
    YarvTimelineCtrl* timelineCtrl = nullptr;

    // Every input as clip data, in input order; built on first read.
    const std::vector<engine::Playable>* allPlayables();
    void Pause(bool isPause);
    // Runs once, whether the graph destroys the playable or the player destroys its mixers.
    void Destroy();
    // The summed input weights of any playable.
    static float GetTotalWeight(engine::Playable playable);

    bool isFirstFrame = true;
    float prevTotalWeight = 0;
    engine::Playable prevValidPlayable;

    // The graph's passes.
    void OnPlayableCreate(engine::Playable playable) override;
    void OnPlayableDestroy(engine::Playable playable) override { Destroy(); }
    void PrepareFrame(engine::Playable playable, const engine::FrameData& info) override;
    void ProcessFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;

    // The hooks, empty here.
    virtual void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) {}
    virtual void OnFirstEnterClip(engine::Playable clip) {}
    virtual void OnLastLeaveClip(engine::Playable clip) {}
    virtual void Show(bool isShow) {}
    virtual void OnInit() {}
    virtual void OnUpdate(const engine::FrameData& info, engine::Object* bound) {}
    virtual void OnPause(bool isPause) {}
    virtual void OnDestroy() {}
    virtual void OnSyncTime() {}

    engine::Playable mixerPlayable() const { return MixerPlayable; }
    bool isMixerValid() const { return IsMixerValid; }

protected:
    bool IsPaused = false;
    bool IsMixerValid = false;
    engine::Playable MixerPlayable;

private:
    std::vector<engine::Playable> playables_;
    bool playablesBuilt_ = false;
};

class YarvStateMixer : public YarvMixerBase {
public:
    void OnUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnDestroy() override;

    virtual void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) {}
    virtual void OnMixerDestroy() {}
    virtual void OnEnterClip(engine::Playable clip) {}
    virtual void OnLeaveClip(engine::Playable clip) {}

    const std::vector<engine::Playable>& entered() const { return currentPlayables; }

protected:
    std::vector<engine::Playable> currentPlayables;
};

class YarvTrackBase : public engine::TrackAsset {
public:
    // The base mixes with a plain YarvMixerBase.
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    // Appends what the track needs for the actors of the coming play.
    virtual void CollectDynamicAssets(YarvTimelineCtrl* tmlCtrl, std::vector<TmlDynamicAsset>& assetList) const {}

protected:
    // A mixer of type M with one input per clip, after `setup` copied the track's settings into it.
    template <class M, class F>
    engine::Playable CreateMixer(engine::PlayableGraph& graph, int inputCount, F&& setup) const {
        auto mixer = std::make_unique<M>();
        setup(*mixer);
        return graph.CreatePlayable(std::move(mixer), inputCount);
    }
};

}  // namespace YarvTimeline
