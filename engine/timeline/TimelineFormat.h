#pragma once
// Timeline assets stored as JSON:
//
//   { "name": "Skill", "frameRate": 30, "duration": 2.5,
//     "markers": [ { "type": "SomeMarker", "time": 1.0, "fields": { ... } } ],
//     "tracks": [ { "type": "SomeTrack", "name": "Track A", "muted": false, "fields": { ... },
//                   "clips": [ { "type": "SomeClip", "start": 0, "duration": 1, "easeIn": 0, "easeOut": 0,
//                                "clipIn": 0, "timeScale": 1, "displayName": "a", "fields": { ... },
//                                "template": { "type": "SomeData", "fields": { ... } } } ],
//                   "markers": [ ... ],
//                   "children": [ ...tracks of a "GroupTrack"... ] } ] }
//
// Every key but the types may be left out ("duration" 0 or absent: the end of the last clip). Field values
// are those of object templates (TemplateFormat.h). Anything malformed, a type that is not registered, or
// a number out of range refuses the whole asset with a message that names the place.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/timeline/TimelineTypes.h"

namespace engine {

struct TimelineReadResult {
    std::shared_ptr<const TimelineAsset> timeline;  // null on error
    std::string error;
};

TimelineReadResult ReadTimeline(std::string_view json,
                                const TimelineTypeRegistry& registry = TimelineTypeRegistry::Default());

// Writes timeline JSON for tests and tools; Build reads it back.
class TimelineBuilder {
public:
    class TrackBuilder {
    public:
        TrackBuilder& Muted(bool muted = true);
        TrackBuilder& Field(const std::string& name, nlohmann::json value);
        // A clip; `templateType` empty: no data template.
        TrackBuilder& Clip(const std::string& type, double start, double duration, const std::string& templateType = {},
                           nlohmann::json templateFields = nlohmann::json::object(),
                           nlohmann::json clipFields = nlohmann::json::object());
        // Ease-in and ease-out of the last clip added.
        TrackBuilder& Ease(double easeIn, double easeOut);
        // How far into its own content the last clip added starts.
        TrackBuilder& ClipIn(double clipIn);
        TrackBuilder& Marker(const std::string& type, double time, nlohmann::json fields = nlohmann::json::object());
        // A track inside this one, which should then be a "GroupTrack".
        TrackBuilder Track(const std::string& type, const std::string& name);

    private:
        friend class TimelineBuilder;
        TrackBuilder(TimelineBuilder& owner, nlohmann::json::json_pointer at) : owner_(&owner), at_(std::move(at)) {}
        nlohmann::json& node();
        TimelineBuilder* owner_;
        nlohmann::json::json_pointer at_;
    };

    explicit TimelineBuilder(const std::string& name);
    TimelineBuilder& FrameRate(double rate);
    TimelineBuilder& Duration(double seconds);
    TimelineBuilder& Marker(const std::string& type, double time, nlohmann::json fields = nlohmann::json::object());
    TrackBuilder Track(const std::string& type, const std::string& name);

    std::string Json() const { return doc_.dump(); }
    // The timeline read back; throws FormatException when the reader refuses it.
    std::shared_ptr<const TimelineAsset> Build(
        const TimelineTypeRegistry& registry = TimelineTypeRegistry::Default()) const;

private:
    nlohmann::json doc_;
};

}  // namespace engine
