#include "render/forward_plus/ForwardPlusWithZBining.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/ShaderIds.h"
#include "engine/core/Transform.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/forward_plus/ForwardPlusLights.h"

namespace YarvGame::Rendering {

namespace {

constexpr float kDeg2Rad = 0.017453292f;
// Lights per work item: small enough that a light stage spreads over every worker, since the tables wait
// for it.
constexpr int32_t kLightBatch = 8;
constexpr int32_t kBinsPerJob = 64;
// Every item taken moves the shared counter between processors: a few slices or blocks of bins each.
constexpr int32_t kSlicesPerItem = 2;
constexpr int32_t kBlocksPerItem = 2;
// Words kept per slice: a cache line, so that slices built side by side on different workers do not
// take the line from one another.
constexpr size_t kSliceStride = 16;
// How long a thread waiting for a stage looks before it sleeps.
constexpr auto kAwaitSpin = std::chrono::microseconds(20);
// Sorted lights copied back into the frame's list per work item.
constexpr int32_t kWriteBackBatch = 16;
// Up to this many lights each finds its own place in the order, on the workers: n x n key comparisons
// spread over them finish sooner than one thread sorting. Beyond it one thread sorts.
constexpr int32_t kRankedLightsMax = 256;
// A row of tiles is a few hundred word operations, less than taking it costs.
constexpr int32_t kRowsPerItem = 4;

const engine::GlobalKeyword& ZBinKeyword() {
    static const engine::GlobalKeyword keyword = engine::GlobalKeyword::Create("_FORWARD_PLUS_Z_BINING");
    return keyword;
}

struct Ids {
    int32_t directionalCount = engine::ShaderIds::PropertyToID("_AdditionalLightsDirectionalCount");
    int32_t zBinOffset = engine::ShaderIds::PropertyToID("_AdditionalLightsZBinOffset");
    int32_t zBinScale = engine::ShaderIds::PropertyToID("_AdditionalLightsZBinScale");
    int32_t tileScale = engine::ShaderIds::PropertyToID("_AdditionalLightsTileScale");
    int32_t tileCountX = engine::ShaderIds::PropertyToID("_AdditionalLightsTileCountX");
    int32_t zBins = engine::ShaderIds::PropertyToID("AdditionalLightsZBins");
    int32_t tiles = engine::ShaderIds::PropertyToID("AdditionalLightsTiles");
    int32_t positions = engine::ShaderIds::PropertyToID("_LightsPosZBin");
    int32_t colorLayers = engine::ShaderIds::PropertyToID("_LightsColorLayerZBin");
    int32_t attenuations = engine::ShaderIds::PropertyToID("_LightsAttenuationZBin");
    int32_t spotDirections = engine::ShaderIds::PropertyToID("_LightsSpotDirectionZBin");
};

// The ids are looked up on the first call, which the pass constructor makes, so no frame pays for
// it.
const Ids& PropertyIds() {
    static const Ids ids;
    return ids;
}

int32_t ItemsOf(int32_t count, int32_t perItem) { return (count + perItem - 1) / perItem; }

// Turns a view-space direction that looks down -z into one whose z grows with depth.
glm::vec3 ViewDepthFlip(const glm::vec4& v) { return {v.x, v.y, -v.z}; }

}  // namespace

// The order of the points picks the side the normal faces. A point x lies at signed distance
// dot(normal, x) - distance. The three points must not be collinear, or there is no normal to
// normalise.
Plane PlaneThrough(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2) {
    Plane plane;
    plane.m_normal = glm::normalize(glm::cross(p1 - p0, p2 - p0));
    plane.m_distance = glm::dot(plane.m_normal, p0);
    return plane;
}

// Tests the bounding sphere first, then the cone for spots. With radius 10, a centre at -12 is
// rejected; at -4 a point light passes, while a spot must still show that its cone reaches across
// the plane.
bool InFrontOfPlane(const Plane& plane, const ZBinLightShape& light) {
    const float centre = glm::dot(plane.m_normal, light.position) - plane.m_distance;
    if (centre < -light.radius) return false;
    if (light.type != engine::LightType::Spot) return true;
    // The apex is already in front, so the rim need not be checked.
    if (centre >= 0.0f) return true;
    // The cone's rim point furthest along the normal: when even that is behind, so is the cone.
    const glm::vec3 rim = light.position + light.direction * light.radius -
                          glm::cross(glm::cross(plane.m_normal, light.direction), light.direction) * light.coneRadius;
    return glm::dot(plane.m_normal, rim) - plane.m_distance >= 0.0f;
}

ZBinCamera ZBinCamera::Of(const engine::CameraData& cameraData) {
    ZBinCamera c;
    c.pixelWidth = cameraData.pixelWidth;
    c.pixelHeight = cameraData.pixelHeight;
    // Used when there is no camera; the position and axes then keep their defaults.
    float fieldOfView = 60.0f;
    if (const engine::Camera* camera = cameraData.camera) {
        fieldOfView = camera->fieldOfView;
        const engine::Transform* t = camera->transform();
        c.position = t->position();
        c.right = t->right();
        c.up = t->up();
        c.forward = t->forward();
    }
    // Our cameras look down +z of their own space; the tables take depth as the negated z of a view
    // space that looks down -z.
    c.worldToView = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * cameraData.GetViewMatrix();
    // Half extents of the view at distance 1. A 60 degree field of view gives tan(30) = 0.577, and
    // at 1920 x 1080 a half width of about 1.026. A zero height would divide by zero, so the width
    // then falls back to the half height.
    c.halfHeight = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    c.halfWidth = c.pixelHeight > 0
                      ? c.halfHeight * static_cast<float>(c.pixelWidth) / static_cast<float>(c.pixelHeight)
                      : c.halfHeight;
    return c;
}

// Builds the two planes through the camera that bound column or row i, from points on the view
// plane at distance 1. For 1920 pixels and 32-pixel tiles, scale is 1/60: i = 0 gives factor -1,
// the left edge, and i = 30 gives 0, the centre. Rows count from the bottom. The last slice may
// reach past the screen edge.
void ZBinCamera::SlicePlanes(bool column, int32_t i, int32_t tileWidth, Plane& first, Plane& second) const {
    const float scale =
        static_cast<float>(tileWidth) / static_cast<float>(std::max(1, column ? pixelWidth : pixelHeight));
    const glm::vec3 a = column ? right * halfWidth : up * halfHeight;
    // The sign differs between columns and rows, and the second plane takes its points in the
    // opposite order, so that both normals face into the slice. InFrontOfPlane depends on that.
    const glm::vec3 b = column ? up * halfHeight : -(right * halfWidth);
    const glm::vec3 p = position + forward + (2.0f * scale * static_cast<float>(i) - 1.0f) * a;
    const glm::vec3 q = position + forward + (2.0f * scale * static_cast<float>(i + 1) - 1.0f) * a;
    first = PlaneThrough(position, p + b, p - b);
    second = PlaneThrough(position, q - b, q + b);
}

// Starts from the depth range of the light's sphere and tightens it for spots. The light matrix's
// third column is taken as a unit axis. A spot at depth 20 aimed straight away, with range 10 and
// a 60 degree cone, gets 20 to 30 instead of 10 to 30.
glm::vec2 LightDepthRange(const engine::VisibleLight& light, const glm::mat4& worldToView) {
    const glm::vec3 position(light.localToWorldMatrix[3]);
    const float range = light.range;
    const float z = -(worldToView * glm::vec4(position, 1.0f)).z;
    float minZ = z - range;
    float maxZ = z + range;
    if (light.lightType == engine::LightType::Spot) {
        const float h = light.spotAngle * 0.5f * kDeg2Rad;
        // Distance along the axis to the disc where the cone's side meets the sphere: range 10 and
        // half angle 30 degrees give 8.66, and the disc radius r below comes to 5.
        const float c = range * std::cos(h);
        const glm::vec3 direction(light.localToWorldMatrix[2]);
        const glm::vec3 end = position + direction * c;
        const float endZ = -(worldToView * glm::vec4(end, 1.0f)).z;
        const float r = c * std::sin(h) / std::sin(1.5707964f - h);
        const glm::vec3 a = ViewDepthFlip(worldToView * glm::vec4(end - position, 0.0f));
        const float length2 = glm::dot(a, a);
        // Sine of the angle between the axis and the depth direction, so e * r is how far the disc
        // extends in depth. The guards cover a zero range and rounding that would push the root
        // below zero.
        const float e = length2 > 0.0f ? std::sqrt(std::max(0.0f, 1.0f - a.z * a.z / length2)) : 0.0f;
        // The sphere's nearest point counts only if the cone contains the direction towards the
        // camera. Otherwise the nearest depth is at the apex or on the disc's rim. The next line
        // does the same for the far end.
        if (-a.z < c * std::cos(h)) minZ = std::min(z, endZ - e * r);
        if (a.z < c * std::cos(h)) maxZ = std::max(z, endZ + e * r);
    }
    // Depths behind the camera become 0; BinOf takes a square root and Sort compares raw float
    // bits, and both need values that are not negative.
    return {std::max(minZ, 0.0f), std::max(maxZ, 0.0f)};
}

ZBinLightShape LightShapeOf(const engine::VisibleLight& light) {
    ZBinLightShape s;
    s.type = light.lightType;
    s.radius = light.range;
    s.direction = glm::vec3(light.localToWorldMatrix[2]);
    s.position = glm::vec3(light.localToWorldMatrix[3]);
    // Radius at the full range, not at the disc used for depth, so the flat-ended cone encloses
    // the rounded end of the light: range 10 at 60 degrees gives 5.77. InFrontOfPlane reads it
    // only for spots.
    s.coneRadius = std::tan(light.spotAngle * 0.5f * kDeg2Rad) * light.range;
    return s;
}

// ---- pass ----

ForwardPlusWithZBinRenderPass::ForwardPlusWithZBinRenderPass(engine::JobSystem& jobs) : m_jobs(jobs) {
    renderPassEvent = engine::RenderPassEvent::BeforeRendering;
    profilingSampler = engine::ProfilingSampler("ForwardPlusWithZBin");
    (void)PropertyIds();
    // ProcessLights keeps both tables within these limits, so refilling them each frame does not
    // reallocate.
    m_ZBins.reserve(kZBinMaxBins);
    m_TileLightMasks.reserve(kZBinMaxTileWords);
}

ForwardPlusWithZBinRenderPass::~ForwardPlusWithZBinRenderPass() {
    // Nothing of the work may outlive the pass.
    try {
        // Queued jobs use this object and its vectors. An exception leaving a destructor would end
        // the program, so it is swallowed.
        m_CullingHandle.Complete();
    } catch (...) {
    }
}

// Square-root spacing makes bins thin near the camera and wide far away. With near 1 and far 100
// the factor is 455.11 and the offset 455, so depth 25 falls in bin 1820. Depths nearer than the
// near plane can give negative bins, and the far plane itself gives 4096, so callers must clamp. z
// must not be negative.
int32_t ForwardPlusWithZBinRenderPass::BinOf(float z) const {
    return static_cast<int32_t>(std::sqrt(z) * m_ZBinFactor) - m_ZBinOffset;
}

void ForwardPlusWithZBinRenderPass::Execute(engine::ScriptableRenderContext& context,
                                            engine::RenderingData& renderingData) {
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(profilingSampler.name());
    // Set in both states, so a disabled pass also switches the shader variant off.
    cmd->SetKeyword(ZBinKeyword(), m_Enable);
    if (m_Enable) {
        ProcessLights(renderingData);
        SetupLightsData(*cmd, renderingData);
    }
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void ForwardPlusWithZBinRenderPass::ProcessLights(engine::RenderingData& renderingData) {
    // A frame's work is over before the next starts (SetupLightsData waits for it).
    m_CullingHandle.Complete();
    m_CullingHandle = {};
    // Kept rather than made again every frame: their size never changes and the upload replaces what
    // the shaders read.
    if (!m_ZBinBuffer || !m_ZBinBuffer->IsValid())
        m_ZBinBuffer =
            std::make_unique<engine::ComputeBuffer>(kZBinMaxBins / 4, 16, engine::ComputeBufferType::Constant);
    if (!m_TileBuffer || !m_TileBuffer->IsValid())
        m_TileBuffer =
            std::make_unique<engine::ComputeBuffer>(kZBinMaxTileWords / 4, 16, engine::ComputeBufferType::Constant);

    m_camera = ZBinCamera::Of(renderingData.cameraData);
    const int32_t width = std::max(1, m_camera.pixelWidth);
    const int32_t height = std::max(1, m_camera.pixelHeight);

    static std::vector<engine::VisibleLight> none;
    engine::LightData& lightData = renderingData.lightData;
    std::vector<engine::VisibleLight>& lights = lightData.visibleLights ? *lightData.visibleLights : none;
    m_lights = &lights;
    int32_t lightOffset = 0;
    while (lightOffset < static_cast<int32_t>(lights.size()) &&
           lights[static_cast<size_t>(lightOffset)].lightType == engine::LightType::Directional)
        ++lightOffset;
    m_lightOffset = lightOffset;
    m_DirectionalLightCount = lightOffset - (lightData.mainLightIndex >= 0 ? 1 : 0);
    m_lightCount = static_cast<int32_t>(lights.size()) - lightOffset;
    // The masks have 128 bits per tile: the tables cover the first 128 sorted lights.
    m_binned = std::min(m_lightCount, kForwardPlusMaxLights);

    int32_t tileWidth = 16;
    int32_t tilesX = 0;
    int32_t tilesY = 0;
    do {
        tileWidth *= 2;
        tilesX = (width + tileWidth - 1) / tileWidth;
        tilesY = (height + tileWidth - 1) / tileWidth;
    } while (tilesX * tilesY * 4 > kZBinMaxTileWords);
    m_ActualTileWidth = tileWidth;
    m_TileResolution = {tilesX, tilesY};

    const engine::Camera* camera = renderingData.cameraData.camera;
    const float nearPlane = camera ? camera->nearClipPlane : 0.3f;
    const float farPlane = camera ? camera->farClipPlane : 1000.0f;
    m_ZBinFactor = 4096.0f / (std::sqrt(farPlane) - std::sqrt(nearPlane));
    m_ZBinOffset = static_cast<int32_t>(std::sqrt(nearPlane) * m_ZBinFactor);
    int32_t binCount = static_cast<int32_t>(std::sqrt(farPlane) * m_ZBinFactor) - m_ZBinOffset;
    binCount = std::clamp((binCount + 3) / 4 * 4, 0, kZBinMaxBins);
    m_BinCount = binCount;

    const size_t tileWords = static_cast<size_t>(tilesX) * static_cast<size_t>(tilesY) * 4;
    if (m_lightCount <= 0) {
        m_ZBins.assign(static_cast<size_t>(binCount), 0u);
        m_TileLightMasks.assign(tileWords, 0u);
        return;
    }
    // Every entry of both is written by the jobs below.
    m_ZBins.resize(static_cast<size_t>(binCount));
    m_TileLightMasks.resize(tileWords);

    const auto n = static_cast<size_t>(m_lightCount);
    m_keys.resize(2 * n);
    m_indices.resize(2 * n);
    m_sortedLights.resize(n);
    m_lightShapes.resize(n);
    m_lightBinRanges.resize(n);
    m_shapes.resize(static_cast<size_t>(m_binned));
    m_binRanges.resize(static_cast<size_t>(m_binned));
    m_sliceMasks.resize(static_cast<size_t>(tilesX + tilesY) * kSliceStride);

    // The sorted lights go back into the frame's list, which then maps each slot to where its light was.
    std::vector<int32_t>* indexMap = lightData.lightIndexMap;
    if (indexMap && indexMap->size() < lights.size()) {
        const size_t from = indexMap->size();
        indexMap->resize(lights.size());
        for (size_t i = from; i < lights.size(); ++i) (*indexMap)[i] = static_cast<int32_t>(i);
    }
    if (indexMap) m_indexMapCopy.assign(indexMap->begin(), indexMap->end());
    m_indexMap = indexMap;

    // The frame is one job: every worker takes items from one sequence, stage after stage, and an item
    // waits only for the stage it reads. Going through the pool for every stage had each worker queue
    // for the pool's lock at every step, which cost more than the short stages themselves. An item
    // waits only for items already taken by threads that are running them, so the frame finishes
    // whichever threads take part, the caller alone included.
    m_sliceCount = tilesX + tilesY;
    m_blockCount = ItemsOf(binCount, kBinsPerJob);
    const int32_t items[kStages] = {
        ItemsOf(m_lightCount, kLightBatch),
        m_lightCount <= kRankedLightsMax ? ItemsOf(m_lightCount, kLightBatch) : 1,
        ItemsOf(m_lightCount, kWriteBackBatch),
        ItemsOf(m_sliceCount, kSlicesPerItem),
        ItemsOf(m_blockCount, kBlocksPerItem),
        ItemsOf(tilesY, kRowsPerItem),
    };
    int32_t end = 0;
    for (int32_t stage = 0; stage < kStages; ++stage) {
        end += items[stage];
        m_stageEnd[static_cast<size_t>(stage)] = end;
        m_stageDone[static_cast<size_t>(stage)].done.store(0, std::memory_order_relaxed);
    }
    m_nextItem.store(0, std::memory_order_relaxed);
    const auto lanes = static_cast<int32_t>(m_jobs.WorkerCount());
    m_threads = lanes + 1;
    m_CullingHandle = m_jobs.ScheduleParallelFor(lanes, 1, [this](int32_t) { RunItems(m_stageEnd[kTiles]); });

    // The caller helps until the frame's list is in order; the workers go on with the tables.
    RunItems(m_stageEnd[kWriteBack]);
    AwaitStage(kWriteBack);
}

void ForwardPlusWithZBinRenderPass::RunItems(int32_t limit) {
    // What the next item reads is awaited before the item is taken: a thread that loses its processor
    // while it waits then holds up nobody. The items a thread ran are counted once it leaves their
    // stage, so that the count does not move between processors with every item; it always counts
    // them before it waits, so no thread waits on items that are run but not yet counted.
    static constexpr Stage kReads[kStages] = {kStages, kRanges, kOrder, kOrder, kOrder, kSlices};
    int32_t ran = 0;
    int32_t ranStage = 0;
    const auto count = [&] {
        if (ran > 0) MarkDone(static_cast<Stage>(ranStage), ran);
        ran = 0;
    };
    for (;;) {
        int32_t item = m_nextItem.load(std::memory_order_relaxed);
        if (item >= limit) break;
        int32_t stage = 0;
        while (item >= m_stageEnd[static_cast<size_t>(stage)]) ++stage;
        if (stage != ranStage) {
            count();
            ranStage = stage;
        }
        const Stage reads = kReads[stage];
        if (reads != kStages && !StageDone(reads)) {
            count();
            AwaitStage(reads);
        }
        // A share of what is left of the stage: with few threads each takes a run of items, and the
        // counter moves between them less often; with many, items go one by one.
        const int32_t end = std::min(limit, m_stageEnd[static_cast<size_t>(stage)]);
        const int32_t take = std::max(1, (end - item) / (4 * m_threads));
        if (m_nextItem.compare_exchange_weak(item, item + take, std::memory_order_relaxed)) {
            const int32_t begin = stage > 0 ? m_stageEnd[static_cast<size_t>(stage - 1)] : 0;
            for (int32_t k = item; k < item + take; ++k) RunItem(static_cast<Stage>(stage), k - begin);
            ran += take;
        }
    }
    count();
}

void ForwardPlusWithZBinRenderPass::MarkDone(Stage stage, int32_t items) {
    std::atomic<int32_t>& done = m_stageDone[static_cast<size_t>(stage)].done;
    if (done.fetch_add(items, std::memory_order_acq_rel) + items == StageItems(stage)) done.notify_all();
}

bool ForwardPlusWithZBinRenderPass::StageDone(Stage stage) const {
    return m_stageDone[static_cast<size_t>(stage)].done.load(std::memory_order_acquire) >= StageItems(stage);
}

void ForwardPlusWithZBinRenderPass::RunItem(Stage stage, int32_t i) {
    switch (stage) {
        case kRanges:
            for (int32_t l = i * kLightBatch; l < std::min(m_lightCount, (i + 1) * kLightBatch); ++l) DepthRange(l);
            break;
        case kOrder:
            if (m_lightCount > kRankedLightsMax) {
                Sort();
                break;
            }
            for (int32_t l = i * kLightBatch; l < std::min(m_lightCount, (i + 1) * kLightBatch); ++l) Rank(l);
            break;
        case kWriteBack: WriteBack(i * kWriteBackBatch, std::min(m_lightCount, (i + 1) * kWriteBackBatch)); break;
        case kSlices:
            for (int32_t k = i * kSlicesPerItem; k < std::min(m_sliceCount, (i + 1) * kSlicesPerItem); ++k) Slice(k);
            break;
        case kBins:
            for (int32_t k = i * kBlocksPerItem; k < std::min(m_blockCount, (i + 1) * kBlocksPerItem); ++k) Bins(k);
            break;
        default:
            for (int32_t y = i * kRowsPerItem; y < std::min(m_TileResolution.y, (i + 1) * kRowsPerItem); ++y)
                Combine(y);
            break;
    }
}

int32_t ForwardPlusWithZBinRenderPass::StageItems(Stage stage) const {
    const auto at = static_cast<size_t>(stage);
    return m_stageEnd[at] - (at > 0 ? m_stageEnd[at - 1] : 0);
}

void ForwardPlusWithZBinRenderPass::AwaitStage(Stage stage) const {
    const std::atomic<int32_t>& done = m_stageDone[static_cast<size_t>(stage)].done;
    const int32_t count = StageItems(stage);
    // The items still running are short, so looking costs less than sleeping; but a thread that keeps
    // looking on a busy machine takes processor time from the ones running them.
    const auto until = std::chrono::steady_clock::now() + kAwaitSpin;
    for (int spins = 1;; ++spins) {
        if (done.load(std::memory_order_acquire) >= count) return;
        if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    for (int32_t seen = done.load(std::memory_order_acquire); seen < count; seen = done.load(std::memory_order_acquire))
        done.wait(seen, std::memory_order_acquire);
}

void ForwardPlusWithZBinRenderPass::WriteBack(int32_t begin, int32_t end) {
    std::vector<engine::VisibleLight>& lights = *m_lights;
    for (int32_t i = begin; i < end; ++i) {
        const auto slot = static_cast<size_t>(m_lightOffset + i);
        lights[slot] = m_sortedLights[static_cast<size_t>(i)];
        if (m_indexMap)
            (*m_indexMap)[slot] =
                m_indexMapCopy[static_cast<size_t>(m_lightOffset + m_indices[static_cast<size_t>(i)])];
    }
}

void ForwardPlusWithZBinRenderPass::DepthRange(int32_t i) {
    const auto at = static_cast<size_t>(i);
    const engine::VisibleLight& light = (*m_lights)[static_cast<size_t>(m_lightOffset + i)];
    const glm::vec2 range = LightDepthRange(light, m_camera.worldToView);
    m_keys[at] = std::bit_cast<uint32_t>((range.x + range.y) * 0.5f);
    m_indices[at] = i;
    m_lightShapes[at] = LightShapeOf(light);
    m_lightBinRanges[at] = {BinOf(range.x), BinOf(range.y)};
}

void ForwardPlusWithZBinRenderPass::Rank(int32_t i) {
    // Its place: the lights before it in the list with a key not above its own, and those after it
    // with a lower one, so that equal keys keep list order as the sort keeps them.
    const uint32_t* keys = m_keys.data();
    const uint32_t key = keys[i];
    int32_t rank = 0;
    for (int32_t j = 0; j < i; ++j) rank += keys[j] <= key ? 1 : 0;
    for (int32_t j = i + 1; j < m_lightCount; ++j) rank += keys[j] < key ? 1 : 0;
    const auto at = static_cast<size_t>(rank);
    m_indices[at] = i;
    m_sortedLights[at] = (*m_lights)[static_cast<size_t>(m_lightOffset + i)];
    if (rank >= m_binned) return;
    m_shapes[at] = m_lightShapes[static_cast<size_t>(i)];
    m_binRanges[at] = m_lightBinRanges[static_cast<size_t>(i)];
}

void ForwardPlusWithZBinRenderPass::Sort() {
    // Least-significant digit first, 8 bits a pass: stable, so equal keys keep list order. The keys are
    // never negative, so their bit patterns order as the floats do.
    const auto n = static_cast<size_t>(m_lightCount);
    uint32_t* keys = m_keys.data();
    int32_t* indices = m_indices.data();
    uint32_t* keysOut = keys + n;
    int32_t* indicesOut = indices + n;
    for (int shift = 0; shift < 32; shift += 8) {
        std::array<uint32_t, 257> offsets{};
        for (size_t i = 0; i < n; ++i) ++offsets[((keys[i] >> shift) & 0xFFu) + 1];
        for (size_t d = 1; d < offsets.size(); ++d) offsets[d] += offsets[d - 1];
        for (size_t i = 0; i < n; ++i) {
            const uint32_t at = offsets[(keys[i] >> shift) & 0xFFu]++;
            keysOut[at] = keys[i];
            indicesOut[at] = indices[i];
        }
        std::swap(keys, keysOut);
        std::swap(indices, indicesOut);
    }
    // Four passes: the result is back in the lower halves. The tables read the binned lights in order.
    for (size_t l = 0; l < n; ++l) m_sortedLights[l] = (*m_lights)[static_cast<size_t>(m_lightOffset + indices[l])];
    for (size_t l = 0; l < static_cast<size_t>(m_binned); ++l) {
        const auto from = static_cast<size_t>(indices[l]);
        m_shapes[l] = m_lightShapes[from];
        m_binRanges[l] = m_lightBinRanges[from];
    }
}

void ForwardPlusWithZBinRenderPass::Bins(int32_t job) {
    static_assert(kBinsPerJob == 64, "a block's bins are the bits of one 64-bit word");
    const int32_t s = job * kBinsPerJob;
    const int32_t e = std::min(s + kBinsPerJob, m_BinCount) - 1;
    // Each bin takes its lowest light from the first light in sorted order that reaches it and its
    // highest from the last, so each bin is written once from each end instead of once for every light
    // that reaches it. Built apart and written once: the blocks beside this one are other workers' and
    // may share its first and last cache lines.
    std::array<uint32_t, kBinsPerJob> low;
    std::array<uint32_t, kBinsPerJob> high;
    low.fill(0xFFFFu);
    high.fill(0xFFFFu);
    const auto reached = [&](int32_t l) -> uint64_t {
        const glm::ivec2 range = m_binRanges[static_cast<size_t>(l)];
        const int32_t lo = std::max(range.x, s);
        const int32_t hi = std::min(range.y, e);
        if (lo > hi) return 0;
        const int32_t count = hi - lo + 1;
        const uint64_t bits = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
        return bits << (lo - s);
    };
    uint64_t open = ~uint64_t{0};
    for (int32_t l = 0; l < m_binned && open; ++l) {
        for (uint64_t fresh = reached(l) & open; fresh; fresh &= fresh - 1)
            low[static_cast<size_t>(std::countr_zero(fresh))] = static_cast<uint32_t>(l);
        open &= ~reached(l);
    }
    open = ~uint64_t{0};
    for (int32_t l = m_binned - 1; l >= 0 && open; --l) {
        for (uint64_t fresh = reached(l) & open; fresh; fresh &= fresh - 1)
            high[static_cast<size_t>(std::countr_zero(fresh))] = static_cast<uint32_t>(l);
        open &= ~reached(l);
    }
    for (int32_t b = s; b <= e; ++b) {
        const auto at = static_cast<size_t>(b - s);
        m_ZBins[static_cast<size_t>(b)] = low[at] | (high[at] << 16);
    }
}

void ForwardPlusWithZBinRenderPass::Slice(int32_t item) {
    // Items 0 .. tilesX - 1 are the columns, the rest the rows.
    const bool column = item < m_TileResolution.x;
    const int32_t i = column ? item : item - m_TileResolution.x;
    Plane first;
    Plane second;
    m_camera.SlicePlanes(column, i, m_ActualTileWidth, first, second);
    std::array<uint32_t, 4> words{};
    const ZBinLightShape* shapes = m_shapes.data();
    for (int32_t l = 0; l < m_binned; ++l)
        if (InFrontOfPlane(first, shapes[l]) && InFrontOfPlane(second, shapes[l])) words[l / 32] |= 1u << (l % 32);
    std::copy(words.begin(), words.end(),
              m_sliceMasks.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(item) * kSliceStride));
}

void ForwardPlusWithZBinRenderPass::Combine(int32_t y) {
    const auto tilesX = static_cast<size_t>(m_TileResolution.x);
    const uint32_t* columns = m_sliceMasks.data();
    const uint32_t* row = columns + (tilesX + static_cast<size_t>(y)) * kSliceStride;
    uint32_t* tiles = m_TileLightMasks.data() + static_cast<size_t>(y) * tilesX * 4;
    for (size_t x = 0; x < tilesX; ++x)
        for (size_t w = 0; w < 4; ++w) tiles[x * 4 + w] = columns[x * kSliceStride + w] & row[w];
}

void ForwardPlusWithZBinRenderPass::SetupLightsData(engine::CommandBuffer& cmd, engine::RenderingData& renderingData) {
    // The light arrays need only the sorted list, so they are built while the workers finish the tables.
    int32_t count = 0;
    const engine::LightData& lightData = renderingData.lightData;
    if (lightData.visibleLights) {
        const auto& lights = *lightData.visibleLights;
        for (size_t index = 0; index < lights.size() && count < kForwardPlusMaxLights; ++index) {
            if (static_cast<int32_t>(index) == lightData.mainLightIndex) {
                SetMainLightGlobals(lights[index]);
                continue;
            }
            const LightVectors v = MakeLightVectors(lights[index]);
            const auto i = static_cast<size_t>(count++);
            m_AdditionalLightPositions[i] = v.position;
            m_AdditionalLightColorLayers[i] = v.colorLayer;
            m_AdditionalLightAttenuations[i] = v.attenuation;
            m_AdditionalLightSpotDirections[i] = v.spotDirection;
        }
    }
    for (int32_t i = count; i < m_currentLightCount; ++i) {
        const auto at = static_cast<size_t>(i);
        m_AdditionalLightPositions[at] = m_AdditionalLightColorLayers[at] = m_AdditionalLightAttenuations[at] =
            m_AdditionalLightSpotDirections[at] = glm::vec4(0.0f);
    }
    m_currentLightCount = count;

    // The caller takes its share of what is left. The bins are done first; their upload overlaps the
    // last of the tiles.
    if (m_lightCount > 0) {
        RunItems(m_stageEnd[kTiles]);
        AwaitStage(kBins);
    }
    if (m_ZBinBuffer && m_BinCount > 0) m_ZBinBuffer->SetBytes(m_ZBins.data(), sizeof(uint32_t) * size_t(m_BinCount));
    if (m_lightCount > 0) AwaitStage(kTiles);
    const Ids& ids = PropertyIds();
    const int32_t tileWords = m_TileResolution.x * m_TileResolution.y * 4;
    if (m_TileBuffer && tileWords > 0)
        m_TileBuffer->SetBytes(m_TileLightMasks.data(), sizeof(uint32_t) * size_t(tileWords));

    cmd.SetGlobalInt(ids.directionalCount, m_DirectionalLightCount);
    cmd.SetGlobalInt(ids.zBinOffset, m_ZBinOffset);
    cmd.SetGlobalFloat(ids.zBinScale, m_ZBinFactor);
    const auto tile = static_cast<float>(std::max(1, m_ActualTileWidth));
    cmd.SetGlobalVector(ids.tileScale, glm::vec4(static_cast<float>(m_camera.pixelWidth) / tile,
                                                 static_cast<float>(m_camera.pixelHeight) / tile, 0.0f, 0.0f));
    cmd.SetGlobalInt(ids.tileCountX, m_TileResolution.x);
    cmd.SetGlobalConstantBuffer(m_ZBinBuffer.get(), ids.zBins, 0, m_BinCount * 4);
    cmd.SetGlobalConstantBuffer(m_TileBuffer.get(), ids.tiles, 0, tileWords * 4);
    cmd.SetGlobalVectorArray(ids.positions, m_AdditionalLightPositions.data(), kForwardPlusMaxLights);
    cmd.SetGlobalVectorArray(ids.colorLayers, m_AdditionalLightColorLayers.data(), kForwardPlusMaxLights);
    cmd.SetGlobalVectorArray(ids.attenuations, m_AdditionalLightAttenuations.data(), kForwardPlusMaxLights);
    cmd.SetGlobalVectorArray(ids.spotDirections, m_AdditionalLightSpotDirections.data(), kForwardPlusMaxLights);
}

// ---- feature ----

void ForwardPlusWithZBiningRenderFeature::Create() {
    // Uses the job system set on the feature, or else the shared one. Creating again destroys the
    // former pass, whose destructor waits for its jobs.
    m_pass = std::make_unique<ForwardPlusWithZBinRenderPass>(jobs ? *jobs : engine::JobSystem::Instance());
}

void ForwardPlusWithZBiningRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer,
                                                          engine::RenderingData&) {
    if (!m_pass) return;
    // The pass is queued even when disabled, because Execute is what turns the keyword off.
    m_pass->m_Enable = enable;
    renderer.EnqueuePass(m_pass.get());
}

}  // namespace YarvGame::Rendering
