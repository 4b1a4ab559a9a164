#pragma once
// Shared by the core and routine tests: an empty world on a manual clock, and a component that writes
// every hook it receives into one event list.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "tests/support/ManualClock.h"

namespace coretest {

inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// Takes the events so far, leaving the list empty.
inline std::vector<std::string> TakeEvents() {
    std::vector<std::string> out;
    out.swap(Events());
    return out;
}

struct Probe : engine::Component {
    std::string id;
    explicit Probe(std::string name = "probe") : id(std::move(name)) {}
    void Record(const char* hook) { Events().push_back(id + ":" + hook); }
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void Update() override { Record("Update"); }
    void LateUpdate() override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Record(paused ? "Pause" : "Resume"); }
    void OnApplicationFocus(bool focused) override { Record(focused ? "Focus" : "Blur"); }
    void OnApplicationQuit() override { Record("Quit"); }
};

// Does nothing per frame, but takes part in every frame.
struct Idle : engine::Component {
    void Update() override {}
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Player::SetFixedDeltaTime(1000.0f);  // no fixed steps unless a test asks
        Events().clear();
    }
    void TearDown() override {
        engine::World::Reset();
        Events().clear();
    }
    static void Frame(float dt = 1.0f / 60) { engine::Player::Step(dt); }

    testsupport::ScopedManualClock clock_;
};

}  // namespace coretest
