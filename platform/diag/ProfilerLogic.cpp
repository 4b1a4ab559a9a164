/*
 * Keeps the switches and the view distance of the rendering tools in one shared ProfilerData and
 * applies the distance to the scene. GatherAllRenderer has to run first: it stores the list that
 * HideObjectByDistance works through, and Clear turns those renderers back on before it drops the
 * list. The four toggles only change flags in the data. ProfilerGUI prepares styles for
 * immediate-mode drawing, and the Lua classes give the scripts the same data and calls.
 */
#include "platform/diag/ProfilerLogic.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Camera.h"

namespace YarvGame::Device {

// Reading clamps, while the field keeps the raw value: with a bound of 2000, a stored 2500 reads
// as 2000 and -5 as 0.
float ProfilerData::CurDistance() const {
    // Before Init the upper bound is 0, and a bound below the lower one would make the clamp meaningless.
    return std::min(std::max(curDistance, 0.0f), std::max(cameraVisiableDistance, 0.0f));
}

// Leaves the gathered renderers, lastDistance and recoding as they are.
void ProfilerData::Init() {
    sceneRendering = characterRendering = effectRendering = uiRendering3D = true;
    cameraVisiableDistance = 2000;
    curDistance = 0;
}

void ProfilerData::Clear() {
    renderers.reset();
    curDistance = 0;
}

// Takes a snapshot: renderers made later are missing until the next call. Handles are stored
// because a renderer may be destroyed in the meantime, and the loops skip those that give null.
void ProfilerLogic::GatherAllRenderer() {
    std::vector<engine::Handle<engine::Renderer>> all;
    for (engine::Renderer* r : engine::World::Get().FindObjectsOfType<engine::Renderer>(true)) all.emplace_back(r);
    data->renderers = std::move(all);
}

void ProfilerLogic::HideObjectByDistance(float distance) {
    data->curDistance = distance;
    if (!data->renderers) return;
    const engine::Camera* main = engine::Camera::main();
    for (const auto& handle : *data->renderers) {
        engine::Renderer* r = handle.Get();
        if (!r) continue;
        // Without a main camera there is nothing to measure from, so the gathered renderers are
        // all shown.
        if (!main) {
            r->SetEnabled(true);
            continue;
        }
        const float d = glm::distance(r->transform()->position(), main->transform()->position());
        // Only strictly nearer renderers stay on: with a distance of 10, one at 9.5 is shown and
        // one at exactly 10 is hidden, and a distance of 0 hides them all.
        r->SetEnabled(d < distance);
    }
}

void ProfilerLogic::HideObjectByName(const std::string& name, int32_t hideFlag) {
    engine::Scene* scene = engine::SceneManager::Get().activeScene();
    if (!scene) return;
    for (engine::SceneObject* root : scene->GetRootGameObjects()) {
        engine::Transform* found = root->transform()->Find(name);
        if (!found) continue;
        engine::Log::Info("找到场景物体");
        // Only 1 hides; other values show the object. The loop goes on after a hit, so matches
        // under several roots are all switched.
        found->sceneObject()->SetActive(hideFlag != 1);
    }
}

void ProfilerLogic::Clear() {
    // No earlier state is recorded, so a renderer that was off when gathered is on afterwards.
    if (data->renderers)
        for (const auto& handle : *data->renderers)
            if (engine::Renderer* r = handle.Get()) r->SetEnabled(true);
    data->Clear();
}

// The argument is ignored and the stored flag flips, here and in the three methods below: two
// calls with true leave it where it began.
void ProfilerLogic::OnToggleScene(bool) { data->sceneRendering = !data->sceneRendering; }
void ProfilerLogic::OnToggleCharacter(bool) { data->characterRendering = !data->characterRendering; }
void ProfilerLogic::OnToggleEffect(bool) { data->effectRendering = !data->effectRendering; }
void ProfilerLogic::OnToggle3DUI(bool) { data->uiRendering3D = !data->uiRendering3D; }

// Each call starts again from the current skin and then sets the sizes, so a changed skin is
// picked up at the next call.
void ProfilerGUI::OnGUI() {
    posX = posY = 0;
    const engine::GuiSkin& skin = engine::Gui::skin();
    boxStyle = skin.box;
    boxStyle.fontSize = 15;
    textFieldStyle = skin.textField;
    textFieldStyle.fontSize = 20;
    horizontalSliderStyle = skin.horizontalSlider;
    horizontalSliderStyle.fixedWidth = 280;
    horizontalSliderStyle.fixedHeight = 20;
    horizontalSliderThumbStyle = skin.horizontalSliderThumb;
    horizontalSliderThumbStyle.fixedWidth = 10;
    horizontalSliderThumbStyle.fixedHeight = 25;
    labelStyle = skin.label;
    labelStyle.fontSize = 20;
}

YARV_LUA_PUBLISH(ProfilerLogic) {
    engine::LuaClass<ProfilerData>("ProfilerData")
        .Constructor<>()
        .Field("lastDistance", &ProfilerData::lastDistance)
        .Field("cameraVisiableDistance", &ProfilerData::cameraVisiableDistance)
        .Field("curDistance", &ProfilerData::curDistance)
        .Field("sceneRendering", &ProfilerData::sceneRendering)
        .Field("characterRendering", &ProfilerData::characterRendering)
        .Field("effectRendering", &ProfilerData::effectRendering)
        .Field("uiRendering3D", &ProfilerData::uiRendering3D)
        .Field("recoding", &ProfilerData::recoding)
        .Property("CurDistance", &ProfilerData::CurDistance, &ProfilerData::SetCurDistance)
        .Method("Init", &ProfilerData::Init)
        .Method("Clear", &ProfilerData::Clear);
    // Assigning null to data changes nothing. After an assignment a script has to read data back
    // to reach the live object, since later changes to its own one are not seen.
    engine::LuaClass<ProfilerLogic>("ProfilerLogic")
        .StaticProperty(
            "data", [] { return ProfilerLogic::data; },
            [](ProfilerData* value) {
                // The scripts hand over an object of their own: the tools keep a copy, never a pointer
                // into script-owned memory.
                if (value) ProfilerLogic::data = std::make_shared<ProfilerData>(*value);
            })
        .Static("GatherAllRenderer", &ProfilerLogic::GatherAllRenderer)
        .Static("HideObjectByDistance", &ProfilerLogic::HideObjectByDistance)
        .Static("HideObjectByName", &ProfilerLogic::HideObjectByName)
        .Static("Clear", &ProfilerLogic::Clear)
        .Static("OnToggleScene", &ProfilerLogic::OnToggleScene)
        .Static("OnToggleCharacter", &ProfilerLogic::OnToggleCharacter)
        .Static("OnToggleEffect", &ProfilerLogic::OnToggleEffect)
        .Static("OnToggle3DUI", &ProfilerLogic::OnToggle3DUI);
}

}  // namespace YarvGame::Device
