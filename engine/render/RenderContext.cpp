/*
 * Replays recorded command buffers and renderer draws for one camera at a time, writing what would
 * have been drawn into a RenderRecord instead of to a device. BeginCamera sets the record, targets
 * and matrices that later calls read; ExecuteCommandBuffer and DrawRenderers change or stamp that
 * state, and EndCamera takes back temporaries the camera still holds. CullingResults turns
 * renderers into one item per usable material, then into entries with squared camera distances,
 * which DrawRenderers filters and sorts. Entries point into item storage rather than owning it, so
 * the gathered items must stay in place while the entries are in use. Temporary textures live in
 * one process-wide ledger shared by all contexts.
 */
#include "engine/render/RenderContext.h"

#include <algorithm>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/ShaderGlobals.h"

namespace engine {

namespace {

// The counters and the list move together: allocations equals releases plus live.size() after each
// operation. Three allocations and one release leave two live entries. A reclaimed entry counts as
// a release too, so reclaimed is a part of releases and not a third outcome.
struct Ledger {
    std::vector<RenderTemporaries::Entry> live;
    uint64_t allocations = 0;
    uint64_t releases = 0;
    uint64_t reclaimed = 0;
};

// The reset hook is registered on the first access, once per process, so a ledger that nobody
// touched registers nothing.
Ledger& TheLedger() {
    static Ledger ledger;
    static bool registered = [] {
        World::RegisterReset("engine::RenderTemporaries", [] { RenderTemporaries::Reset(); });
        return true;
    }();
    (void)registered;
    return ledger;
}

const ShaderTagId& DefaultUnlitTag() {
    static const ShaderTagId tag("SRPDefaultUnlit");
    return tag;
}

}  // namespace

const std::vector<RenderTemporaries::Entry>& RenderTemporaries::Live() { return TheLedger().live; }

// The pointer leads into the live list, so an Allocate, Release, reclaim or reset can leave it
// dangling. Read it at once and don't keep it.
const RenderTemporaries::Entry* RenderTemporaries::Find(int32_t nameId) {
    for (const Entry& e : TheLedger().live)
        if (e.nameId == nameId) return &e;
    return nullptr;
}

uint64_t RenderTemporaries::Allocations() { return TheLedger().allocations; }
uint64_t RenderTemporaries::Releases() { return TheLedger().releases; }
uint64_t RenderTemporaries::Reclaimed() { return TheLedger().reclaimed; }

void RenderTemporaries::Reset() { TheLedger() = Ledger{}; }

void RenderTemporaries::Allocate(const Entry& entry) {
    Ledger& l = TheLedger();
    ++l.allocations;
    // Asking again for a name still held replaces its description, as one texture per name exists.
    for (Entry& e : l.live)
        if (e.nameId == entry.nameId) {
            // The whole entry is replaced, camera id included, so the camera that asked last is
            // the one whose end reclaims the texture. Counting a release beside the allocation
            // keeps the counters in balance, since the list does not grow.
            e = entry;
            ++l.releases;
            return;
        }
    l.live.push_back(entry);
}

void RenderTemporaries::Release(int32_t nameId) {
    Ledger& l = TheLedger();
    auto it = std::find_if(l.live.begin(), l.live.end(), [&](const Entry& e) { return e.nameId == nameId; });
    // Releasing a name that is not held changes neither the list nor the counters, so a second
    // release of the same name does no harm.
    if (it == l.live.end()) return;
    l.live.erase(it);
    ++l.releases;
}

void RenderTemporaries::ReclaimCamera(int32_t cameraId) {
    Ledger& l = TheLedger();
    // The index advances only past entries that stay. After an erase the next entry has moved into
    // slot i, and stepping on would skip it: with slots 0 and 1 both of this camera, the second
    // would survive.
    for (size_t i = 0; i < l.live.size();) {
        if (l.live[i].cameraId != cameraId) {
            ++i;
            continue;
        }
        // The name is read from the entry, so the warning has to come before the erase.
        Log::Warning("[Render] temporary \"" + ShaderIds::PropertyName(l.live[i].nameId) +
                     "\" was not released by the passes of its camera; released");
        l.live.erase(l.live.begin() + static_cast<std::ptrdiff_t>(i));
        ++l.releases;
        ++l.reclaimed;
    }
}

// Draw entries refer to slots of drawn by position, so the two lists have to be emptied together.
void RenderRecord::Clear() {
    cameras.clear();
    passes.clear();
    draws.clear();
    drawn.clear();
    commands.clear();
}

std::vector<const Renderer*> RenderRecord::DrawnBy(const DrawEntry& draw) const {
    std::vector<const Renderer*> out;
    // The second bound keeps a range that reaches past the list from reading outside it. A
    // renderer that no longer exists stays in the result as null, so positions still match the
    // draw's own order; DrawnNames relies on that null.
    for (size_t i = draw.first; i < draw.first + draw.count && i < drawn.size(); ++i)
        out.push_back(drawn[i].renderer.Get());
    return out;
}

std::vector<std::string> RenderRecord::DrawnNames(const DrawEntry& draw) const {
    std::vector<std::string> out;
    for (const Renderer* r : DrawnBy(draw)) out.push_back(r ? r->name() : std::string("(destroyed)"));
    return out;
}

// Keeps a pointer to the record, which must therefore outlive the camera's work. Targets,
// matrices, bias and scopes go back to their defaults so that nothing carries over from the camera
// before. Culling becomes null, so a Cull made before it is set again finds no renderers.
void ScriptableRenderContext::BeginCamera(RenderRecord& record, size_t camera, int32_t cameraId) {
    state_.record = &record;
    state_.camera = camera;
    state_.cameraId = cameraId;
    state_.pass = -1;
    state_.color = RenderTargetIdentifier::CameraTarget();
    state_.depth = RenderTargetIdentifier::CameraTarget();
    state_.view = glm::mat4(1.0f);
    state_.projection = glm::mat4(1.0f);
    state_.depthBias = state_.slopeDepthBias = 0.0f;
    state_.culling = nullptr;
    state_.scopes.clear();
}

// Narrows the camera's culling results to other planes and another mask. The result is a member
// that the next call overwrites, so a reference held across two calls shows the second one.
const CullingResults& ScriptableRenderContext::Cull(const ScriptableCullingParameters& parameters) {
    // Must be set before AssignCulled, which measures each entry's distance from it.
    recull_.cameraPosition = state_.culling ? state_.culling->cameraPosition : glm::vec3(0.0f);
    if (state_.culling) {
        // Lights are carried over as they are; only renderers are tested against the new planes.
        recull_.visibleLights = state_.culling->visibleLights;
        recull_.lightIndexMap = state_.culling->lightIndexMap;
        recull_.AssignCulled(*state_.culling, parameters);
    } else {
        // Passing the object itself is how AssignCulled is asked to empty the renderer lists.
        recull_.AssignCulled(recull_, parameters);
    }
    return recull_;
}

// The copy holds plain pointers to the record and the culling results, so both must still exist
// when it is restored. Shader globals and temporaries are not part of it and keep whatever was
// done in between.
ScriptableRenderContext::CameraState ScriptableRenderContext::SaveCameraState() const { return state_; }

void ScriptableRenderContext::RestoreCameraState(CameraState state) { state_ = std::move(state); }

void ScriptableRenderContext::EndCamera() {
    // A scope a thrown pass left open ends with its camera.
    state_.scopes.clear();
    // Uses the camera id set by BeginCamera, so it takes back what this camera's buffers allocated
    // and leaves other cameras' temporaries alone.
    RenderTemporaries::ReclaimCamera(state_.cameraId);
    state_.pass = -1;
}

void ScriptableRenderContext::BindTargets(RenderTargetIdentifier color, RenderTargetIdentifier depth) {
    state_.color = color;
    state_.depth = depth;
}

// Runs the commands in order, each recorded before it takes effect and stamped with the current
// camera and pass. Clears and mesh or procedural draws have no effect beyond that record; the
// others change the camera state, the temporaries, the shader globals or a compute shader. Without
// a record the effects still happen.
void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    for (const RenderCommand& c : buffer.commands()) {
        if (state_.record) state_.record->commands.push_back({state_.camera, state_.pass, c});
        switch (c.type) {
            case RenderCommand::Type::SetRenderTarget:
                // With no depth target given, the colour target serves for both, so depth never
                // stays bound to the previous target.
                BindTargets(c.color, c.depth.IsNone() ? c.color : c.depth);
                break;
            case RenderCommand::Type::ClearRenderTarget: break;
            case RenderCommand::Type::GetTemporaryRT:
                RenderTemporaries::Allocate({c.nameId, c.descriptor, c.filter, state_.cameraId});
                break;
            case RenderCommand::Type::ReleaseTemporaryRT: RenderTemporaries::Release(c.nameId); break;
            case RenderCommand::Type::BeginSample: state_.scopes.push_back(c.name); break;
            case RenderCommand::Type::EndSample: {
                // Scopes close innermost first; an end without its begin is ignored.
                auto it = std::find(state_.scopes.rbegin(), state_.scopes.rend(), c.name);
                // A reverse iterator's base lies one past its element, so the next one's base is
                // the element itself. With scopes A, B, A open, ending A removes the last A and
                // leaves A, B.
                if (it != state_.scopes.rend()) state_.scopes.erase(std::next(it).base());
                break;
            }
            case RenderCommand::Type::SetViewProjectionMatrices:
                state_.view = c.view;
                state_.projection = c.projection;
                ShaderGlobals::SetGlobalMatrix("_MatrixV", c.view);
                ShaderGlobals::SetGlobalMatrix("_MatrixP", c.projection);
                ShaderGlobals::SetGlobalMatrix("_MatrixVP", c.projection * c.view);
                // When the inverses are not asked for, the inverse globals keep their earlier
                // values and may belong to other matrices.
                if (c.setInverses) {
                    ShaderGlobals::SetGlobalMatrix("_MatrixInvV", glm::inverse(c.view));
                    ShaderGlobals::SetGlobalMatrix("_MatrixInvP", glm::inverse(c.projection));
                }
                break;
            case RenderCommand::Type::SetGlobalTexture:
                // The camera target is passed on as -2 in place of a name id; other targets go by
                // their own id.
                ShaderGlobals::SetGlobalTexture(
                    c.nameId, c.color.kind() == RenderTargetIdentifier::Kind::CameraTarget ? -2 : c.color.nameId());
                break;
            case RenderCommand::Type::EnableKeyword:
                if (c.name) ShaderGlobals::SetKeyword(*c.name, true);
                break;
            case RenderCommand::Type::DisableKeyword:
                if (c.name) ShaderGlobals::SetKeyword(*c.name, false);
                break;
            // The destination becomes both colour and depth target, so draws after a copy land in
            // it until targets are set again.
            case RenderCommand::Type::Blit: BindTargets(c.color, c.color); break;
            case RenderCommand::Type::SetGlobalFloat:
                ShaderGlobals::SetGlobalFloat(ShaderIds::PropertyName(c.nameId), c.value);
                break;
            case RenderCommand::Type::DrawMesh:
            case RenderCommand::Type::DrawProcedural: break;
            case RenderCommand::Type::SetGlobalInt:
                ShaderGlobals::SetGlobalInt(ShaderIds::PropertyName(c.nameId), c.intValue);
                break;
            case RenderCommand::Type::SetGlobalVector:
                ShaderGlobals::SetGlobalVector(ShaderIds::PropertyName(c.nameId), c.vector);
                break;
            case RenderCommand::Type::SetGlobalVectorArray:
                // A negative size is raised to 0 before the cast, since -1 as size_t would be an
                // enormous count.
                if (c.vectors)
                    ShaderGlobals::SetGlobalVectorArray(ShaderIds::PropertyName(c.nameId), c.vectors,
                                                        static_cast<size_t>(std::max(0, c.size)));
                break;
            case RenderCommand::Type::SetGlobalBuffer: GpuGlobals::SetGlobalBuffer(c.nameId, c.buffer.Get()); break;
            case RenderCommand::Type::SetGlobalConstantBuffer:
                GpuGlobals::SetGlobalConstantBuffer(c.nameId, c.buffer.Get(), c.offset, c.size);
                break;
            case RenderCommand::Type::SetComputeBufferParam:
                // The shader is looked up when the command runs, not when it was recorded; if the
                // handle gives none, the command stays in the record and does nothing else.
                if (ComputeShader* cs = c.compute.Get())
                    cs->SetBuffer(c.kernel, ShaderIds::PropertyName(c.nameId), c.buffer.Get());
                break;
            case RenderCommand::Type::SetComputeTextureParam:
                if (ComputeShader* cs = c.compute.Get())
                    cs->SetTexture(c.kernel, ShaderIds::PropertyName(c.nameId), c.color);
                break;
            case RenderCommand::Type::DispatchCompute:
                if (ComputeShader* cs = c.compute.Get()) cs->Dispatch(c.kernel, c.groups.x, c.groups.y, c.groups.z);
                break;
            case RenderCommand::Type::SetGlobalMatrix:
                ShaderGlobals::SetGlobalMatrix(ShaderIds::PropertyName(c.nameId), c.matrix);
                break;
            case RenderCommand::Type::SetGlobalDepthBias:
                // The bias is only kept in the camera state: the constant part comes from value,
                // the slope part from the vector's x. It holds until another such command, a
                // restored state or the next BeginCamera.
                state_.depthBias = c.value;
                state_.slopeDepthBias = c.vector.x;
                break;
        }
    }
}

void ScriptableRenderContext::DrawRenderers(const CullingResults& culling, const DrawingSettings& drawing,
                                            const FilteringSettings& filtering) {
    DrawRenderers(culling, drawing, filtering, RenderStateBlock{});
}

// Picks the shader passes that match the drawing settings, orders them by the sorting criteria and
// appends them to the record as one draw entry. The scratch lists are members so that their
// storage is reused from call to call.
void ScriptableRenderContext::DrawRenderers(const CullingResults& culling, const DrawingSettings& drawing,
                                            const FilteringSettings& filtering, const RenderStateBlock& state) {
    candidates_.clear();
    const SortingCriteria criteria = drawing.sortingCriteria;
    const bool bySortingLayer = HasCriteria(criteria, SortingCriteria::SortingLayer);
    const bool byQueue = HasCriteria(criteria, SortingCriteria::RenderQueue);
    const bool backToFront = HasCriteria(criteria, SortingCriteria::BackToFront);
    // Back to front wins when both directions are asked for; with neither, distance plays no part
    // and ties fall through to creation order.
    const bool frontToBack = !backToFront && HasCriteria(criteria, SortingCriteria::QuantizedFrontToBack);
    // Signed values as unsigned keys that keep their order.
    const auto orderKey = [](int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; };
    const auto layers = static_cast<uint32_t>(filtering.layerMask);
    const ShaderTagId& unlit = DefaultUnlitTag();
    bool oneLayerKey = true;
    // A quick rejection only: an entry sharing no bit with the wanted tags cannot match. Sharing
    // one is not yet a match; the tag comparison in the pass loop decides.
    uint64_t drawBits = 0;
    for (size_t t = 0; t < drawing.passCount; ++t)
        if (drawing.passes[t].id() != 0) drawBits |= CullingResults::TagBit(drawing.passes[t].id());
    for (const CullingResults::Entry& f : culling.entries()) {
        if ((f.tagBits & drawBits) == 0) continue;
        // The range is checked first because shifting by a negative amount or by 32 and more is
        // undefined.
        if (f.layer < 0 || f.layer > 31 || (layers & (1u << f.layer)) == 0) continue;
        if ((f.renderingLayerMask & filtering.renderingLayerMask) == 0) continue;
        if (!filtering.renderQueueRange.Contains(f.queue)) continue;
        const CullingResults::Item& item = *f.item;
        const auto& passes = item.shader->passes;
        for (size_t p = 0; p < passes.size(); ++p) {
            const ShaderTagId& own = passes[p].lightMode;
            const ShaderTagId& tag = own.id() == 0 ? unlit : own;
            for (size_t t = 0; t < drawing.passCount; ++t) {
                if (drawing.passes[t].id() == 0 || !(drawing.passes[t] == tag)) continue;
                Candidate c;
                // Flipping the top bit makes -1 become 0x7FFFFFFF and 0 become 0x80000000, so
                // negative layers sort first. The layer fills the upper half, so the order within
                // a layer matters only between equal layers.
                c.layerKey = bySortingLayer
                                 ? (uint64_t(orderKey(item.sortingLayerValue)) << 32) | orderKey(item.sortingOrder)
                                 : 0;
                // Distances are squared, so never negative: their bits order as unsigned integers.
                uint32_t distanceBits;
                std::memcpy(&distanceBits, &f.distance, sizeof distanceBits);
                // Inverting the bits turns the order round. Squared distances 4 and 9 have the
                // bits 0x40800000 and 0x41100000; inverted they are 0xBF7FFFFF and 0xBEEFFFFF, so
                // the farther one gets the smaller key and is drawn first.
                const uint32_t distanceKey = backToFront ? ~distanceBits : frontToBack ? distanceBits : 0;
                // The queue sits above the distance, so distance decides only within one queue.
                c.queueDistanceKey = (byQueue ? uint64_t(orderKey(item.queue)) << 32 : 0) | distanceKey;
                c.serial = item.serial;
                // Then the order a renderer's own draws come in.
                c.tieKey = (uint32_t(item.materialIndex) << 16) | (uint32_t(t) << 8) | uint32_t(p & 0xFF);
                c.shaderPass = static_cast<int32_t>(p);
                c.item = &item;
                oneLayerKey = oneLayerKey && (candidates_.empty() || candidates_.front().layerKey == c.layerKey);
                candidates_.push_back(c);
                // One shader pass yields at most one draw, even when the settings list its tag
                // twice.
                break;
            }
        }
    }
    // Ties go by creation: no two draws compare equal, so any sort gives the one order. Draws mostly meet one
    // sorting layer and order, and then the order goes by the rest alone: keys of the first of them beside
    // their draw's place are sorted, small records that move cheaply, and the rest is read only on a tie.
    order_.clear();
    if (oneLayerKey) {
        for (size_t i = 0; i < candidates_.size(); ++i)
            order_.push_back({candidates_[i].queueDistanceKey, static_cast<uint32_t>(i)});
        std::sort(order_.begin(), order_.end(), [this](const SortKey& a, const SortKey& b) {
            if (a.key != b.key) return a.key < b.key;
            const Candidate& x = candidates_[a.index];
            const Candidate& y = candidates_[b.index];
            if (x.serial != y.serial) return x.serial < y.serial;
            return x.tieKey < y.tieKey;
        });
    } else {
        std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
            if (a.layerKey != b.layerKey) return a.layerKey < b.layerKey;
            if (a.queueDistanceKey != b.queueDistanceKey) return a.queueDistanceKey < b.queueDistanceKey;
            if (a.serial != b.serial) return a.serial < b.serial;
            return a.tieKey < b.tieKey;
        });
        // Here the candidates themselves were sorted, so the order is simply 0, 1, 2 and so on,
        // and the recording loop below can serve both branches.
        for (size_t i = 0; i < candidates_.size(); ++i) order_.push_back({0, static_cast<uint32_t>(i)});
    }
    if (!state_.record) return;
    RenderRecord::DrawEntry entry;
    entry.camera = state_.camera;
    entry.pass = state_.pass;
    entry.scope = state_.scopes.empty() ? nullptr : state_.scopes.back();
    entry.color = state_.color;
    entry.depth = state_.depth;
    entry.filtering = filtering;
    entry.drawing = drawing;
    entry.state = state;
    // Taken before anything is appended: first and count together mark this draw's slice of drawn,
    // which DrawnBy reads back. A draw that matched nothing is still recorded, with a count of 0.
    entry.first = state_.record->drawn.size();
    entry.count = candidates_.size();
    // An override replaces the recorded material and pass index. Which renderers are drawn, and in
    // what order, still follows from their own shaders.
    const bool overridden = drawing.overrideMaterial != nullptr;
    for (const SortKey& k : order_) {
        const Candidate& c = candidates_[k.index];
        state_.record->drawn.push_back({c.item->handle, c.item->rendererId,
                                        overridden ? drawing.overrideMaterial : c.item->material,
                                        overridden ? drawing.overrideMaterialPassIndex : c.shaderPass});
    }
    state_.record->draws.push_back(entry);
}

// Makes one item per material slot that has a shader; renderers without a scene object are left
// out. The pointers must be non-null. Layer, position, queue and sorting values are copied here,
// so later changes to them show only after another gather.
void CullingResults::Gather(const std::vector<Renderer*>& renderers, std::vector<Item>& out) {
    out.clear();
    const ShaderTagId& unlit = DefaultUnlitTag();
    for (Renderer* r : renderers) {
        SceneObject* object = r->sceneObject();
        if (!object) continue;
        const glm::vec3 position = object->transform()->position();
        const Handle<Renderer> handle(r);
        for (size_t m = 0; m < r->sharedMaterials.size(); ++m) {
            const Material* material = r->sharedMaterials[m].Get();
            const Shader* shader = material ? material->shader.Get() : nullptr;
            if (!shader) continue;
            // The queue as Material::renderQueue gives it, from the shader already found.
            const int32_t queue =
                material->renderQueueOverride >= 0 ? material->renderQueueOverride : shader->renderQueue;
            uint64_t tagBits = 0;
            for (const Shader::Pass& pass : shader->passes)
                tagBits |= TagBit(pass.lightMode.id() == 0 ? unlit.id() : pass.lightMode.id());
            out.push_back({object->layer(), queue, r->renderingLayerMask, shader, r, material, static_cast<int32_t>(m),
                           r->sortingLayerValue, r->sortingOrder, r->serial(), handle, position, r->GetInstanceID(),
                           tagBits});
        }
    }
}

// Builds the entries from items gathered beforehand, so several cameras can share one gather. The
// entries keep the addresses of those items: the vector must outlive them and must not be refilled
// or resized meanwhile. Set cameraPosition first, as distances are measured from it.
void CullingResults::Assign(const std::vector<Item>& gathered, uint32_t cullingMask) {
    entries_.clear();
    visibleRenderers.clear();
    for (const Item& item : gathered) {
        if (item.layer < 0 || item.layer > 31 || (cullingMask & (1u << item.layer)) == 0) continue;
        const glm::vec3 d = item.position - cameraPosition;
        entries_.push_back({item.layer, item.queue, item.renderingLayerMask, glm::dot(d, d), &item, item.tagBits});
        // Gather writes a renderer's items side by side, so comparing with the last one is enough
        // to list each renderer once.
        if (visibleRenderers.empty() || visibleRenderers.back() != item.renderer)
            visibleRenderers.push_back(item.renderer);
    }
    // Marks the entries as current; otherwise entries() would rebuild them from the renderers.
    preparedFor_ = visibleRenderers.size();
}

// Filters another result's entries by layer and by the planes. The new entries point at the same
// items as the source's, so the source's item storage must last as long as this result is used.
void CullingResults::AssignCulled(const CullingResults& source, const ScriptableCullingParameters& parameters) {
    const auto count =
        static_cast<size_t>(std::clamp(parameters.cullingPlaneCount, 0, ScriptableCullingParameters::kMaxPlanes));
    // Reading from itself would mean walking a list just cleared, so this case leaves an empty
    // result, marked as prepared.
    if (&source == this) {
        entries_.clear();
        visibleRenderers.clear();
        preparedFor_ = 0;
        return;
    }
    // Goes through entries() and not the field, so that a source whose renderer list was filled by
    // hand is prepared first.
    const std::vector<Entry>& from = source.entries();
    entries_.clear();
    visibleRenderers.clear();
    for (const Entry& e : from) {
        if (e.layer < 0 || e.layer > 31 || (parameters.cullingMask & (1u << e.layer)) == 0) continue;
        if (!GeometryUtility::TestPlanesAABB(parameters.planes(), count, e.item->renderer->bounds())) continue;
        const glm::vec3 d = e.item->position - cameraPosition;
        entries_.push_back({e.layer, e.queue, e.renderingLayerMask, glm::dot(d, d), e.item, e.tagBits});
        if (visibleRenderers.empty() || visibleRenderers.back() != e.item->renderer)
            visibleRenderers.push_back(e.item->renderer);
    }
    preparedFor_ = visibleRenderers.size();
}

// Returns false, with both matrices untouched, for an index outside the lights or a light that is
// not a spot.
bool CullingResults::ComputeSpotShadowMatricesAndCullingPrimitives(int32_t activeLightIndex, glm::mat4& view,
                                                                   glm::mat4& projection) const {
    if (activeLightIndex < 0 || static_cast<size_t>(activeLightIndex) >= visibleLights.size()) return false;
    const VisibleLight& light = visibleLights[static_cast<size_t>(activeLightIndex)];
    if (light.lightType != LightType::Spot) return false;
    // The light's frame without its scale, looking down -z.
    glm::mat4 frame = light.localToWorldMatrix;
    for (int c = 0; c < 3; ++c) {
        const float length = glm::length(glm::vec3(frame[c]));
        // Dividing each axis by its length keeps the light's scale out of the shadow view. An axis
        // of length zero is left as it is, to avoid dividing by zero.
        if (length > 0.0f) frame[c] /= length;
    }
    glm::mat4 flip(1.0f);
    flip[2][2] = -1.0f;
    // The flip turns the light's forward +z into the view's -z: for an unrotated light at the
    // origin, the point (0, 0, 5) lands at z = -5.
    view = flip * glm::inverse(frame);
    // The floor keeps the far plane beyond the near one. Range 10 gives near 0.05 and far 10;
    // range 0 gives near 0.01 and far 0.02.
    const float range = std::max(light.range, 0.02f);
    projection = glm::perspective(glm::radians(std::clamp(light.spotAngle, 1.0f, 179.0f)), 1.0f,
                                  std::max(range * 0.005f, 0.01f), range);
    return true;
}

// Rebuilds items and entries from visibleRenderers alone. No layer mask is applied here;
// DrawRenderers filters layers itself.
void CullingResults::Prepare() const {
    Gather(visibleRenderers, items_);
    entries_.clear();
    for (const Item& item : items_) {
        const glm::vec3 d = item.position - cameraPosition;
        entries_.push_back({item.layer, item.queue, item.renderingLayerMask, glm::dot(d, d), &item, item.tagBits});
    }
    preparedFor_ = visibleRenderers.size();
}

const std::vector<CullingResults::Entry>& CullingResults::entries() const {
    // Only the number of renderers is compared, so adding or removing some causes a rebuild on the
    // next read, while swapping one for another does not.
    if (preparedFor_ != visibleRenderers.size()) Prepare();
    return entries_;
}

}  // namespace engine
