/*
 * Turns JSON bytes held by audio assets into clip figures and mixer tables. A clip is parsed
 * lazily: its const getters go through Read, which caches the results on first use. A mixer is
 * parsed in its constructor, and its lookups then work on the stored groups and parameters. Both
 * go through ParseRecord, so unreadable bytes give defaults or empty tables.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

nlohmann::json ParseRecord(const Asset& asset, const char* what) {
    const auto& bytes = asset.bytes();
    // With exceptions turned off, malformed text yields a discarded value, which fails the object
    // test below just as an array or a bare number does.
    nlohmann::json record = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!record.is_object()) {
        Log::WarningF("[Audio] {} '{}' has no readable content", what, asset.name());
        return nlohmann::json::object();
    }
    return record;
}

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, float length, int32_t frequency) {
    nlohmann::json record = {{"length", length}, {"frequency", frequency}};
    std::string text = record.dump();
    return std::make_unique<AudioClip>(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
}

void AudioClip::Read() const {
    if (read_) return;
    // Set before parsing, so a bad record is parsed and warned about once; later getters return
    // the members' initial values.
    read_ = true;
    nlohmann::json record = ParseRecord(*this, "audio clip");
    double length = record.value("length", 0.0);
    int64_t frequency = record.value("frequency", int64_t{44100});
    if (!std::isfinite(length) || length < 0 || length > 86400 || frequency <= 0 || frequency > 384000) {
        if (record.contains("length")) Log::WarningF("[Audio] audio clip '{}' has an impossible length", name());
        return;
    }
    length_ = static_cast<float>(length);
    frequency_ = static_cast<int32_t>(frequency);
    // Computed from the double, before narrowing to float: 1.5 seconds at 44100 gives 66150
    // samples.
    samples_ = static_cast<int32_t>(std::llround(length * static_cast<double>(frequency)));
}

float AudioClip::length() const {
    Read();
    return length_;
}
int32_t AudioClip::samples() const {
    Read();
    return samples_;
}
int32_t AudioClip::frequency() const {
    Read();
    return frequency_;
}

AudioMixer::AudioMixer(std::string name, std::vector<uint8_t> bytes, AssetKind kind)
    : Asset(std::move(name), std::move(bytes), kind) {
    nlohmann::json record = ParseRecord(*this, "audio mixer");
    auto groups = record.find("groups");
    if (groups != record.end() && groups->is_array()) {
        for (const auto& g : *groups) {
            if (!g.is_object()) continue;
            AudioMixerGroup group;
            if (auto n = g.find("name"); n != g.end() && n->is_string()) group.name = n->get<std::string>();
            if (auto p = g.find("path"); p != g.end() && p->is_string()) group.path = p->get<std::string>();
            // A group saved without a path is matched by its name alone.
            if (group.path.empty()) group.path = group.name;
            groups_.push_back(std::move(group));
        }
    }
    auto parameters = record.find("parameters");
    if (parameters != record.end() && parameters->is_object()) {
        for (auto it = parameters->begin(); it != parameters->end(); ++it)
            if (it->is_number()) parameters_[it.key()] = it->get<float>();
    }
}

// The pointers refer to elements of groups_, so they must not outlive the mixer; no match gives an
// empty list.
std::vector<const AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<const AudioMixerGroup*> found;
    for (const auto& g : groups_)
        if (Matches(g, subPath)) found.push_back(&g);
    return found;
}

// Changes a parameter the record declared with a number; an unknown name is refused, not added.
bool AudioMixer::SetFloat(const std::string& name, float value) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    it->second = value;
    return true;
}

// On false, `value` keeps what the caller put there.
bool AudioMixer::GetFloat(const std::string& name, float& value) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    value = it->second;
    return true;
}

}  // namespace engine
