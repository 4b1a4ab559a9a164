/*
 * Reads a video asset's JSON record into checked facts, and writes such a record for clips made in
 * code. Create stores the record as the new clip's bytes; facts() parses them on first use and
 * keeps the outcome.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetTypes.h"

namespace engine {

// A part frame at the end is dropped: 2.5 s at 25 frames a second gives 62.
uint64_t VideoFacts::frameCount() const { return static_cast<uint64_t>(std::floor(length * frameRate)); }

std::optional<VideoFacts> VideoFacts::Read(const std::vector<uint8_t>& bytes) {
    nlohmann::json record = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!record.is_object()) return std::nullopt;
    VideoFacts facts;
    try {
        // Length is the one required field: without it the -1 fails the range check below, while
        // the other defaults pass.
        facts.length = record.value("length", -1.0);
        facts.frameRate = record.value("frameRate", 30.0);
        facts.width = record.value("width", 0);
        facts.height = record.value("height", 0);
        // Read as 64 bits so the range check sees the real number; narrowed first, 65537 would
        // pass as 1.
        const int64_t tracks = record.value("audioTracks", int64_t{1});
        // A video file holds at most a few dozen sound tracks.
        if (tracks < 0 || tracks > 64) return std::nullopt;
        facts.audioTrackCount = static_cast<uint16_t>(tracks);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // A day of video at up to 1000 frames a second is more than any asset of the game holds.
    if (!std::isfinite(facts.length) || facts.length < 0 || facts.length > 86400) return std::nullopt;
    if (!std::isfinite(facts.frameRate) || facts.frameRate <= 0 || facts.frameRate > 1000) return std::nullopt;
    if (facts.width < 0 || facts.height < 0) return std::nullopt;
    return facts;
}

std::unique_ptr<VideoClip> VideoClip::Create(std::string name, double length, double frameRate, uint16_t audioTracks) {
    nlohmann::json record = {{"length", length}, {"frameRate", frameRate}, {"audioTracks", audioTracks}};
    std::string text = record.dump();
    return std::make_unique<VideoClip>(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
}

const std::optional<VideoFacts>& VideoClip::facts() const {
    if (!read_) {
        // Set before parsing, so a failed read is remembered too and not repeated.
        read_ = true;
        facts_ = VideoFacts::Read(bytes());
    }
    return facts_;
}

}  // namespace engine
