#pragma once
// Forward+ on the CPU: each frame the camera's punctual lights are sorted by view depth, a table of
// square-root depth bins records for every bin the range of sorted lights that reach it, and a mask per
// screen tile records which of the first 128 sorted lights may touch the tile. Both tables go up as
// constant buffers and the additional lights as four global arrays, with "_FORWARD_PLUS_Z_BINING" on.
// The work runs on the job workers and is complete before the pass's execution returns.
//
// Tables (fixed for the scene shaders): a bin entry holds the lowest sorted light index reaching the
// bin in bits 0-15 and the highest in bits 16-31, both 0xFFFF when none does; view depth z falls into bin
// int(sqrt(z) x scale) - offset. Tile (x, y), x from the left and y from the bottom, has the four words
// (y x tilesX + x) x 4 + 0..3; bit l mod 32 of word l div 32 is sorted light l.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/jobs/JobSystem.h"
#include "engine/render/Compute.h"
#include "engine/render/RenderPipeline.h"
#include "render/forward_plus/ForwardPlusRenderFeature.h"

namespace YarvGame::Rendering {

inline constexpr int32_t kZBinMaxBins = 4096;
inline constexpr int32_t kZBinMaxTileWords = 16384;

// A plane through three points: normal normalize(cross(p1 - p0, p2 - p0)), distance dot(normal, p0).
Plane PlaneThrough(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2);

// A sorted light as the slice culling tests it.
struct ZBinLightShape {
    engine::LightType type = engine::LightType::Point;
    float radius = 0.0f;
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 position{0.0f};
    float coneRadius = 0.0f;
};
// False when the light's sphere, or for a spot light its cone, lies behind the plane.
bool InFrontOfPlane(const Plane& plane, const ZBinLightShape& light);

// The frame's view of the camera the tables are built for.
struct ZBinCamera {
    glm::mat4 worldToView{1.0f};  // looking down -z
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float halfWidth = 0.0f;  // of the view at unit distance
    float halfHeight = 0.0f;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;

    static ZBinCamera Of(const engine::CameraData& cameraData);
    // Planes bounding column (or row) slice i of tiles `tileWidth` pixels wide.
    void SlicePlanes(bool column, int32_t i, int32_t tileWidth, Plane& first, Plane& second) const;
};

// The view depths a punctual light reaches, both clamped below at 0.
glm::vec2 LightDepthRange(const engine::VisibleLight& light, const glm::mat4& worldToView);
ZBinLightShape LightShapeOf(const engine::VisibleLight& light);

class ForwardPlusWithZBinRenderPass : public engine::ScriptableRenderPass {
public:
    explicit ForwardPlusWithZBinRenderPass(engine::JobSystem& jobs = engine::JobSystem::Instance());
    ~ForwardPlusWithZBinRenderPass() override;

    bool m_Enable = false;
    int32_t m_DirectionalLightCount = 0;
    int32_t m_ActualTileWidth = 0;
    glm::ivec2 m_TileResolution{0};
    float m_ZBinFactor = 0.0f;
    int32_t m_ZBinOffset = 0;
    int32_t m_BinCount = 0;
    // The tables of the current frame, between ProcessLights and SetupLightsData (storage kept).
    std::vector<uint32_t> m_ZBins;
    std::vector<uint32_t> m_TileLightMasks;
    engine::JobHandle m_CullingHandle;
    std::unique_ptr<engine::ComputeBuffer> m_ZBinBuffer;
    std::unique_ptr<engine::ComputeBuffer> m_TileBuffer;
    std::array<glm::vec4, kForwardPlusMaxLights> m_AdditionalLightPositions{};
    std::array<glm::vec4, kForwardPlusMaxLights> m_AdditionalLightColorLayers{};
    std::array<glm::vec4, kForwardPlusMaxLights> m_AdditionalLightAttenuations{};
    std::array<glm::vec4, kForwardPlusMaxLights> m_AdditionalLightSpotDirections{};
    int32_t m_currentLightCount = 0;

    void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
    // Sorts the frame's punctual lights by depth (written back into the visible-light list with the
    // index map) and schedules the bin and tile tables; the tables are complete once m_CullingHandle is.
    void ProcessLights(engine::RenderingData& renderingData);
    void SetupLightsData(engine::CommandBuffer& cmd, engine::RenderingData& renderingData);

    // Sorted punctual lights the tables cover: the first 128.
    int32_t binnedLightCount() const { return m_binned; }

private:
    // The frame's work items in the order they are taken: depth ranges, order, the sorted lights back into
    // the frame's list, slices, bins, tiles.
    enum Stage : int32_t { kRanges, kOrder, kWriteBack, kSlices, kBins, kTiles, kStages };
    // Takes items in order and runs them until none is left below `limit`.
    void RunItems(int32_t limit);
    // Item i of the stage, once what it reads is done.
    void RunItem(Stage stage, int32_t i);
    int32_t StageItems(Stage stage) const;
    void MarkDone(Stage stage, int32_t items);
    bool StageDone(Stage stage) const;
    // Returns once every item of the stage has run.
    void AwaitStage(Stage stage) const;
    void WriteBack(int32_t begin, int32_t end);
    void DepthRange(int32_t i);
    void Rank(int32_t i);
    void Sort();
    void Bins(int32_t job);
    void Slice(int32_t item);
    void Combine(int32_t y);
    int32_t BinOf(float z) const;

    engine::JobSystem& m_jobs;
    // Where each stage's items end in the frame's sequence, and how many of each have run.
    std::array<int32_t, kStages> m_stageEnd{};
    alignas(64) std::atomic<int32_t> m_nextItem{0};
    struct alignas(64) StageCount {
        std::atomic<int32_t> done{0};
    };
    std::array<StageCount, kStages> m_stageDone{};
    // The frame's inputs and scratch, kept between frames so that a steady frame allocates nothing.
    ZBinCamera m_camera;
    std::vector<engine::VisibleLight>* m_lights = nullptr;
    std::vector<int32_t>* m_indexMap = nullptr;
    int32_t m_lightOffset = 0;
    int32_t m_lightCount = 0;
    int32_t m_binned = 0;
    int32_t m_threads = 1;     // that may take part in the frame: the workers and the caller
    int32_t m_sliceCount = 0;  // tile columns and rows
    int32_t m_blockCount = 0;  // blocks of bins
    std::vector<uint32_t> m_keys;
    std::vector<int32_t> m_indices;
    std::vector<engine::VisibleLight> m_sortedLights;
    // Shapes and the first and last bin each light reaches: in list order, then of the binned lights
    // in sorted order.
    std::vector<ZBinLightShape> m_lightShapes;
    std::vector<glm::ivec2> m_lightBinRanges;
    std::vector<ZBinLightShape> m_shapes;
    std::vector<glm::ivec2> m_binRanges;
    // Four words for every tile column, then four for every tile row.
    std::vector<uint32_t> m_sliceMasks;
    std::vector<int32_t> m_indexMapCopy;
};

class ForwardPlusWithZBiningRenderFeature : public engine::ScriptableRendererFeature, public ForwardPlusDebugSettings {
public:
    bool enable = true;
    // The workers the pass runs on; the process's pool unless set before Create.
    engine::JobSystem* jobs = nullptr;

    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
    ForwardPlusWithZBinRenderPass* pass() const { return m_pass.get(); }

private:
    std::unique_ptr<ForwardPlusWithZBinRenderPass> m_pass;
};

}  // namespace YarvGame::Rendering
