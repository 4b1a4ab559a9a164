/*
 * Carries script markers from saved data to a script call. Registration binds each saved field to
 * a ScriptMarker member; during play the receiver picks script markers out of the notifications it
 * gets and forwards method, module and parameters to the game runtime. The segment track's types
 * are registered in the same pass, so one call covers both.
 */
#include "timeline/markers/ScriptMarker.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/Player.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/markers/SegmentTrack.h"
#include "timeline/markers/TimelineSegmentCtrl.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

// The options combine as bits: retroactive (2) and emitOnce (4) together give 6, neither gives 0.
// TriggerInEditMode is not set here.
int32_t ScriptMarker::flags() const {
    int32_t bits = 0;
    if (retroactive) bits |= static_cast<int32_t>(NotificationFlags::Retroactive);
    if (emitOnce) bits |= static_cast<int32_t>(NotificationFlags::TriggerOnce);
    return bits;
}

void ScriptReceiver::OnNotify(engine::Playable, const engine::INotification& notification, engine::Object*) {
    if (!engine::Player::isPlaying()) return;
    const auto* marker = dynamic_cast<const ScriptMarker*>(&notification);
    if (!marker) return;
    std::vector<engine::LuaValue> values(marker->paramList.begin(), marker->paramList.end());
    // The function name comes before the module name. Both are strings, so swapping them would
    // still compile.
    YarvTimelineCtrl::gameRuntime()->CallMethod(marker->method, marker->module, values);
}

void RegisterMarkerTypes(engine::TimelineTypeRegistry& types, engine::ComponentRegistry& components) {
    types.AddMarker<ScriptMarker>("ScriptMarker")
        .Field("method", &ScriptMarker::method)
        .Field("module", &ScriptMarker::module)
        .Field("retroactive", &ScriptMarker::retroactive)
        .Field("emitOnce", &ScriptMarker::emitOnce)
        .Field("paramList", [](engine::Marker& m, const engine::FieldValue& value) {
            auto* marker = dynamic_cast<ScriptMarker*>(&m);
            auto* list = std::get_if<engine::FieldList>(&value);
            if (!marker || !list) return false;
            // Parameters are gathered aside first, so one item that is not a string rejects the
            // whole field and leaves the marker's list as it was. An empty list is accepted and
            // clears it.
            std::vector<std::string> params;
            for (const engine::FieldValue& item : list->items) {
                auto* text = std::get_if<std::string>(&item);
                if (!text) return false;
                params.push_back(*text);
            }
            marker->paramList = std::move(params);
            return true;
        });
    types.AddMarker<HitTimeMarker>("HitTimeMarker");
    RegisterSegmentTrack(types);
    engine::fields::Add<ScriptReceiver>(components, "ScriptReceiver");
    engine::fields::Add<MatExcept>(components, "MatExcept");
    engine::fields::Add<TimelineSegmentCtrl>(components, "TimelineSegmentCtrl");
}

}  // namespace YarvTimeline
