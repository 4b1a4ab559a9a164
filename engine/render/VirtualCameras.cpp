/*
 * Chooses which virtual camera drives the real one and works out its pose. Enabled virtual cameras
 * stand in a shared list; each LateUpdate the brain picks one by priority, or from an override,
 * tells its handlers about a change, lets the chosen camera update its own transform and then
 * copies the result to the Camera on the brain's object. A VirtualCamera builds its pose from a
 * body stage, a look-at target and an offset, while a MixingCamera averages its children.
 * CameraPath supplies positions for the dolly stage and converts between path units, distance and
 * normalized distance.
 */
#include "engine/render/VirtualCameras.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/maths/Motion.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"

namespace engine {

namespace {

std::vector<VirtualCameraBase*>& LiveList() {
    static std::vector<VirtualCameraBase*> live;
    return live;
}

// The constant exists for its initializer, which registers the reset at program start. After a
// reset a camera must be enabled again to be listed.
const bool registered = [] {
    World::RegisterReset("engine.VirtualCameraBase", [] { LiveList().clear(); });
    return true;
}();

}  // namespace

void VirtualCameraBase::OnEnable() {
    auto& live = LiveList();
    // Erasing first prevents a double entry and moves a re-enabled camera to the end, where it
    // wins priority ties in LateUpdate.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    live.push_back(this);
}

void VirtualCameraBase::OnDisable() {
    auto& live = LiveList();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::vector<VirtualCameraBase*>& VirtualCameraBase::Live() { return LiveList(); }

glm::vec3 Transposer::Position(const VirtualCamera& camera, const glm::vec3& current) const {
    const Transform* target = camera.Follow();
    if (!target) return current;
    // The offset turns with the target but ignores its scale: (0, 0, -5) becomes (-5, 0, 0) once
    // the target has yawed 90 degrees about Y.
    return target->position() + target->rotation() * m_FollowOffset;
}

float CameraPath::MaxPos() const {
    if (m_Waypoints.empty()) return 0.0f;
    // Four waypoints give 3 on an open path and 4 on a looped one, where the extra unit is the
    // segment from the last waypoint back to the first.
    return m_Looped ? float(m_Waypoints.size()) : float(m_Waypoints.size() - 1);
}

glm::vec3 CameraPath::EvaluateLocalPositionAtUnit(float pos) const {
    if (m_Waypoints.empty()) return glm::vec3(0.0f);
    const size_t n = m_Waypoints.size();
    // A single waypoint leaves nothing to interpolate, and NaN or infinity cannot be converted to
    // an index.
    if (n == 1 || !std::isfinite(pos)) return m_Waypoints.front();
    if (m_Looped) {
        pos = std::fmod(pos, float(n));
        // fmod keeps the sign of its input: with four waypoints -0.5 becomes 3.5, halfway along
        // the closing segment.
        if (pos < 0.0f) pos += float(n);
    } else {
        pos = std::clamp(pos, 0.0f, float(n - 1));
    }
    // The end of an open path has no next waypoint, so it counts as the end of the last segment:
    // with four waypoints position 3 gives i = 2 and f = 1. On a loop the cap covers a position
    // that rounds up to n.
    const size_t i = std::min(static_cast<size_t>(pos), m_Looped ? n - 1 : n - 2);
    const float f = pos - float(i);
    const glm::vec3& a = m_Waypoints[i];
    const glm::vec3& b = m_Waypoints[(i + 1) % n];
    return a + (b - a) * f;
}

glm::vec3 CameraPath::EvaluatePositionAtUnit(float pos) const {
    return transform()->TransformPoint(EvaluateLocalPositionAtUnit(pos));
}

namespace {
// Waypoint i in the world.
glm::vec3 WorldWaypoint(const CameraPath& path, size_t i) {
    // The modulo makes index n mean waypoint 0, which closes a loop. The path must have at least
    // one waypoint.
    return path.transform()->TransformPoint(path.m_Waypoints[i % path.m_Waypoints.size()]);
}
size_t SegmentCount(const CameraPath& path) {
    const size_t n = path.m_Waypoints.size();
    if (n < 2) return 0;
    return path.m_Looped ? n : n - 1;
}
float SegmentLength(const CameraPath& path, size_t i) {
    // Measured between world points, so the scale of the path's transform counts in each distance.
    return glm::length(WorldWaypoint(path, i + 1) - WorldWaypoint(path, i));
}
float StandardizePathPos(const CameraPath& path, float pos) {
    const float max = path.MaxPos();
    if (!(max > 0.0f) || !std::isfinite(pos)) return 0.0f;
    if (!path.m_Looped) return std::clamp(pos, 0.0f, max);
    // On a loop the maximum itself wraps to 0, so a full lap converts to distance 0 rather than to
    // the whole length.
    pos = std::fmod(pos, max);
    return pos < 0.0f ? pos + max : pos;
}
}  // namespace

float CameraPath::PathLength() const {
    float length = 0.0f;
    for (size_t i = 0, n = SegmentCount(*this); i < n; ++i) length += SegmentLength(*this, i);
    return length;
}

float CameraPath::FromPathNativeUnits(float pos, PositionUnits units) const {
    if (units == PositionUnits::PathUnits) return pos;
    const size_t segments = SegmentCount(*this);
    const float p = StandardizePathPos(*this, pos);
    float distance = 0.0f;
    // Whole segments add their full length and the one holding p adds its fraction. With segments
    // of 2 and 6, position 1.5 gives 2 + 6 * 0.5 = 5, or 5 / 8 = 0.625 normalized.
    for (size_t i = 0; i < segments; ++i) {
        const float length = SegmentLength(*this, i);
        if (p < float(i + 1)) {
            distance += length * (p - float(i));
            break;
        }
        distance += length;
    }
    if (units == PositionUnits::Distance) return distance;
    const float total = PathLength();
    return total < 0.0001f ? 0.0f : distance / total;
}

float CameraPath::ToNativePathUnits(float pos, PositionUnits units) const {
    if (units == PositionUnits::PathUnits) return pos;
    const float total = PathLength();
    if (total < 0.0001f || !std::isfinite(pos)) return MinPos();
    // The inverse of FromPathNativeUnits: 0.625 of a length of 8 is 5; taking off the first
    // segment of 2 leaves 3, and 3 / 6 into the second gives 1.5.
    float d = units == PositionUnits::Normalized ? pos * total : pos;
    if (m_Looped) {
        d = std::fmod(d, total);
        if (d < 0.0f) d += total;
    }
    d = std::clamp(d, 0.0f, total);
    const size_t segments = SegmentCount(*this);
    for (size_t i = 0; i < segments; ++i) {
        const float length = SegmentLength(*this, i);
        // Coincident waypoints make a segment of zero length, which is passed over to avoid
        // dividing by zero.
        if (d <= length && length > 0.0f) return float(i) + d / length;
        d -= length;
    }
    // Reached when rounding leaves a small remainder after the last segment.
    return MaxPos();
}

glm::vec3 CameraPath::EvaluatePositionAtUnit(float pos, PositionUnits units) const {
    return EvaluatePositionAtUnit(ToNativePathUnits(pos, units));
}

glm::quat CameraPath::EvaluateOrientationAtUnit(float pos, PositionUnits units) const {
    const size_t segments = SegmentCount(*this);
    const glm::quat own = transform()->rotation();
    if (segments == 0) return own;
    const float p = StandardizePathPos(*this, ToNativePathUnits(pos, units));
    // At the end of an open path p equals the segment count, so the last segment supplies the
    // direction.
    const size_t i = std::min(static_cast<size_t>(p), segments - 1);
    const glm::vec3 direction = WorldWaypoint(*this, i + 1) - WorldWaypoint(*this, i);
    if (glm::dot(direction, direction) < 1e-10f) return own;
    return Motion::LookRotation(direction, own * glm::vec3(0, 1, 0));
}

glm::vec3 TrackedDolly::Position(const VirtualCamera&, const glm::vec3& current) const {
    const CameraPath* path = m_Path.Get();
    if (!path) return current;
    // m_PathPosition is taken in path units. The offset turns with the path object, not with the
    // direction of travel.
    return path->EvaluatePositionAtUnit(m_PathPosition) + path->transform()->rotation() * m_PathOffset;
}

CameraBodyStage* VirtualCamera::Body() const { return sceneObject()->GetComponent<CameraBodyStage>(); }

void VirtualCamera::UpdateCameraState(const glm::vec3& worldUp, float) {
    ++stateUpdates_;
    Transform* self = transform();
    glm::vec3 pos = self->position();
    glm::quat rot = self->rotation();
    // The body stage goes first because the aim below is computed from the position it returns.
    if (const CameraBodyStage* body = Body(); body && body->enabled()) pos = body->Position(*this, pos);
    if (const Transform* look = LookAt()) {
        const glm::vec3 dir = look->position() - pos;
        // A target at the camera's own position gives no direction to normalize, so the rotation
        // is kept.
        if (glm::length(dir) > 1e-6f) {
            const glm::vec3 forward = glm::normalize(dir);
            // Looking within about 0.8 degrees of straight up or down leaves the roll undefined,
            // so the Z axis takes over as up.
            const glm::vec3 up =
                std::abs(glm::dot(forward, glm::normalize(worldUp))) > 0.9999f ? glm::vec3(0, 0, 1) : worldUp;
            // quatLookAtLH: +Z toward the target, as the engine's cameras look.
            rot = glm::quatLookAtLH(forward, up);
        }
    }
    // Applied after aiming and along the camera's own axes, so it shifts the camera without
    // turning it back to the target.
    if (const auto* offset = sceneObject()->GetComponent<CameraOffsetExtension>(); offset && offset->enabled())
        pos += rot * offset->m_Offset;
    self->SetPosition(pos);
    self->SetRotation(rot);
}

float MixingCamera::GetWeight(int index) const {
    return index >= 0 && index < kMaxChildren ? m_Weights[size_t(index)] : 0.0f;
}

void MixingCamera::SetWeight(int index, float weight) {
    if (index >= 0 && index < kMaxChildren) m_Weights[size_t(index)] = weight;
}

// Slots count only children that have a VirtualCamera, in child order: camera, plain object,
// camera gives slots 0 and 1. ChildCameras must count the same way, as its indices read the same
// weights; reordering children therefore reassigns them.
int MixingCamera::SlotOf(const VirtualCamera* camera) const {
    if (!camera) return -1;
    int slot = 0;
    for (size_t i = 0; i < transform()->childCount() && slot < kMaxChildren; ++i) {
        auto* v = transform()->GetChild(i)->sceneObject()->GetComponent<VirtualCamera>();
        if (!v) continue;
        if (v == camera) return slot;
        ++slot;
    }
    return -1;
}

float MixingCamera::GetWeight(const VirtualCamera* camera) const {
    const int slot = SlotOf(camera);
    if (slot >= 0) return m_Weights[size_t(slot)];
    Log::Warning("MixingCamera: " + (camera ? camera->name() : std::string("(none)")) + " is not a child camera");
    return 0.0f;
}

void MixingCamera::SetWeight(const VirtualCamera* camera, float weight) {
    const int slot = SlotOf(camera);
    if (slot >= 0)
        m_Weights[size_t(slot)] = weight;
    else
        Log::Warning("MixingCamera: " + (camera ? camera->name() : std::string("(none)")) + " is not a child camera");
}

std::vector<VirtualCamera*> MixingCamera::ChildCameras() const {
    std::vector<VirtualCamera*> out;
    for (size_t i = 0; i < transform()->childCount() && out.size() < size_t(kMaxChildren); ++i)
        if (auto* v = transform()->GetChild(i)->sceneObject()->GetComponent<VirtualCamera>()) out.push_back(v);
    return out;
}

void MixingCamera::UpdateCameraState(const glm::vec3& worldUp, float deltaTime) {
    ++stateUpdates_;
    glm::vec3 pos(0.0f);
    // All zeros, not the identity, because this is a running sum and the identity would count as
    // an extra camera.
    glm::quat rot(0.0f, 0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    const auto children = ChildCameras();
    for (size_t i = 0; i < children.size(); ++i) {
        VirtualCamera* child = children[i];
        // Updated before the weight is checked, so children with no weight keep a current pose
        // too.
        child->UpdateCameraState(worldUp, deltaTime);
        const float w = std::max(0.0f, m_Weights[i]);
        if (w <= 0.0f) continue;
        glm::quat q = child->transform()->rotation();
        // q and -q are the same rotation; taking the one on the sum's side keeps the two from
        // cancelling out.
        if (total > 0.0f && glm::dot(rot, q) < 0.0f) q = -q;
        pos += child->transform()->position() * w;
        rot = glm::quat(rot.w + q.w * w, rot.x + q.x * w, rot.y + q.y * w, rot.z + q.z * w);
        total += w;
    }
    // With no positive weight the mixing camera keeps its pose, and the division below is avoided.
    if (total <= 0.0f) return;
    // Weights need not add up to 1: x = 0 with weight 1 and x = 8 with weight 3 give 24 / 4 = 6.
    // The rotation only needs normalizing, as its scale drops out.
    transform()->SetPosition(pos / total);
    transform()->SetRotation(glm::normalize(rot));
}

void CameraBrain::RemoveActivated(const void* key) {
    activated_.erase(
        std::remove_if(activated_.begin(), activated_.end(), [&](const auto& h) { return h.first == key; }),
        activated_.end());
}

int32_t CameraBrain::SetCameraOverride(int32_t overrideId, VirtualCameraBase* camA, VirtualCameraBase* camB,
                                       float weightB, float deltaTime) {
    Override* held = nullptr;
    for (Override& o : overrides_)
        if (o.id == overrideId) held = &o;
    // An unknown id is not adopted: the new entry gets the next number, so callers must pass the
    // returned id to update the same override.
    if (!held) {
        overrides_.push_back(Override{});
        held = &overrides_.back();
        held->id = nextOverrideId_++;
    }
    held->camA = Handle<VirtualCameraBase>(camA);
    held->camB = Handle<VirtualCameraBase>(camB);
    held->weightB = weightB;
    held->deltaTime = deltaTime;
    overrideCalls_.push_back(*held);
    // Reflects the latest call alone, whatever the other overrides hold.
    isBlending = camA && camB && weightB > 0 && weightB < 1;
    return held->id;
}

void CameraBrain::ReleaseCameraOverride(int32_t overrideId) {
    overrides_.erase(
        std::remove_if(overrides_.begin(), overrides_.end(), [&](const Override& o) { return o.id == overrideId; }),
        overrides_.end());
    if (overrides_.empty()) isBlending = false;
}

void CameraBrain::LateUpdate() {
    VirtualCameraBase* best = nullptr;
    // The >= gives a tie to the later entry, which is the camera enabled last.
    for (VirtualCameraBase* v : VirtualCameraBase::Live())
        if (v->isActiveAndEnabled() && (!best || v->priority >= best->priority)) best = v;
    // An override with no camera at all leaves the choice to the priorities.
    for (auto it = overrides_.rbegin(); it != overrides_.rend(); ++it) {
        VirtualCameraBase* a = it->camA.Get();
        VirtualCameraBase* b = it->camB.Get();
        if (!a && !b) continue;
        // The newest override that has a camera wins. Poses are not blended: weight 0.49 picks
        // camA, 0.5 picks camB, and if one is missing the other is used.
        best = (b && (it->weightB >= 0.5f || !a)) ? b : a;
        break;
    }
    VirtualCameraBase* old = active_.Get();
    if (best != old) {
        active_ = Handle<VirtualCameraBase>(best);
        // Handlers may add or remove handlers: walk a copy.
        auto handlers = activated_;
        for (auto& [key, h] : handlers) h(best, old);
    }
    // Read again through the handle, since a handler may have changed what is active.
    VirtualCameraBase* now = active_.Get();
    if (!now) return;
    now->UpdateCameraState(m_DefaultWorldUp, Time::deltaTime());
    if (auto* cam = sceneObject()->GetComponent<Camera>()) {
        cam->transform()->SetPosition(now->transform()->position());
        cam->transform()->SetRotation(now->transform()->rotation());
        // Lens settings are taken from a VirtualCamera; with another kind active the Camera keeps
        // the values it has.
        if (auto* v = dynamic_cast<VirtualCamera*>(now)) {
            cam->fieldOfView = v->m_Lens.FieldOfView;
            cam->nearClipPlane = v->m_Lens.NearClipPlane;
            cam->farClipPlane = v->m_Lens.FarClipPlane;
        }
    }
}

MultiChannelNoise* VirtualCamera::Noise() const { return sceneObject()->GetComponent<MultiChannelNoise>(); }

MultiChannelNoise* VirtualCamera::AddNoise() { return sceneObject()->AddComponent<MultiChannelNoise>(); }

std::unique_ptr<Component> CameraBrain::Clone() const {
    // Starts from a fresh brain, so handlers, overrides and the active camera are not carried
    // over.
    auto copy = std::make_unique<CameraBrain>();
    copy->isBlending = isBlending;
    copy->m_DefaultWorldUp = m_DefaultWorldUp;
    return copy;
}

}  // namespace engine
