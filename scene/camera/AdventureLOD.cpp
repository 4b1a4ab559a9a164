/*
 * Turns the real camera's height between the first and last waypoint of a path into a progress
 * value and passes its changes to the listed components. The manager collects the components below
 * it in Awake, recomputes the progress in Update and hands the old and new values to
 * OnValueChanged, where each component decides what they mean for its object, image or animator.
 * Objects added later have to be announced through AddLODComponent, which scripts can call as
 * well. The anchor component works apart from the manager and reacts to movement of the main
 * camera.
 */
#include "scene/camera/AdventureLOD.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/log/Log.h"
#include "scene/camera/CameraModule.h"

namespace YarvGame {

// Referenced by the link options of this library's users, so that the publication below is linked in
// although the client's own code may never call into this file.
extern "C" {
int yarv_scene_camera_lod_anchor = 0;
}

// ---- manager ----

engine::Handle<AdventureLODManager>& AdventureLODManager::InstanceSlot() {
    // A handle rather than a plain pointer, so that Instance() gives null once the manager is
    // destroyed, without anyone clearing the slot.
    static engine::Handle<AdventureLODManager> instance;
    return instance;
}

AdventureLODManager* AdventureLODManager::Instance() { return InstanceSlot().Get(); }

void AdventureLODManager::Awake() {
    InstanceSlot() = this;
    sceneObject()->GetComponentsInChildren(found_, true);
    compList.clear();
    // ILODComponent does not derive from Component, so the cast goes across through the object's
    // real type. An implementer that is no Component gets an empty handle and is dropped at the
    // next notification.
    for (ILODComponent* lod : found_) compList.push_back({lod, dynamic_cast<engine::Component*>(lod)});
    // Without a path or waypoints both heights keep their initial 0, and ComputeProgress then
    // returns 0.
    if (engine::CameraPath* p = path.Get(); p && !p->m_Waypoints.empty()) {
        startY = p->transform()->TransformPoint(p->m_Waypoints.front()).y;
        endY = p->transform()->TransformPoint(p->m_Waypoints.back()).y;
    }
    mCamera = CameraModule::Instance()->RealCamera();
    // preProgress still holds DefaultProgress, -1, so with a camera the first Update sees a change
    // whatever the height and notifies the list.
    progress = ComputeProgress();
}

float AdventureLODManager::ComputeProgress() const {
    const engine::Camera* camera = mCamera.Get();
    if (!camera || endY == startY) return 0.0f;
    const float y = camera->transform()->position().y;
    // With startY 50 and endY 10, a camera at 20 gives 10 / 40, so 25. The signs cancel when the
    // path climbs instead, and heights beyond either end stay at 0 or 100.
    return std::clamp((y - endY) / (startY - endY), 0.0f, 1.0f) * 100.0f;
}

void AdventureLODManager::Update() {
    if (!mCamera) return;
    progress = ComputeProgress();
    if (progress == preProgress) return;
    // A callback may add or remove components, so the loop walks a copy. A component removed by a
    // callback can therefore still be called once in this pass.
    tempComps = compList;
    for (const Entry& e : tempComps) {
        if (!e.alive()) {
            compList.erase(std::find_if(compList.begin(), compList.end(),
                                        [&](const Entry& listed) { return listed.lod == e.lod; }));
            continue;
        }
        e.lod->OnValueChanged(preProgress, progress);
    }
    preProgress = progress;
}

bool AdventureLODManager::Listed(const ILODComponent* lod) const {
    return std::any_of(compList.begin(), compList.end(), [&](const Entry& e) { return e.lod == lod; });
}

void AdventureLODManager::AddLODComponent(engine::SceneObject* go) {
    if (!go) return;
    for (ILODComponent* lod : go->GetComponentsInChildren<ILODComponent>(true)) {
        if (!Listed(lod)) compList.push_back({lod, dynamic_cast<engine::Component*>(lod)});
        lod->OnValueChanged(DefaultProgress, progress);
    }
}

void AdventureLODManager::RemoveLODComponent(engine::SceneObject* go) {
    if (!go) return;
    for (ILODComponent* lod : go->GetComponentsInChildren<ILODComponent>(true))
        std::erase_if(compList, [&](const Entry& e) { return e.lod == lod; });
}

// ---- components ----

void AdventureActiveLODComponent::OnValueChanged(float, float progress) {
    // The manager keeps its own list, so an object switched off here is still notified and can
    // come back on.
    sceneObject()->SetActive(ActiveRange.min <= progress && progress <= ActiveRange.max);
}

void AdventureAlphaLODComponent::OnValueChanged(float, float progress) {
    engine::UiImage* img = image.Get();
    // A switched-off object keeps its old alpha until a change arrives while it is on.
    if (!img || !sceneObject()->activeSelf()) return;
    float t = 0.0f;
    // A range of zero width would divide by zero; t stays 0 and the alpha becomes AlphaRange.min.
    if (ProgressRange.min != ProgressRange.max)
        t = std::clamp((progress - float(ProgressRange.min)) / float(ProgressRange.max - ProgressRange.min), 0.0f,
                       1.0f);
    // With ProgressRange 20 to 60 and AlphaRange 100 to 20, a progress of 30 gives t = 0.25 and an
    // alpha of 0.8.
    img->color.a = (t * float(AlphaRange.max - AlphaRange.min) + float(AlphaRange.min)) / 100.0f;
}

void AdventureAnimLODComponent::Awake() {
    animator = sceneObject()->GetComponent<engine::Animator>();
    if (animator)
        std::stable_sort(triggerList.begin(), triggerList.end(),
                         [](const AnimTrigger& a, const AnimTrigger& b) { return a.progress < b.progress; });
}

void AdventureAnimLODComponent::LateUpdate() {
    // OnEnable just sets the flag, so the starting states are applied here once per enabling.
    if (!firstEnter) return;
    firstEnter = false;
    // Without a manager (none yet, or destroyed) there is no progress to start from.
    if (AdventureLODManager* manager = AdventureLODManager::Instance()) PlayOnEnable(manager->Progress());
}

bool AdventureAnimLODComponent::CheckAnim(const std::string& name, int32_t) const {
    if (!name.empty()) return true;
    engine::Log::Warning("[AdventureAnimLODComponent]: CheckAnim，动画名称为空");
    return false;
}

void AdventureAnimLODComponent::CrossFade(const std::string& state) { animator->CrossFade(state, 1.0f); }

void AdventureAnimLODComponent::PlayOnEnable(float p) {
    if (!animator) return;
    // Does not stop at the first match: with thresholds 30 and 70 and a progress of 50, the first
    // asks for its big state and the second for its less state. A progress equal to the threshold
    // plays nothing.
    for (const AnimTrigger& t : triggerList) {
        if (!t.playOnAwake) continue;
        if (p < t.progress && CheckAnim(t.less, t.layer)) CrossFade(t.less);
        if (p > t.progress && CheckAnim(t.big, t.layer)) CrossFade(t.big);
    }
}

void AdventureAnimLODComponent::OnValueChanged(float pre, float p) {
    engine::Animator* anim = animator.Get();
    if (!enabled() || !anim) return;
    for (const AnimTrigger& t : triggerList) {
        bool fired = false;
        // The old value may equal the threshold but the new one must pass it: with a threshold of
        // 50, going from 40 to 50 does nothing, then 60 plays big or 40 plays less. Coming from
        // DefaultProgress, thresholds of 0 and above can only play big.
        if (pre >= t.progress && p < t.progress && CheckAnim(t.less, t.layer)) {
            CrossFade(t.less);
            fired = true;
        } else if (pre <= t.progress && p > t.progress && CheckAnim(t.big, t.layer)) {
            CrossFade(t.big);
            fired = true;
        }
        if (!fired) continue;
        if (!anim->sceneObject()->activeInHierarchy()) engine::Log::Warning("尝试在未激活的animator上播放动画");
        // One cross-fade per change: a jump from 80 to 20 over thresholds 30 and 70 plays just the
        // less state of 30. A trigger with an empty name has not fired, so the next one gets its
        // turn.
        return;
    }
}

// ---- anchors ----

void AdvAnchorFollow::OnValidate() {
    const float len = glm::length(followOffset);
    // Keeps the direction alone, stretched to 10000 pixels: (3, 4, 0) becomes (6000, 8000, 0). An
    // offset too short to normalise becomes zero.
    offsetCorrected = len > 1e-5f ? followOffset / len * 10000.0f : glm::vec3(0.0f);
}

void AdvAnchorFollow::Update() {
    engine::SceneObject* followed = FollowSceneObject.Get();
    engine::Camera* camera = engine::Camera::main();
    if (!followed || !camera) return;
    const glm::vec3 cameraPos = camera->transform()->position();
    // Camera movement is the sole trigger: a moved target, a turned camera or an edited offset
    // shows once the camera has next changed position.
    if (glm::distance(cameraPos, lastCameraPos) < 1e-4f) return;
    lastCameraPos = cameraPos;
    const glm::vec3 origin = followed->transform()->position();
    screenPos = camera->WorldToScreenPoint(origin);
    worldPos = camera->ScreenToWorldPoint(screenPos + offsetCorrected);
    const glm::vec3 toward = worldPos - origin;
    const float len = glm::length(toward);
    // No direction to go in: the anchor sits on what it marks.
    transform()->SetPosition(len > 0.0f ? origin + toward / len * distance : origin);
}

}  // namespace YarvGame

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(YarvGame_AdventureLOD) {
    using namespace YarvGame;
    // Progress is published without a setter, so scripts can read it but not set it.
    engine::LuaClass<AdventureLODManager>("AdventureLODManager")
        .StaticProperty("Instance", &AdventureLODManager::Instance)
        .Constant("DefaultProgress", AdventureLODManager::DefaultProgress)
        .Property("Progress", &AdventureLODManager::Progress)
        .Method("AddLODComponent", &AdventureLODManager::AddLODComponent)
        .Method("RemoveLODComponent", &AdventureLODManager::RemoveLODComponent);
}
