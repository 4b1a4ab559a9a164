#pragma once
// Markers that steer a timeline from outside its tracks: a script marker calls a script function when the
// play head passes it (through the ScriptReceiver on the timeline's object), a hit marker marks a hit
// moment, and MatExcept keeps an object's renderers out of the material tracks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/playables/Playable.h"
#include "engine/timeline/Timeline.h"

namespace engine {
class ComponentRegistry;
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvTimeline {

// The engine's notification options.
enum class NotificationFlags : int32_t { None = 0, TriggerInEditMode = 1, Retroactive = 2, TriggerOnce = 4 };

class ScriptMarker : public engine::Marker {
public:
    std::string method = "OnGlobalEvent";
    std::string module = "EventManager";
    std::vector<std::string> paramList;
    // Also sent when playback starts after the marker's time.
    bool retroactive = false;
    // Sent once only, also when the timeline loops.
    bool emitOnce = false;

    std::string id() const override { return {}; }
    int32_t flags() const;
};

// The authoring tool's mark of its own markers; nothing at run time.
class IEditorMark {
public:
    virtual ~IEditorMark() = default;
};

class HitTimeMarker : public engine::Marker, public IEditorMark {};

// Delivers script markers to the scripts while the game runs (not in an authoring preview).
class ScriptReceiver : public engine::Component, public engine::INotificationReceiver {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScriptReceiver>(); }
    void OnNotify(engine::Playable origin, const engine::INotification& notification, engine::Object* context) override;
};

class MatExcept : public engine::Component {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MatExcept>(); }
};

// The markers for timelines and the components for saved object trees, by their names.
void RegisterMarkerTypes(engine::TimelineTypeRegistry& types, engine::ComponentRegistry& components);

}  // namespace YarvTimeline
