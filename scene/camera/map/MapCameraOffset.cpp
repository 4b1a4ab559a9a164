/*
 * Eases an offset in x and y between zero and a configured value; z is left alone. A configuration
 * looks the component up by path in Awake, registers itself and calls Enter when enabled, and
 * calls Leave when disabled. Both calls only set a start, an end and a zeroed timer; Update does
 * the moving, frame by frame until Complete. prevOffset and prevOffset_y keep the last value
 * applied, so a change of direction midway starts from there without a jump.
 */
#include "scene/camera/map/MapCameraOffset.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/maths/Motion.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"

namespace YarvGame {

void MapCameraOffsetConfig::Awake() {
    if (path.empty()) {
        engine::Log::Error("path不能为空");
        return;
    }
    engine::SceneObject* holder = engine::SceneObject::Find(path);
    if (!holder) {
        engine::Log::Error("未找到指定路径下" + path + "的物体");
        return;
    }
    auto* found = holder->GetComponent<MapCameraOffsetComponent>();
    if (!found) {
        engine::Log::Error(holder->name() + "物体上没有MapCameraOffsetComponent组件");
        return;
    }
    comp = engine::Handle<MapCameraOffsetComponent>(found);
}

void MapCameraOffsetConfig::OnEnable() {
    if (auto* c = comp.Get()) {
        // Registered first, because Enter reads its goal from the registered configuration.
        c->RegisterConfig(this);
        c->Enter();
    }
}

void MapCameraOffsetConfig::OnDisable() {
    if (auto* c = comp.Get()) c->Leave();
}

MapCameraOffsetConfig* MapCameraOffsetComponent::OffsetConfig() const {
    return static_cast<MapCameraOffsetConfig*>(offsetConfig_.Get());
}

void MapCameraOffsetComponent::RegisterConfig(MapCameraOffsetConfig* config) {
    offsetConfig_ = engine::Handle<engine::Component>(config);
}

bool MapCameraOffsetComponent::Complete() const {
    const MapCameraOffsetConfig* config = OffsetConfig();
    return OffsetOver || !config || timer >= config->time;
}

void MapCameraOffsetComponent::Enter() {
    const MapCameraOffsetConfig* config = OffsetConfig();
    begin = prevOffset;
    end = config ? config->offset : 0.0f;
    begin_y = prevOffset_y;
    end_y = config ? config->offset_y : 0.0f;
    timer = 0.0f;
}

// The configuration stays registered, since Update takes the time and curve of the way back from
// it. With a linear curve, offset 50 and time 0.5, disabling after 0.25 s starts at 25 and takes
// the full 0.5 s to reach 0.
void MapCameraOffsetComponent::Leave() {
    begin = prevOffset;
    end = 0.0f;
    begin_y = prevOffset_y;
    end_y = 0.0f;
    timer = 0.0f;
}

void MapCameraOffsetComponent::Update() {
    // Complete is true without a configuration, so the pointer used below is not null here.
    if (Complete()) return;
    const MapCameraOffsetConfig* config = OffsetConfig();
    timer += engine::Time::deltaTime();
    // The clamp is on the curve's result, so a curve that swings outside 0 to 1 cannot carry the
    // offset past begin or end.
    const float t =
        engine::Motion::Clamp01(config->AnimCurve.Evaluate(config->time > 0.0f ? timer / config->time : 1.0f));
    _offset.x = begin + (end - begin) * t;
    _offset.y = begin_y + (end_y - begin_y) * t;
    prevOffset = _offset.x;
    prevOffset_y = _offset.y;
}

YARV_LUA_PUBLISH(MapCameraOffset) {
    engine::LuaClass<MapCameraOffsetConfig>("MapCameraOffsetConfig")
        .Field("Spot", &MapCameraOffsetConfig::Spot)
        .Field("SpotTime", &MapCameraOffsetConfig::SpotTime)
        .Field("offset", &MapCameraOffsetConfig::offset)
        .Field("offset_y", &MapCameraOffsetConfig::offset_y)
        .Field("AnimCurve", &MapCameraOffsetConfig::AnimCurve)
        .Field("time", &MapCameraOffsetConfig::time)
        .Field("path", &MapCameraOffsetConfig::path);
    engine::LuaClass<MapCameraOffsetComponent>("MapCameraOffsetComponent")
        .Property("Offset", [](const MapCameraOffsetComponent& c) { return c.Offset(); })
        .Property("Complete", &MapCameraOffsetComponent::Complete)
        .Field("OffsetOver", &MapCameraOffsetComponent::OffsetOver)
        .Method("RegisterConfig", &MapCameraOffsetComponent::RegisterConfig)
        .Method("Enter", &MapCameraOffsetComponent::Enter)
        .Method("Leave", &MapCameraOffsetComponent::Leave);
}

}  // namespace YarvGame
