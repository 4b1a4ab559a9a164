#pragma once
// The game module that steps every registered timeline player once per frame. Players register and
// unregister from inside a pass; removal during a pass is deferred rather than copying the list, and both
// lists start with room enough that a normal number of players costs no allocation per frame.

#include <vector>

#include "host/frame/GameModule.h"
#include "timeline/env/Interfaces.h"

namespace YarvTimeline {

class TimelineModule : public LuaFramework::GameModule {
public:
    TimelineModule();

    // The same callback may be registered more than once; a none callback is ignored.
    void RegisterUpdate(FloatCallback callback);
    // Outside a pass the first equal entry goes at once; during one, every equal entry is skipped for the rest
    // of the pass and the first one goes after it.
    void UnRegisterUpdate(const FloatCallback& callback);
    void OnUpdate() override;
    // One pass with that delta time.
    void Update(float dt);

    size_t Count() const { return _updateActions.size(); }

private:
    std::vector<FloatCallback> _updateActions;
    std::vector<FloatCallback> _updateRemoveList;
    bool _isUpdating = false;
};

}  // namespace YarvTimeline
