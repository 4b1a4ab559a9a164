#pragma once
// Render counters read the way a device profiler offers them: a recorder started on a counter's name
// answers with the value of the last frame the pipeline finished. The headless pipeline counts what its
// frame record holds: renderer draws and mesh, procedural and copy commands as draw calls, a change of
// material or shader pass between consecutive draws as a set-pass call, and the vertices procedural
// draws make (meshes here carry no vertex data, so they add none).

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum class ProfilerCategory : uint8_t { Render };

class ProfilerRecorder {
public:
    static constexpr std::string_view kDrawCalls = "Draw Calls Count";
    static constexpr std::string_view kSetPassCalls = "SetPass Calls Count";
    static constexpr std::string_view kVertices = "Vertices Count";

    ProfilerRecorder() = default;
    // A recorder of a counter this layer does not know is not valid and reads 0.
    static ProfilerRecorder StartNew(ProfilerCategory category, std::string_view statName);

    bool Valid() const { return stat_ != Stat::None; }
    bool IsRunning() const { return running_; }
    void Start() { running_ = Valid(); }
    void Stop() { running_ = false; }
    // Stopped for good: the recorder reads 0 from then on.
    void Dispose();
    // The counter over the last rendered frame; 0 while stopped or not valid.
    int64_t LastValue() const;

private:
    enum class Stat : uint8_t { None, DrawCalls, SetPassCalls, Vertices };
    Stat stat_ = Stat::None;
    bool running_ = false;
};

}  // namespace engine
