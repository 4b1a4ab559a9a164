#pragma once
// Audio assets for benchmarks: one interface mixer group and two sound effects, each a clip of its own, with
// the sound table rows a benchmark gives. Nothing is recorded, so plays allocate only what the manager does.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/manager/IAudioAssets.h"
#include "engine/assets/AssetTypes.h"

namespace benchsupport {

struct BenchAudioAssets : YarvGame::Audio::IAudioAssets {
    // `rows`: the table rows after its header, each beginning with a comma; the effects are named `first`
    // and `second`.
    BenchAudioAssets(std::string rows, const std::string& first, float firstLength, const std::string& second,
                     float secondLength)
        : rows_(std::move(rows)),
          first_(engine::AudioClip::Create(first, firstLength)),
          second_(engine::AudioClip::Create(second, secondLength)) {}

    static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

    bool PreloadDone() override { return true; }
    bool IsReviewMode() override { return false; }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& name, const std::string&) override {
        if (name == "client/AudioConfig")
            return Bytes(R"([["id","type","group_path","content_path","content_volume","content_times"])" + rows_ +
                         "]");
        return Bytes(R"([["id","type","value"]])");
    }
    engine::AudioMixer* LoadMixer(const std::string&) override { return mixer_.get(); }
    engine::AudioClip* LoadSE(const std::string& name) override {
        return name == first_->name() ? first_.get() : second_.get();
    }
    void LoadBGM(const std::string&, std::function<void(engine::AudioClip*)> cb) override { cb(nullptr); }
    void ReleaseBundle(const std::string&) override {}
    engine::AudioClip* LoadSync(const std::string&) override { return nullptr; }
    void ReleaseSync(const std::string&) override {}
    std::string LoginBgm() override { return ""; }
    engine::AudioClip* LoadLocal(const std::string&) override { return nullptr; }

private:
    std::string rows_;
    std::unique_ptr<engine::AudioMixer> mixer_ = std::make_unique<engine::AudioMixer>(
        "MainAudioMixer", Bytes(R"({"groups":[{"name":"UI","path":"Master/UI"}],"parameters":{}})"));
    std::unique_ptr<engine::AudioClip> first_;
    std::unique_ptr<engine::AudioClip> second_;
};

}  // namespace benchsupport
