#include "foundation/event/EventComponents.h"

#include "engine/assets/FieldSetters.h"
#include "foundation/event/AnimationEvents.h"

namespace YarvGame::Event {

void RegisterEventComponents(engine::ComponentRegistry& r) {
    // The clips' events name its operations; it has nothing of its own to author.
    engine::fields::Add<AnimationEvents>(r, "AnimationEvents");
}

}  // namespace YarvGame::Event
