/*
 * Turns timeline JSON into a sealed TimelineAsset, and offers a builder that writes such JSON.
 * ReadTimeline parses the text, then descends through tracks, clips and markers, passing down the
 * path of the current node for messages and one Counts for the whole read. Each typed object is
 * made by its registry factory, gets its common values, then its registered fields. Helpers report
 * a refusal by throwing, and ReadTimeline alone catches it and returns it as text. The builder
 * edits a JSON document and checks nothing itself; Build sends the text through the same reader.
 */
#include "engine/timeline/TimelineFormat.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/assets/FieldSetters.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

namespace engine {

// Registered without fields, so entries in a group's "fields" are skipped with a warning.
TimelineTypeRegistry::TimelineTypeRegistry() { AddTrack<GroupTrack>("GroupTrack"); }

// Built on the first call and shared by every caller, so types must be added before a timeline
// that names them is read.
TimelineTypeRegistry& TimelineTypeRegistry::Default() {
    static TimelineTypeRegistry registry;
    return registry;
}

namespace {

using nlohmann::json;

struct BadTimeline : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers use a pointer or value right after the check that would have
// failed.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw BadTimeline(where + ": " + what); }

constexpr int kMaxGroupDepth = 16;
// A downloaded timeline is evaluated clip by clip every frame it plays: its counts are bounded so that a small
// file cannot stall the main thread, and its times so that it ends.
constexpr size_t kMaxTracks = 2048;
constexpr size_t kMaxClips = 16384;
constexpr size_t kMaxMarkers = 16384;
constexpr double kMaxSeconds = 86400;

// What one read has taken so far, against the bounds above.
struct Counts {
    size_t tracks = 0, clips = 0, markers = 0;
};

// Subtracting on the bound's side avoids overflow and relies on taken never exceeding the bound.
// With 16000 of 16384 clips taken, 384 more pass and 385 fail.
void Count(size_t& taken, size_t more, size_t bound, const char* what, const std::string& where) {
    if (more > bound - taken) Fail(where, fmt::format("more than {} {} in the timeline", bound, what));
    taken += more;
}

// Returns a pointer into the node, null when the key is absent. A key holding JSON null counts as
// present, so the typed readers below refuse it and do not fall back to a default.
const json* Member(const json& node, const char* key, const std::string& where) {
    if (!node.is_object()) Fail(where, "expected an object");
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
}

std::string Text(const json& node, const char* key, const std::string& where, bool required) {
    const json* v = Member(node, key, where);
    if (!v) {
        if (required) Fail(where, fmt::format("\"{}\" is missing", key));
        return {};
    }
    if (!v->is_string()) Fail(where, fmt::format("\"{}\" must be a text", key));
    return v->get<std::string>();
}

// The minimum is inclusive and applies only to a value that is present; the fallback is returned
// unchecked.
double Number(const json& node, const char* key, const std::string& where, double fallback, double min) {
    const json* v = Member(node, key, where);
    if (!v) return fallback;
    if (!v->is_number()) Fail(where, fmt::format("\"{}\" must be a number", key));
    const double d = v->get<double>();
    if (!std::isfinite(d) || d < min)
        Fail(where, fmt::format("\"{}\" must be a finite number of at least {}", key, min));
    return d;
}

bool Flag(const json& node, const char* key, const std::string& where) {
    const json* v = Member(node, key, where);
    if (!v) return false;
    if (!v->is_boolean()) Fail(where, fmt::format("\"{}\" must be a bool", key));
    return v->get<bool>();
}

// Null means the key is absent, which callers treat like an empty list.
const json* List(const json& node, const char* key, const std::string& where) {
    const json* v = Member(node, key, where);
    if (v && !v->is_array()) Fail(where, fmt::format("\"{}\" must be an array", key));
    return v;
}

double Seconds(const json& node, const char* key, const std::string& where) {
    const double d = Number(node, key, where, 0, 0);
    if (d > kMaxSeconds) Fail(where, fmt::format("\"{}\" is beyond {} s", key, kMaxSeconds));
    return d;
}

template <class B>
void ApplyFields(B& made, const json& node, const TimelineTypeRegistry::Type<B>& type, const std::string& typeName,
                 const std::string& where) {
    const json* fields = Member(node, "fields", where);
    if (!fields) return;
    if (!fields->is_object()) Fail(where, "\"fields\" must be an object");
    for (auto it = fields->begin(); it != fields->end(); ++it) {
        // The value is read before the name is looked up, so the value of an unknown field goes
        // through ReadFieldValue as well.
        FieldValue value = ReadFieldValue(it.value(), where + "/" + it.key());
        auto setter = type.fields.find(it.key());
        if (setter == type.fields.end()) {
            Log::WarningF("timeline {}: type \"{}\" has no field \"{}\"; skipped", where, typeName, it.key());
        } else {
            bool taken = false;
            try {
                // A setter returns false for a value of the wrong kind, which costs only that
                // field. A number out of range throws instead and refuses the whole timeline, here
                // with the place added to the message.
                taken = setter->second(made, value);
            } catch (const fields::NumberOutOfRange& e) {
                Fail(where, fmt::format("field \"{}\" of \"{}\": {}", it.key(), typeName, e.what()));
            }
            if (!taken)
                Log::WarningF("timeline {}: field \"{}\" of \"{}\" does not take that kind of value; skipped", where,
                              it.key(), typeName);
        }
    }
}

template <class B>
std::unique_ptr<B> Make(const TimelineTypeRegistry::Type<B>* type, const std::string& typeName, const char* kind,
                        const std::string& where) {
    // A null type means the registry lookup found no such name. Since this throws, callers can
    // dereference a second lookup of the same name once Make has returned.
    if (!type) Fail(where, fmt::format("unknown {} type \"{}\"", kind, typeName));
    // Calling an empty std::function would throw without naming the place, so a missing factory is
    // handled as one that made nothing.
    std::unique_ptr<B> made = type->factory ? type->factory() : nullptr;
    if (!made) Fail(where, fmt::format("{} type \"{}\" made nothing", kind, typeName));
    return made;
}

void ReadMarkers(std::vector<std::unique_ptr<Marker>>& out, const json& node, const TimelineTypeRegistry& registry,
                 const std::string& where, Counts& counts) {
    const json* markers = List(node, "markers", where);
    if (!markers) return;
    // The whole array is counted before any marker is made, so an oversized list is refused up
    // front. Markers of the timeline and of all its tracks share this total.
    Count(counts.markers, markers->size(), kMaxMarkers, "markers", where);
    for (size_t i = 0; i < markers->size(); ++i) {
        const json& m = (*markers)[i];
        const std::string at = fmt::format("{}/markers[{}]", where, i);
        const std::string type = Text(m, "type", at, true);
        auto marker = Make(registry.FindMarker(type), type, "marker", at);
        marker->typeName = type;
        marker->time = Seconds(m, "time", at);
        ApplyFields(*marker, m, *registry.FindMarker(type), type, at);
        out.push_back(std::move(marker));
    }
}

std::unique_ptr<ClipAsset> ReadClip(const json& c, const TimelineTypeRegistry& registry, const std::string& at) {
    const std::string type = Text(c, "type", at, true);
    auto clip = Make(registry.FindClip(type), type, "clip", at);
    clip->typeName = type;
    clip->displayName = Text(c, "displayName", at, false);
    clip->start = Seconds(c, "start", at);
    clip->duration = Seconds(c, "duration", at);
    // Start and duration can each be within the bound while their sum is not: 50000 and 40000 both
    // pass Seconds, but the clip would end at 90000, above 86400.
    if (!(clip->end() <= kMaxSeconds)) Fail(at, fmt::format("the clip ends beyond {} s", kMaxSeconds));
    clip->easeIn = Number(c, "easeIn", at, 0, 0);
    clip->easeOut = Number(c, "easeOut", at, 0, 0);
    clip->clipIn = Number(c, "clipIn", at, 0, 0);
    clip->timeScale = Number(c, "timeScale", at, 1, 0);
    ApplyFields(*clip, c, *registry.FindClip(type), type, at);
    // Without a template, templateData stays null and the base ClipAsset makes a plain playable.
    if (const json* t = Member(c, "template", at)) {
        const std::string where = at + "/template";
        const std::string dataType = Text(*t, "type", where, true);
        auto data = Make(registry.FindBehaviour(dataType), dataType, "behaviour", where);
        ApplyFields(*data, *t, *registry.FindBehaviour(dataType), dataType, where);
        clip->templateData = std::shared_ptr<const PlayableBehaviour>(std::move(data));
    }
    return clip;
}

std::unique_ptr<TrackAsset> ReadTrack(const json& t, const TimelineTypeRegistry& registry, const std::string& at,
                                      int depth, Counts& counts) {
    // Root tracks have depth 0, so depth 16 is still read and 17 is refused. Checking on entry
    // bounds the recursion.
    if (depth > kMaxGroupDepth) Fail(at, "tracks are nested too deeply");
    // Tracks are counted one by one on entry, so nested ones add to the same total as root tracks.
    Count(counts.tracks, 1, kMaxTracks, "tracks", at);
    const std::string type = Text(t, "type", at, true);
    auto track = Make(registry.FindTrack(type), type, "track", at);
    track->typeName = type;
    track->name = Text(t, "name", at, false);
    track->muted = Flag(t, "muted", at);
    ApplyFields(*track, t, *registry.FindTrack(type), type, at);
    if (const json* clips = List(t, "clips", at)) {
        Count(counts.clips, clips->size(), kMaxClips, "clips", at);
        for (size_t i = 0; i < clips->size(); ++i)
            track->clips.push_back(ReadClip((*clips)[i], registry, fmt::format("{}/clips[{}]", at, i)));
    }
    ReadMarkers(track->markers, t, registry, at, counts);
    const json* children = List(t, "children", at);
    // The test asks the made object, not its type name, so any registered track whose isGroup is
    // true may hold children. An empty array is accepted on every track.
    if (children && !children->empty() && !track->isGroup()) Fail(at, "only a group track holds tracks");
    if (children)
        for (size_t i = 0; i < children->size(); ++i)
            track->children.push_back(
                ReadTrack((*children)[i], registry, fmt::format("{}/children[{}]", at, i), depth + 1, counts));
    return track;
}

}  // namespace

TimelineReadResult ReadTimeline(std::string_view text, const TimelineTypeRegistry& registry) {
    TimelineReadResult result;
    // The false argument makes a syntax error yield a discarded value instead of an exception,
    // which is why this can stand outside the try block.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        result.error = "timeline is not valid JSON";
        return result;
    }
    try {
        auto timeline = std::make_shared<TimelineAsset>();
        timeline->name = Text(doc, "name", "/", false);
        // The name starts every path below, as in "/Skill/tracks[0]/clips[2]".
        const std::string where = "/" + timeline->name;
        timeline->frameRate = Number(doc, "frameRate", where, 60, 0);
        // Number's lower bound lets 0 through, so it is refused separately.
        if (!(timeline->frameRate > 0)) Fail(where, "\"frameRate\" must be above 0");
        timeline->fixedDuration = Seconds(doc, "duration", where);
        Counts counts;
        ReadMarkers(timeline->markers, doc, registry, where, counts);
        if (const json* tracks = List(doc, "tracks", where))
            for (size_t i = 0; i < tracks->size(); ++i)
                timeline->rootTracks.push_back(
                    ReadTrack((*tracks)[i], registry, fmt::format("{}/tracks[{}]", where, i), 0, counts));
        // Sealing waits until every track is attached. The pointers it stores stay valid because
        // tracks are heap objects owned by unique_ptr.
        timeline->Seal();
        // Set last, so a throw anywhere above leaves the timeline null and the caller gets only
        // the error.
        result.timeline = std::move(timeline);
    } catch (const std::exception& e) {
        // Catching std::exception also covers errors from the JSON library and field setters, not
        // just those raised by Fail.
        result.error = std::string("bad timeline: ") + e.what();
    }
    return result;
}

// ---- builder ----

TimelineBuilder::TimelineBuilder(const std::string& name) : doc_({{"name", name}}) {}

TimelineBuilder& TimelineBuilder::FrameRate(double rate) {
    doc_["frameRate"] = rate;
    return *this;
}

TimelineBuilder& TimelineBuilder::Duration(double seconds) {
    doc_["duration"] = seconds;
    return *this;
}

TimelineBuilder& TimelineBuilder::Marker(const std::string& type, double time, nlohmann::json fields) {
    // Indexing a missing key creates a null, which the first push_back turns into an array.
    doc_["markers"].push_back({{"type", type}, {"time", time}, {"fields", std::move(fields)}});
    return *this;
}

TimelineBuilder::TrackBuilder TimelineBuilder::Track(const std::string& type, const std::string& name) {
    auto& tracks = doc_["tracks"];
    tracks.push_back({{"type", type}, {"name", name}});
    // The track is remembered by position, such as "/tracks/1" for the second, because a reference
    // would dangle once a later push_back moved the array. The TrackBuilder also points to this
    // builder, which must outlive it and stay in place.
    return TrackBuilder(*this, nlohmann::json::json_pointer("/tracks/" + std::to_string(tracks.size() - 1)));
}

std::shared_ptr<const TimelineAsset> TimelineBuilder::Build(const TimelineTypeRegistry& registry) const {
    // Going through text puts built timelines under the same checks and bounds as loaded ones.
    TimelineReadResult r = ReadTimeline(Json(), registry);
    if (!r.timeline) throw FormatException(r.error);
    return r.timeline;
}

// Looks the track up afresh on every call; keep the result only until the document next grows.
nlohmann::json& TimelineBuilder::TrackBuilder::node() { return owner_->doc_[at_]; }

TimelineBuilder::TrackBuilder& TimelineBuilder::TrackBuilder::Muted(bool muted) {
    node()["muted"] = muted;
    return *this;
}

TimelineBuilder::TrackBuilder& TimelineBuilder::TrackBuilder::Field(const std::string& name, nlohmann::json value) {
    node()["fields"][name] = std::move(value);
    return *this;
}

TimelineBuilder::TrackBuilder& TimelineBuilder::TrackBuilder::Clip(const std::string& type, double start,
                                                                   double duration, const std::string& templateType,
                                                                   nlohmann::json templateFields,
                                                                   nlohmann::json clipFields) {
    nlohmann::json clip = {{"type", type}, {"start", start}, {"duration", duration}, {"fields", std::move(clipFields)}};
    // Template fields are dropped when no template type is given.
    if (!templateType.empty()) clip["template"] = {{"type", templateType}, {"fields", std::move(templateFields)}};
    node()["clips"].push_back(std::move(clip));
    return *this;
}

TimelineBuilder::TrackBuilder& TimelineBuilder::TrackBuilder::Ease(double easeIn, double easeOut) {
    auto& clips = node()["clips"];
    if (!clips.empty()) {
        // Replaces any earlier eases of that clip, so call this after the Clip it shapes and
        // before adding the next.
        clips.back()["easeIn"] = easeIn;
        clips.back()["easeOut"] = easeOut;
    }
    return *this;
}

TimelineBuilder::TrackBuilder& TimelineBuilder::TrackBuilder::ClipIn(double clipIn) {
    auto& clips = node()["clips"];
    if (!clips.empty()) clips.back()["clipIn"] = clipIn;
    return *this;
}

TimelineBuilder::TrackBuilder& TimelineBuilder::TrackBuilder::Marker(const std::string& type, double time,
                                                                     nlohmann::json fields) {
    node()["markers"].push_back({{"type", type}, {"time", time}, {"fields", std::move(fields)}});
    return *this;
}

TimelineBuilder::TrackBuilder TimelineBuilder::TrackBuilder::Track(const std::string& type, const std::string& name) {
    auto& children = node()["children"];
    children.push_back({{"type", type}, {"name", name}});
    // The child's path extends this track's, as in "/tracks/0/children/1", so nesting works at any
    // depth here; the reader enforces the depth limit and the group rule.
    return TrackBuilder(
        *owner_, nlohmann::json::json_pointer(at_.to_string() + "/children/" + std::to_string(children.size() - 1)));
}

}  // namespace engine
