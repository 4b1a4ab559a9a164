#pragma once
// The battle scripts' facade: the persistent roots under which actors, effects, skill timelines and shared
// templates are pooled, pooled particle effects with a timed release, pooled skill timelines started in
// every form the scripts use, and pause-all and stop-all for every playing timeline. All state is static
// and lives for the process; main thread only.
//
// Raising OnPause or OnStop calls the handlers registered when the raise began, each once, in the order
// they were added: a stopping timeline removes its own handlers meanwhile.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/common/Callback.h"
#include "engine/core/Object.h"
#include "engine/script/LuaState.h"

namespace engine {
class SceneObject;
}

namespace YarvTimeline {
class YarvTimelineCtrl;
}

namespace YarvGame {
class PoolCtrl;
}

namespace YarvGame::Battle {

class BattleEngine {
public:
    using Ctrl = YarvTimeline::YarvTimelineCtrl;
    using SceneObjects = std::vector<engine::Handle<engine::SceneObject>>;
    using TrackData = std::map<int32_t, engine::LuaValue>;

    static inline engine::Event<bool> OnPause;
    static inline engine::Event<> OnStop;
    // The name the shared-template root is found or created under; read once the root is cached.
    static inline std::string PublicPrefabRootName = "PublicPrefabRoot";

    static engine::SceneObject* GetActorRoot();
    static engine::SceneObject* GetPSRoot();
    static engine::SceneObject* GetSkillRoot();
    static engine::SceneObject* GetPublicPrefabRoot();
    // A child of the UI canvas stretched over it; throws InvalidOperationException without the canvas.
    static engine::SceneObject* GetUIRoot();

    static PoolCtrl* CreateEffect(const std::string& name, engine::SceneObject* posNode = nullptr,
                                  bool isFollow = false, float releaseTime = 15, bool allowPause = false,
                                  engine::SceneObject* templ = nullptr);
    static PoolCtrl* PlayEffectOnPosition(const std::string& name, float x, float y, float z, float releaseTime = 15);

    // A pooled instance that goes back to its pool once when it stops.
    static Ctrl* CreateTimeline(const std::string& name);
    // `onCreate` runs after the player initialised and before it starts; its error reaches the caller.
    // No player (or a destroyed one) is an error line and nothing else.
    static void InitAndPlayYarvTimeline(Ctrl* timeline, bool playFromLoopStart, bool isSegmentPlay = false,
                                        const engine::LuaFunction& onCreate = {});
    // Errors are caught and logged (with the scripts' traceback); none then.
    static Ctrl* PlayTimeLine(const std::string& name, engine::SceneObject* owner = nullptr,
                              engine::SceneObject* target = nullptr, bool playFromLoopStart = false,
                              bool doSetup = false, bool isSegmentPlay = false,
                              const engine::LuaFunction& onCreate = {});
    static Ctrl* PlayTimeLine(const std::string& name, const SceneObjects& actors, bool playFromLoopStart = false,
                              bool isSegmentPlay = false, const engine::LuaFunction& onCreate = {});
    // An instance of the caller's own: activated, played, deactivated when it stops; never pooled.
    static Ctrl* PlayTimeLine(Ctrl* timeline, engine::SceneObject* owner = nullptr,
                              engine::SceneObject* target = nullptr, bool playFromLoopStart = false,
                              const TrackData* trackData = nullptr, bool isSegmentPlay = false, bool doSetup = false);
    static Ctrl* PlayTimeLineWithData(const std::string& name, const TrackData& trackData,
                                      engine::SceneObject* owner = nullptr, engine::SceneObject* target = nullptr,
                                      bool playFromLoopStart = false, bool doSetup = false, bool isSegmentPlay = false,
                                      const engine::LuaFunction& onCreate = {});
    // Errors are caught and logged as PlayTimeLine's.
    static Ctrl* PlayTimeLineWithActors(const std::string& name, const SceneObjects& actors,
                                        engine::SceneObject* owner = nullptr, engine::SceneObject* target = nullptr,
                                        bool playFromLoopStart = false, bool doSetup = false,
                                        bool isSegmentPlay = false, const engine::LuaFunction& onCreate = {});
    static Ctrl* PlayTimeLineAndMuteTrack(const std::string& name, engine::SceneObject* owner,
                                          engine::SceneObject* target, bool playFromLoopStart = false,
                                          const std::string& trackName = "", bool isSegmentPlay = false);
    static Ctrl* PlayTimeLineAndUnMuteTrack(const std::string& name, engine::SceneObject* owner,
                                            engine::SceneObject* target, bool playFromLoopStart = false,
                                            const std::string& trackName = "", bool isSegmentPlay = false);

    static void Pause(bool isPause);
    static void StopAllTimeLine();
    // Stops every timeline, then empties and removes every pool of the pool module (of every subsystem).
    static void Clear();
    // Stops every timeline, then returns every instance of every pool; the pools stay.
    static void Release();

    // Forgets the roots and handlers (tests, a new world).
    static void ResetStatics();

private:
    template <class Variant>
    static Ctrl* PlayByName(const std::string& name, engine::SceneObject* owner, engine::SceneObject* target,
                            bool setOwnerAndTarget, bool doSetup, bool playFromLoopStart, bool isSegmentPlay,
                            const engine::LuaFunction& onCreate, Variant&& variant);
    template <class F>
    static Ctrl* Caught(const std::string& name, F&& play);
};

}  // namespace YarvGame::Battle
