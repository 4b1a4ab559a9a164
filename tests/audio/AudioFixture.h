/*
 * Runs the audio manager against in-memory assets and lets a test decide when frames and music
 * arrive. SetUp installs a FakeAssets before it creates the manager and keeps a raw pointer to it,
 * so a test can add clips and read the load and release logs. Init joins row fragments into the
 * two tables and then calls the manager's own Init. Frame and Frames move time on, while requested
 * music waits in pendingMusic until DeliverMusic runs its callbacks.
 */
#pragma once
// A manager on its own object over assets the test makes: a mixer, clips by name, music that arrives
// when the test says, and the tables as JSON text.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/manager/AudioManager.h"
#include "audio/manager/IAudioAssets.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/wiring/Slot.h"
#include "tests/support/ManualClock.h"

namespace audiotest {

using YarvGame::Audio::AudioManager;
using YarvGame::Audio::SoundType;

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Both arguments are spliced in as raw JSON, so groupsJson must be a complete array and paramsJson
// a complete object.
inline std::unique_ptr<engine::AudioMixer> MakeMixer(const std::string& groupsJson, const std::string& paramsJson) {
    return std::make_unique<engine::AudioMixer>(
        "MainAudioMixer", Bytes(R"({"groups":)" + groupsJson + R"(,"parameters":)" + paramsJson + "}"));
}

struct FakeAssets : YarvGame::Audio::IAudioAssets {
    bool preloadDone = true;
    bool review = false;
    std::string defineJson = R"([["id","type","value"]])";
    std::string configJson = R"([["id","type","group_path","content_path","content_volume","content_times"]])";
    std::unique_ptr<engine::AudioMixer> mixer;
    std::map<std::string, std::unique_ptr<engine::AudioClip>> clips;  // by name, for every kind of load
    std::vector<std::pair<std::string, std::function<void(engine::AudioClip*)>>> pendingMusic;
    // Names are logged in call order with repeats kept, so a single entry after two plays shows
    // that the second one used a cached clip.
    std::vector<std::string> released, syncReleased, syncLoads, seLoads;
    std::string loginBgm;
    int mixerLoads = 0;

    // Looks up with find because operator[] would add an empty entry for an unknown name; such a
    // name gives null.
    engine::AudioClip* Clip(const std::string& name) {
        auto it = clips.find(name);
        return it == clips.end() ? nullptr : it->second.get();
    }
    // At 1000 samples a second, sample positions read as milliseconds: 0.25 s is sample 250.
    // Reusing a name destroys the earlier clip, so pointers to it end there.
    engine::AudioClip* AddClip(const std::string& name, float length) {
        clips[name] = engine::AudioClip::Create(name, length, 1000);
        return clips[name].get();
    }
    // Music requested so far arrives now, in request order.
    void DeliverMusic() {
        // The list is moved out first because a callback may ask for more music, which would grow
        // the vector during the loop. Such a request waits for the next call.
        auto pending = std::move(pendingMusic);
        pendingMusic.clear();
        // The clip is looked up on delivery, so one added after the request still arrives, and an
        // unknown name delivers null.
        for (auto& [name, cb] : pending) cb(Clip(name));
    }

    bool PreloadDone() override { return preloadDone; }
    bool IsReviewMode() override { return review; }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& name, const std::string&) override {
        if (name == "client/AudioDefine") return Bytes(defineJson);
        if (name == "client/AudioConfig") return Bytes(configJson);
        return std::nullopt;
    }
    engine::AudioMixer* LoadMixer(const std::string& name) override {
        ++mixerLoads;
        return name == "MainAudioMixer" ? mixer.get() : nullptr;
    }
    engine::AudioClip* LoadSE(const std::string& name) override {
        seLoads.push_back(name);
        return Clip(name);
    }
    void LoadBGM(const std::string& name, std::function<void(engine::AudioClip*)> cb) override {
        pendingMusic.emplace_back(name, std::move(cb));
    }
    void ReleaseBundle(const std::string& bundle) override { released.push_back(bundle); }
    engine::AudioClip* LoadSync(const std::string& name) override {
        syncLoads.push_back(name);
        return Clip(name);
    }
    void ReleaseSync(const std::string& name) override { syncReleased.push_back(name); }
    std::string LoginBgm() override { return loginBgm; }
    engine::AudioClip* LoadLocal(const std::string& path) override { return Clip(path); }
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeAssets>();
        assets = owned.get();
        // Only the UI and BGM groups get a volume parameter; setting the volume of Master/SFX
        // therefore fails, which a test can rely on. SFX_0.5 is there for plays redirected at half
        // time scale.
        assets->mixer = MakeMixer(
            R"([{"name":"Master","path":"Master"},{"name":"UI","path":"Master/UI"},{"name":"SFX","path":"Master/SFX"},
                {"name":"SFX_0.5","path":"Master/SFX_0.5"},{"name":"BGM","path":"Master/BGM"},
                {"name":"BGM2","path":"Master/BGM2"}])",
            R"({"volume_Master/UI":0,"volume_Master/BGM":0})");
        YarvGame::Audio::AudioAssets::Set(std::move(owned));
        // The time scale is shared by the whole process and tests change it, so each one starts
        // again from 1.
        engine::Time::SetTimeScale(1);
        host = engine::SceneObject::Create("GameManager");
        engine::DontDestroyOnLoad(host);
        manager = host->AddComponent<AudioManager>();
    }
    void TearDown() override {
        AudioManager::StopDownloadAudio();
        engine::World::Reset();
        engine::Slots::ResetAll();
    }

    // Rows of "client/AudioConfig" after the title row, then Init.
    void Init(const std::string& rows, const std::string& defineRows = "") {
        // Rows follow the title row directly, so a non-empty fragment must begin with a comma, as
        // in ",[201,...]".
        assets->configJson =
            R"([["id","type","group_path","content_path","content_volume","content_times"])" + rows + "]";
        assets->defineJson = R"([["id","type","value"])" + defineRows + "]";
        manager->Init();
    }
    void Frame(float dt = 0.1f) { engine::Player::Step(dt); }
    void Frames(float seconds, float dt = 0.05f) {
        // The small slack keeps float rounding from adding a frame: 0.10 s at 0.05 s is two
        // frames. Other lengths round up, so 0.12 s runs three.
        for (float t = 0; t < seconds - 1e-4f; t += dt) Frame(dt);
    }
    const YarvGame::Audio::PlayingInfo* Info(engine::AudioSource* s) { return manager->InfoOf(s); }

    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture log;
    FakeAssets* assets = nullptr;
    engine::SceneObject* host = nullptr;
    AudioManager* manager = nullptr;
};

}  // namespace audiotest
