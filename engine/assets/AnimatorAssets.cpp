/*
 * Turns a JSON record of clips, parameters and layers into the clips and layout an animator
 * controller holds. Stored bytes are parsed in the controller's constructor, ready records come
 * through ReadAnimatorController, and both end in Fill. Fill reads clips, then parameters, then
 * layers, since states name clips and transitions name states and parameters that must be known by
 * then. RecordReader checks each access and throws with the place of the fault; the constructor
 * catches that and leaves an empty controller, while ReadAnimatorController lets it reach its
 * caller.
 */
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/AnimatorControllerFormat.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

using Layout = AnimatorControllerLayout;

// Reads one record of the controller, naming where it is in every complaint.
class RecordReader {
public:
    // Only unknown keys are looked for here; wrong values come to light later, when the getters
    // ask for them.
    RecordReader(const std::string& controller, const FieldRecord& record, std::string where,
                 std::initializer_list<std::string_view> keys)
        : controller_(controller), record_(record), where_(std::move(where)) {
        for (const auto& [key, value] : record_.fields) {
            bool known = false;
            for (std::string_view k : keys) known = known || k == key;
            if (!known)
                Log::WarningF("animator controller '{}': {} has no key \"{}\"; skipped", controller_, where_, key);
        }
    }

    const FieldValue* Find(std::string_view key) const {
        for (const auto& [k, value] : record_.fields)
            if (k == key) return &value;
        return nullptr;
    }
    // Null comes back only for a key that was left out, so callers may then use their default. A
    // value of another kind throws.
    template <class V>
    const V* Get(std::string_view key, const char* kindName) const {
        const FieldValue* value = Find(key);
        if (!value) return nullptr;
        const V* v = std::get_if<V>(value);
        if (!v) Fail(fmt::format("\"{}\" must be {}", key, kindName));
        return v;
    }
    // `required` asks only that the key is there: an empty text passes. An optional key left out
    // gives an empty text too.
    std::string Text(std::string_view key, bool required) const {
        const std::string* v = Get<std::string>(key, "a text");
        if (!v && required) Fail(fmt::format("needs a \"{}\"", key));
        return v ? *v : std::string();
    }
    // Both bounds are inclusive and the fallback is not checked against them. With 1..1000 a value
    // of 1 passes and 0.5 throws. isfinite is needed for NaN, which would slip through both
    // comparisons.
    double Number(std::string_view key, double fallback, double low, double high) const {
        const double* v = Get<double>(key, "a number");
        if (!v) return fallback;
        if (!std::isfinite(*v) || *v < low || *v > high) Fail(fmt::format("\"{}\" must lie in {}..{}", key, low, high));
        return *v;
    }
    bool Flag(std::string_view key, bool fallback) const {
        const bool* v = Get<bool>(key, "a bool");
        return v ? *v : fallback;
    }
    // The records of a list (none when it is left out), each with where it is.
    std::vector<std::pair<const FieldRecord*, std::string>> Records(std::string_view key) const {
        // The pointers refer to items inside this reader's record, so they hold only while that
        // record lives unchanged. A reader placed at A gives the third item of "states" the place
        // A/states[2].
        std::vector<std::pair<const FieldRecord*, std::string>> out;
        const FieldList* list = Get<FieldList>(key, "a list");
        if (!list) return out;
        for (size_t i = 0; i < list->items.size(); ++i) {
            std::string at = fmt::format("{}/{}[{}]", where_, key, i);
            const auto* record = std::get_if<FieldRecord>(&list->items[i]);
            if (!record) throw engine::FormatException(at + ": must be a record");
            out.emplace_back(record, std::move(at));
        }
        return out;
    }
    [[noreturn]] void Fail(const std::string& what) const { throw engine::FormatException(where_ + ": " + what); }

private:
    // Both are borrowed: the name and the record must outlive the reader.
    const std::string& controller_;
    const FieldRecord& record_;
    std::string where_;
};

AnimatorControllerParameterType ParameterType(const RecordReader& r) {
    const std::string type = r.Text("type", false);
    if (type.empty() || type == "Float") return AnimatorControllerParameterType::Float;
    if (type == "Int") return AnimatorControllerParameterType::Int;
    if (type == "Bool") return AnimatorControllerParameterType::Bool;
    if (type == "Trigger") return AnimatorControllerParameterType::Trigger;
    r.Fail(fmt::format("unknown parameter type \"{}\"", type));
}

// A clip of a day at up to a thousand frames a second is beyond any the game authors.
constexpr double kLongestSeconds = 86400;

void ReadClips(AnimatorController& controller, const RecordReader& top) {
    std::set<std::string, std::less<>> names;
    for (const auto& [record, at] : top.Records("clips")) {
        RecordReader r(controller.name(), *record, at, {"name", "length", "frameRate", "events"});
        std::string name = r.Text("name", true);
        if (!names.insert(name).second) r.Fail(fmt::format("a second clip \"{}\"", name));
        auto clip = AnimationClip::Create(name, static_cast<float>(r.Number("length", 0, 0, kLongestSeconds)),
                                          static_cast<float>(r.Number("frameRate", 30, 1, 1000)));
        for (const auto& [event, eventAt] : r.Records("events")) {
            RecordReader e(controller.name(), *event, eventAt,
                           {"time", "functionName", "intParameter", "floatParameter"});
            AnimationEvent made;
            made.time = static_cast<float>(e.Number("time", 0, 0, kLongestSeconds));
            made.functionName = e.Text("functionName", false);
            // The range check comes before the cast, since converting a double outside int32 is
            // undefined. A fraction is cut towards zero: 2.7 becomes 2.
            made.intParameter = static_cast<int32_t>(e.Number("intParameter", 0, INT32_MIN, INT32_MAX));
            // 3.4e38 lies just below the largest float, so the narrowed value stays finite.
            made.floatParameter = static_cast<float>(e.Number("floatParameter", 0, -3.4e38, 3.4e38));
            clip->AddEvent(std::move(made));
        }
        // The pointer is taken before the move on the next line empties `clip`; ownedClips is what
        // keeps the clip alive.
        controller.animationClips.emplace_back(clip.get());
        controller.ownedClips.push_back(std::move(clip));
    }
}

Layout::State ReadState(const std::string& controller, const RecordReader& r,
                        const std::set<std::string, std::less<>>& clips) {
    Layout::State state;
    state.name = r.Text("name", true);
    state.clip = r.Text("clip", false);
    if (!state.clip.empty() && !clips.count(state.clip)) r.Fail(fmt::format("no clip \"{}\"", state.clip));
    state.length = static_cast<float>(r.Number("length", 1, 0, kLongestSeconds));
    state.loop = r.Flag("loop", true);
    for (const auto& [record, at] : r.Records("behaviours")) {
        RecordReader b(controller, *record, at, {"type", "fields"});
        Layout::Behaviour behaviour;
        behaviour.type = b.Text("type", true);
        if (const FieldRecord* fields = b.Get<FieldRecord>("fields", "a record")) behaviour.fields = *fields;
        state.behaviours.push_back(std::move(behaviour));
    }
    return state;
}

// Throws on the first fault. Clips may already sit in the controller by then, so a caller that
// keeps it must clear them, as the constructor does.
void Fill(AnimatorController& controller, const FieldRecord& record) {
    RecordReader top(controller.name(), record, "/", {"clips", "parameters", "layers"});
    ReadClips(controller, top);
    std::set<std::string, std::less<>> clips;
    for (const auto& clip : controller.ownedClips) clips.insert(clip->name());

    // The layout is built aside and handed over at the end, so a throw on the way never leaves
    // half a layout in the controller.
    auto layout = std::make_shared<Layout>();
    for (const auto& [p, at] : top.Records("parameters")) {
        RecordReader r(controller.name(), *p, at, {"name", "type"});
        layout->parameters.push_back({r.Text("name", true), ParameterType(r)});
    }
    for (const auto& [l, at] : top.Records("layers")) {
        RecordReader r(controller.name(), *l, at, {"name", "ikPass", "states", "transitions"});
        Layout::Layer layer;
        layer.name = r.Text("name", true);
        layer.ikPass = r.Flag("ikPass", false);
        // One set per layer: two layers may each have an "Idle", and a transition can name only
        // states of its own layer.
        std::set<std::string, std::less<>> states;
        for (const auto& [s, stateAt] : r.Records("states")) {
            RecordReader sr(controller.name(), *s, stateAt, {"name", "clip", "length", "loop", "behaviours"});
            layer.states.push_back(ReadState(controller.name(), sr, clips));
            if (!states.insert(layer.states.back().name).second)
                sr.Fail(fmt::format("a second state \"{}\"", layer.states.back().name));
        }
        // Read after all states of the layer, so a transition may name a state wherever it stands
        // in the list.
        for (const auto& [t, transitionAt] : r.Records("transitions")) {
            RecordReader tr(controller.name(), *t, transitionAt, {"parameter", "value", "state"});
            Layout::Transition transition{tr.Text("parameter", true),
                                          static_cast<int32_t>(tr.Number("value", 0, INT32_MIN, INT32_MAX)),
                                          tr.Text("state", true)};
            if (!states.count(transition.state)) tr.Fail(fmt::format("no state \"{}\"", transition.state));
            // Only an Int parameter will do, as `value` is a whole number. With "Default" declared
            // Int the transition passes; declared Bool, or not at all, it is refused with the same
            // complaint.
            bool declared = false;
            for (const auto& p : layout->parameters)
                declared =
                    declared || (p.name == transition.parameter && p.type == AnimatorControllerParameterType::Int);
            if (!declared) tr.Fail(fmt::format("no int parameter \"{}\"", transition.parameter));
            layer.transitions.push_back(std::move(transition));
        }
        layout->layers.push_back(std::move(layer));
    }
    controller.layout = std::move(layout);
}

}  // namespace

AnimatorController::AnimatorController(std::string name, std::vector<uint8_t> bytes, AssetKind kind)
    : Asset(std::move(name), std::move(bytes), kind) {
    // Controllers made in code carry no bytes; an override controller's record is its pairs, set by its loader.
    if (kind != AssetKind::AnimatorController || this->bytes().empty()) return;
    // The base class's bytes, not the parameter, which was moved from above and hides the
    // accessor's name.
    const auto& stored = this->bytes();
    // With exceptions off, text that is no JSON gives a discarded value. is_object is false for
    // it, so it fails through the same throw as a JSON list.
    nlohmann::json doc = nlohmann::json::parse(stored.begin(), stored.end(), nullptr, false);
    try {
        if (!doc.is_object()) throw engine::FormatException("not a JSON record");
        FieldValue record = ReadFieldValue(doc, "/");
        Fill(*this, std::get<FieldRecord>(record));
    } catch (const std::exception& e) {
        // Fill may have added clips before it threw. The references go before the clips they point
        // to, and construction still succeeds.
        animationClips.clear();
        ownedClips.clear();
        layout.reset();
        Log::WarningF("animator controller '{}' has no readable content ({}); it has no states", this->name(),
                      e.what());
    }
}

AnimatorController::~AnimatorController() = default;

// The empty byte list makes the constructor return early and leaves the filling to this call. When
// Fill throws, the unique_ptr frees the half-filled controller.
std::unique_ptr<AnimatorController> ReadAnimatorController(const std::string& name, const FieldRecord& record) {
    auto controller = std::make_unique<AnimatorController>(name, std::vector<uint8_t>{});
    Fill(*controller, record);
    return controller;
}

void RegisterAnimatorControllerAsset(ComponentRegistry& registry) {
    registry.RegisterAsset("AnimatorController", [](const std::string& name, const FieldRecord& record) {
        return std::unique_ptr<Object>(ReadAnimatorController(name, record));
    });
}

}  // namespace engine
