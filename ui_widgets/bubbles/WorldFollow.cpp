/*
 * Keeps interface elements in step with the 3D world by rewriting their transforms frame after
 * frame. Screen elements carry a world point through the main camera to screen coordinates and
 * through the UI camera back to a position on the interface. World elements turn to a camera, and
 * one of them also takes its scale from the camera's distance. The components share no state with
 * one another; they read their targets through handles, so a target that has gone leaves the
 * element where it was.
 */
#include "ui_widgets/bubbles/WorldFollow.h"

#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "scene/camera/CameraModule.h"
#include "ui/panel/PanelManager.h"

namespace YarvGame::UI {

// The delay started by Delete counts down only here, so a bar that gets no Update is not destroyed
// by it either.
void HPBarFollow::Update() {
    m_kTimeMgr.OnUpdate(engine::Time::deltaTime());
    Place();
}

void HPBarFollow::Place() {
    engine::SceneObject* followed = FollowSceneObject.Get();
    engine::Camera* main = engine::Camera::main();
    if (!followed || !main) return;
    // The offset is added in world space before projecting, so its length on screen shrinks as the
    // followed object moves away.
    const glm::vec3 screen = main->WorldToScreenPoint(followed->transform()->position() + followOffset);
    engine::Camera* ui = LuaFramework::PanelManager::UICamera();
    // With no UI camera the screen coordinates themselves serve as the position.
    transform()->SetPosition(ui ? ui->ScreenToWorldPoint(screen) : screen);
    const glm::vec3 local = transform()->localPosition();
    // The projection also yields a depth; zeroing local z puts the bar back into its parent's
    // plane.
    transform()->SetLocalPosition(glm::vec3(local.x, local.y, 0.0f));
}

void HPBarFollow::Delete() {
    engine::Handle<engine::SceneObject> self(sceneObject());
    // The bar keeps following its object during the wait. The callback holds a handle, not a
    // pointer, so an object destroyed earlier is simply skipped.
    m_kTimeMgr.Wait(1.1f, [self] {
        if (engine::SceneObject* go = self.Get()) engine::Destroy(go);
    });
}

void UI_WorldText_Update::Start() {
    engine::SceneObject* go = engine::SceneObject::Find("UICamera");
    UICamera = engine::Handle<engine::Camera>(go ? go->GetComponent<engine::Camera>() : nullptr);
}

void UI_WorldText_Update::LateUpdate() {
    // Without its target, a main camera or the UI camera the element stays where it is this frame.
    engine::SceneObject* followed = target.Get();
    engine::Camera* main = engine::Camera::main();
    engine::Camera* ui = UICamera.Get();
    if (!followed || !main || !ui) return;
    const glm::vec3 screen = main->WorldToScreenPoint(followed->transform()->position());
    // Here the offset is added after the projection, so it is a fixed distance on the interface
    // however far the target is.
    transform()->SetPosition(ui->ScreenToWorldPoint(screen) + offset);
}

// Sets the local scale so that the parent's scale cancels out. At distance 32, 32^0.4 is 4, which
// gives 0.012; under a parent scale of 0.5 the local scale becomes 0.012 / 0.5 = 0.024, which is
// 0.012 again in the world.
void HpBarFollow3DSceneObject::LateUpdate() {
    engine::Camera* camera = Camera.Get();
    if (!camera) camera = engine::Camera::main();
    if (!camera) return;
    engine::Transform* t = transform();
    t->SetRotation(camera->transform()->rotation());
    const float dist = glm::distance(camera->transform()->position(), t->position());
    m_distanceOffset = std::pow(dist, 0.4f) * 0.003f;
    const float parentScale = t->lossyScale().x / t->localScale().x;
    // Truncated to five decimals, at least 0.001; a scale that is not a finite number counts as 0.
    const double scaled = double(parentScale) * 100000.0;
    const int n = std::isfinite(scaled) && std::abs(scaled) < double(std::numeric_limits<int>::max()) ? int(scaled) : 0;
    m_offset = n;
    m_scaleOffset = std::max(float(n) / 100000.0f, 0.001f);
    const float v = ExtraScale * m_distanceOffset / m_scaleOffset;
    _m_distanceOffset = v;
    if (t->localScale() != glm::vec3(v)) t->SetLocalScale(glm::vec3(Mirror ? -v : v, v, v));
}

// Looked up again at each enabling; the module stays null when the manager, the entry or the
// expected type is missing, and Update then falls back to the main camera.
void LookAtCamera::OnEnable() {
    _module = nullptr;
    auto* gm = LuaFramework::AppFacade::Instance().GetManager<LuaFramework::GameManager>("GameManager");
    if (!gm) return;
    const auto& modules = gm->GameModuleList();
    auto it = modules.find("CameraModule");
    if (it != modules.end()) _module = dynamic_cast<CameraModule*>(it->second.get());
}

void LookAtCamera::Update() {
    engine::Camera* camera = customCamera.Get();
    if (!camera && _module) camera = _module->RealCamera();
    if (!camera) camera = engine::Camera::main();
    _tmpCamera = engine::Handle<engine::Camera>(camera);
    if (!camera) return;
    dir = camera->transform()->position() - transform()->position();
    if (ConstrainX) dir.y = 0;
    // An element at the camera's own position, or straight above or below it with ConstrainX set,
    // has no direction to normalize and keeps its rotation.
    if (glm::dot(dir, dir) <= 0.0f) return;
    rot = glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
    transform()->SetRotation(rot);
}

void HexagonCellOffset::Awake() {
    parent = engine::Handle<engine::Transform>(transform()->parent());
    for (int i = 0; i < 3; ++i)
        items[size_t(i)] = engine::Handle<engine::Transform>(transform()->Find("cell_" + std::to_string(i) + "/item"));
}

// Shifts the items sideways in proportion to the parent's vertical position: at y = 112 they stand
// at x = -61, at y = 224 at x = -122. Their own y and z are kept.
void HexagonCellOffset::Update() {
    engine::Transform* p = parent.Get();
    if (!p) return;
    const float x = p->localPosition().y * -61.0f / 112.0f;
    // A missing cell is skipped.
    for (auto& item : items) {
        engine::Transform* t = item.Get();
        if (!t) continue;
        const glm::vec3 local = t->localPosition();
        t->SetLocalPosition(glm::vec3(x, local.y, local.z));
    }
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_WorldFollow) {
    using namespace YarvGame::UI;
    engine::LuaClass<HPBarFollow>("HPBarFollow")
        .Base<engine::Component>()
        .Field("FollowSceneObject", &HPBarFollow::FollowSceneObject)
        .Field("followOffset", &HPBarFollow::followOffset)
        .Method("ForceUpdate", &HPBarFollow::ForceUpdate)
        .Method("Delete", &HPBarFollow::Delete);
    engine::LuaClass<HpBarFollow3DSceneObject>("HpBarFollow3DSceneObject")
        .Base<engine::Component>()
        .Field("Camera", &HpBarFollow3DSceneObject::Camera)
        .Field("ExtraScale", &HpBarFollow3DSceneObject::ExtraScale)
        .Field("Mirror", &HpBarFollow3DSceneObject::Mirror)
        .Method("SetTransformOffset", &HpBarFollow3DSceneObject::SetTransformOffset);
    engine::LuaClass<LookAtCamera>("LookAtCamera")
        .Base<engine::Component>()
        .Field("customCamera", &LookAtCamera::customCamera)
        .Field("ConstrainX", &LookAtCamera::ConstrainX);
}
